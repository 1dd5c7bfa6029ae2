// GeoJSON of the base for the map: terrain and built-area polygons and points, tagged with
// the saved entry they belong to.

import type { SavedProperty } from '../platform/platformApi';
import { detalhamentoOf, propertyDisplayName } from './record/derived';

type Position = [number, number];
interface Feature {
  type: 'Feature';
  properties: Record<string, string | number | boolean>;
  geometry: { type: string; coordinates: unknown };
}

export interface BaseMapData {
  terrain: Feature[];
  built: Feature[];
  points: Feature[];
  /** [west, south, east, north] per entry, for framing. */
  bounds: Map<string, [number, number, number, number]>;
}

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** A [lon, lat] the map can place: two finite numbers, the longitude within ±180, the latitude within ±90. */
export function isLngLat(value: unknown): value is Position {
  if (!Array.isArray(value) || value.length < 2) return false;
  const [lon, lat] = value as unknown[];
  return isNum(lon) && isNum(lat) && Math.abs(lon) <= 180 && Math.abs(lat) <= 90;
}

// Nested lists `depth` levels above the positions, none empty, every position placeable.
function allPlaceable(value: unknown, depth: number): boolean {
  if (depth === 0) return isLngLat(value);
  return Array.isArray(value) && value.length > 0 && value.every((item) => allPlaceable(item, depth - 1));
}

const RING_DEPTH: Record<string, number> = { Polygon: 2, MultiPolygon: 3 };

/**
 * The polygons of a GeoJSON collection the map can draw. A record reaches every colleague as
 * it was saved, so a polygon with one vertex out of range or not a number is left out whole:
 * MapLibre refuses to frame it, and a ring without that vertex would be a different shape.
 */
function polygonsOf(geojson: unknown): Feature['geometry'][] {
  const features = (geojson as { features?: unknown[] } | null)?.features;
  if (!Array.isArray(features)) return [];
  return features
    .map((f) => (f as { geometry?: Feature['geometry'] } | null)?.geometry)
    .filter((g): g is Feature['geometry'] => {
      const depth = g ? RING_DEPTH[g.type] : undefined;
      return depth !== undefined && allPlaceable(g?.coordinates, depth);
    });
}

function eachPosition(value: unknown, visit: (p: Position) => void): void {
  if (!Array.isArray(value)) return;
  if (isLngLat(value)) {
    visit([value[0], value[1]]);
    return;
  }
  for (const item of value) eachPosition(item, visit);
}

/** Whether the base map draws the property's terrain: a placeable polygon or point. */
export function terrainOnMap(record: unknown): boolean {
  const d = detalhamentoOf(record);
  return polygonsOf(d.geojson).length > 0 || isLngLat([d.centroid_lon, d.centroid_lat]);
}

export function baseMapData(entries: readonly SavedProperty[]): BaseMapData {
  const data: BaseMapData = { terrain: [], built: [], points: [], bounds: new Map() };
  for (const entry of entries) {
    const d = detalhamentoOf(entry.scenario);
    const pid = entry.id;
    const polygonBox: number[] = [Infinity, Infinity, -Infinity, -Infinity];
    const pointBox: number[] = [Infinity, Infinity, -Infinity, -Infinity];
    const grow = (box: number[]) => ([x, y]: Position) => {
      box[0] = Math.min(box[0] as number, x);
      box[1] = Math.min(box[1] as number, y);
      box[2] = Math.max(box[2] as number, x);
      box[3] = Math.max(box[3] as number, y);
    };
    for (const geometry of polygonsOf(d.geojson)) {
      data.terrain.push({ type: 'Feature', properties: { pid }, geometry });
      eachPosition(geometry.coordinates, grow(polygonBox));
    }
    const at = [d.centroid_lon, d.centroid_lat];
    if (isLngLat(at)) {
      data.points.push({
        type: 'Feature',
        properties: { pid, label: propertyDisplayName(entry.scenario, entry.name), terrain: true },
        geometry: { type: 'Point', coordinates: at },
      });
      grow(pointBox)(at);
    }
    for (const area of d.built_areas ?? []) {
      for (const geometry of polygonsOf(area.geojson)) {
        data.built.push({ type: 'Feature', properties: { pid }, geometry });
        eachPosition(geometry.coordinates, grow(polygonBox));
      }
      const at = [area.centroid_lon, area.centroid_lat];
      if (isLngLat(at)) {
        data.points.push({ type: 'Feature', properties: { pid, label: '', terrain: false }, geometry: { type: 'Point', coordinates: at } });
        grow(pointBox)(at);
      }
    }
    const box = Number.isFinite(polygonBox[0]) ? polygonBox : Number.isFinite(pointBox[0]) ? pointBox : null;
    if (box) data.bounds.set(pid, box as [number, number, number, number]);
  }
  return data;
}

export function unionBounds(boxes: Iterable<[number, number, number, number]>): [number, number, number, number] | null {
  let out: [number, number, number, number] | null = null;
  for (const b of boxes) {
    out = out ? [Math.min(out[0], b[0]), Math.min(out[1], b[1]), Math.max(out[2], b[2]), Math.max(out[3], b[3])] : [...b];
  }
  return out;
}

// The shared map settings live in common/ so every area's maps take the same style.
