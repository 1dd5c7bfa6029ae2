// Geographic documents: what a file holds as a map layer (vector features and image overlays)
// and where a rotated overlay's corners fall. GeoJSON is read here; the other formats (KMZ,
// KML, zipped shapefile, DXF) are read by the geometry readers, which register themselves.

import { GEO_EXTENSIONS } from './record/defaults';
import { extensionOf } from './record/tree';
import { isObject, type GeoOverlay } from './record/shape';

export interface GeoFeatureCollection {
  type: 'FeatureCollection';
  features: { type: 'Feature'; geometry: { type: string; coordinates?: unknown; geometries?: unknown }; properties: Record<string, unknown> | null }[];
}

export interface GeoLayerContent {
  features: GeoFeatureCollection;
  overlays: GeoOverlay[];
}

export type GeoReader = (file: File) => Promise<GeoLayerContent | null>;

let registered: GeoReader | null = null;

/** The geometry readers take every format but GeoJSON, which this area reads itself. */
export function registerGeoReader(reader: GeoReader): () => void {
  registered = reader;
  return () => {
    if (registered === reader) registered = null;
  };
}

export const isGeoFileName = (name: string): boolean => (GEO_EXTENSIONS as readonly string[]).includes(extensionOf(name));

const GEOMETRY_TYPES = new Set(['Point', 'MultiPoint', 'LineString', 'MultiLineString', 'Polygon', 'MultiPolygon', 'GeometryCollection']);

/** A FeatureCollection, a Feature or a bare geometry, as a collection of its features with geometry. */
export function featuresOf(value: unknown): GeoFeatureCollection {
  const out: GeoFeatureCollection = { type: 'FeatureCollection', features: [] };
  const add = (item: unknown) => {
    if (!isObject(item)) return;
    if (item.type === 'Feature' && isObject(item.geometry) && GEOMETRY_TYPES.has(String(item.geometry.type))) {
      out.features.push({
        type: 'Feature',
        geometry: item.geometry as GeoFeatureCollection['features'][number]['geometry'],
        properties: isObject(item.properties) ? item.properties : null,
      });
    } else if (GEOMETRY_TYPES.has(String(item.type))) {
      add({ type: 'Feature', geometry: item, properties: null });
    }
  };
  if (isObject(value) && value.type === 'FeatureCollection' && Array.isArray(value.features)) value.features.forEach(add);
  else add(value);
  return out;
}

async function readGeoJson(file: Blob): Promise<GeoLayerContent | null> {
  try {
    return { features: featuresOf(JSON.parse(await file.text())), overlays: [] };
  } catch {
    return null;
  }
}

/** The layer a file holds, or null when it is not geographic or cannot be read. */
export async function readGeoLayer(file: File): Promise<GeoLayerContent | null> {
  const ext = extensionOf(file.name);
  if (!isGeoFileName(file.name)) return null;
  try {
    if (ext === 'geojson' || ext === 'json') return await readGeoJson(file);
    return registered ? await registered(file) : null;
  } catch {
    return null;
  }
}

export const hasLayerContent = (layer: GeoLayerContent | null): boolean =>
  layer !== null && (layer.features.features.length > 0 || layer.overlays.length > 0);

type LngLat = [number, number];

/**
 * The overlay's corners (north-west, north-east, south-east, south-west), turned by its
 * rotation around the box centre with longitudes scaled by the cosine of the centre latitude.
 */
export function overlayCorners(o: Pick<GeoOverlay, 'north' | 'south' | 'east' | 'west' | 'rotation'>): [LngLat, LngLat, LngLat, LngLat] {
  const corners: LngLat[] = [
    [o.west, o.north],
    [o.east, o.north],
    [o.east, o.south],
    [o.west, o.south],
  ];
  const cx = (o.west + o.east) / 2;
  const cy = (o.north + o.south) / 2;
  const k = Math.cos((cy * Math.PI) / 180) || 1;
  const r = ((o.rotation || 0) * Math.PI) / 180;
  return corners.map(([x, y]) => {
    const dx = (x - cx) * k;
    const dy = y - cy;
    const xr = dx * Math.cos(r) - dy * Math.sin(r);
    const yr = dx * Math.sin(r) + dy * Math.cos(r);
    return [cx + xr / k, cy + yr] as LngLat;
  }) as [LngLat, LngLat, LngLat, LngLat];
}

/** [west, south, east, north] of the features and overlays, or null when there is nothing placeable. */
export function layerBounds(layer: GeoLayerContent): [number, number, number, number] | null {
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  const visit = (c: unknown): void => {
    if (!Array.isArray(c)) return;
    if (typeof c[0] === 'number' && typeof c[1] === 'number' && Number.isFinite(c[0]) && Number.isFinite(c[1])) {
      box[0] = Math.min(box[0] as number, c[0]);
      box[1] = Math.min(box[1] as number, c[1]);
      box[2] = Math.max(box[2] as number, c[0]);
      box[3] = Math.max(box[3] as number, c[1]);
      return;
    }
    c.forEach(visit);
  };
  const visitGeometry = (g: unknown): void => {
    if (!isObject(g)) return;
    if (Array.isArray(g.geometries)) g.geometries.forEach(visitGeometry);
    else visit(g.coordinates);
  };
  for (const f of layer.features.features) visitGeometry(f.geometry);
  for (const o of layer.overlays) overlayCorners(o).forEach(visit);
  return Number.isFinite(box[0]) ? (box as [number, number, number, number]) : null;
}
