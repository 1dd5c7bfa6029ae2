// What the drawing tools hold, read the way the map's save bar needs it.

import type { BuiltArea, Detalhamento } from '../record/shape';
import { NEW_AREA_TARGET, TERRAIN_TARGET } from './geometryRecord';
import type { Feature, FeatureCollection, Position } from './metrics';

export type DrawnState = 'polygon' | 'point' | 'none';

// The tools' own markers (vertex handles, midpoints, closing points) are not the drawing.
const GUIDES = ['selectionPoint', 'midPoint', 'closingPoint', 'coordinatePoint', 'snappingPoint'];
export const drawnFeatures = (snapshot: readonly Feature[]) =>
  snapshot.filter((f) => !GUIDES.some((key) => f.properties?.[key] === true));

export function drawnState(snapshot: readonly Feature[]): DrawnState {
  const features = drawnFeatures(snapshot);
  if (features.some((f) => f.geometry?.type === 'Polygon' || f.geometry?.type === 'MultiPolygon')) return 'polygon';
  if (features.some((f) => f.geometry?.type === 'Point')) return 'point';
  return 'none';
}

/** The drawn polygons, two-dimensional, as a collection to store. */
export function drawnPolygons(snapshot: readonly Feature[]): FeatureCollection {
  const flat = (v: unknown): unknown => (Array.isArray(v) && typeof v[0] === 'number' ? [v[0], v[1]] : Array.isArray(v) ? v.map(flat) : v);
  return {
    type: 'FeatureCollection',
    features: drawnFeatures(snapshot)
      .filter((f) => f.geometry?.type === 'Polygon' || f.geometry?.type === 'MultiPolygon')
      .map((f) => ({ type: 'Feature', properties: {}, geometry: { type: f.geometry?.type as string, coordinates: flat(f.geometry?.coordinates) } })),
  };
}

export function firstDrawnPoint(snapshot: readonly Feature[]): Position | null {
  const p = drawnFeatures(snapshot).find((f) => f.geometry?.type === 'Point')?.geometry?.coordinates;
  return Array.isArray(p) && typeof p[0] === 'number' && typeof p[1] === 'number' ? [p[0], p[1]] : null;
}

export interface TargetOption {
  value: string;
  label: string;
}

const areaLabel = (area: BuiltArea, index: number) => area.name.trim() || `Galpão ${index + 1}`;

/** "Salvar como": the terrain, every built area, and a new one. */
export function saveTargets(d: Detalhamento): TargetOption[] {
  return [
    { value: TERRAIN_TARGET, label: d.geojson != null ? 'Imóvel (substituir)' : 'Imóvel' },
    ...(d.built_areas ?? []).map((a, i) => ({ value: a.id, label: `${areaLabel(a, i)} (substituir)` })),
    { value: NEW_AREA_TARGET, label: '+ Nova área construída' },
  ];
}

export function saveLabel(d: Detalhamento, target: string, editing: boolean): string {
  if (editing) return 'Salvar alterações';
  if (target === TERRAIN_TARGET) return 'Usar como Imóvel';
  if (target === NEW_AREA_TARGET) return 'Usar como Nova área construída';
  return `Usar como ${d.built_areas?.find((a) => a.id === target)?.name.trim() || 'Área construída'}`;
}

/** A built area drawn as new is named after its position. */
export const newAreaName = (d: Detalhamento) => `Galpão ${(d.built_areas?.length ?? 0) + 1}`;

/** The map's "Raio": an invalid entry is 150 m, kept within 10–5,000 m. */
export function drawRadius(text: string): number {
  const value = Number(text.replace(',', '.'));
  if (text.trim() === '' || !Number.isFinite(value)) return 150;
  return Math.min(5_000, Math.max(10, value));
}

/** The geometry of a target the edit tools load: its polygons, or its point. */
export function editableFeatures(d: Detalhamento, target: string, part: 'polygon' | 'point'): Feature[] {
  const source = target === TERRAIN_TARGET ? d : d.built_areas?.find((a) => a.id === target);
  if (!source) return [];
  if (part === 'point') {
    const { centroid_lon: lon, centroid_lat: lat } = source;
    return typeof lon === 'number' && typeof lat === 'number' ? [{ type: 'Feature', properties: {}, geometry: { type: 'Point', coordinates: [lon, lat] } }] : [];
  }
  if ((source.source_kind ?? 'polygon') !== 'polygon') return [];
  const fc = source.geojson as FeatureCollection | null | undefined;
  return (fc?.features ?? []).filter((f) => f.geometry?.type === 'Polygon' || f.geometry?.type === 'MultiPolygon');
}
