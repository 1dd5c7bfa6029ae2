// Small spherical helpers shared by the analyses. Boxes are [west, south, east, north] in degrees.

export type Box = [number, number, number, number];
export type Position = [number, number];

export interface Geometry {
  type: string;
  coordinates?: unknown;
  geometries?: Geometry[];
}
export interface Feature {
  type: 'Feature';
  id?: string | number;
  properties: Record<string, unknown> | null;
  geometry: Geometry | null;
}
export interface FeatureCollection {
  type: 'FeatureCollection';
  features: Feature[];
}

export const EMPTY_FC: FeatureCollection = { type: 'FeatureCollection', features: [] };

const toRad = (deg: number) => (deg * Math.PI) / 180;

/** Great-circle distance in metres; `radius` defaults to 6,371,000 m. */
export function haversineM(lat1: number, lon1: number, lat2: number, lon2: number, radius = 6_371_000): number {
  const dLat = toRad(lat2 - lat1);
  const dLon = toRad(lon2 - lon1);
  const a = Math.sin(dLat / 2) ** 2 + Math.cos(toRad(lat1)) * Math.cos(toRad(lat2)) * Math.sin(dLon / 2) ** 2;
  return 2 * radius * Math.asin(Math.min(1, Math.sqrt(a)));
}

export const haversineKm = (lat1: number, lon1: number, lat2: number, lon2: number, radius = 6_371_000) =>
  haversineM(lat1, lon1, lat2, lon2, radius) / 1000;

const isPosition = (v: unknown): v is Position =>
  Array.isArray(v) && typeof v[0] === 'number' && typeof v[1] === 'number' && Number.isFinite(v[0]) && Number.isFinite(v[1]);

/** Every position of a geometry (or nested coordinate array), in order. */
export function positionsOf(geometry: Geometry | null | undefined): Position[] {
  const out: Position[] = [];
  const visit = (v: unknown): void => {
    if (isPosition(v)) out.push([v[0], v[1]]);
    else if (Array.isArray(v)) v.forEach(visit);
  };
  if (!geometry) return out;
  if (geometry.type === 'GeometryCollection') for (const g of geometry.geometries ?? []) out.push(...positionsOf(g));
  else visit(geometry.coordinates);
  return out;
}

export function meanPosition(positions: Position[]): Position | null {
  if (positions.length === 0) return null;
  let lon = 0;
  let lat = 0;
  for (const [x, y] of positions) {
    lon += x;
    lat += y;
  }
  return [lon / positions.length, lat / positions.length];
}

export function boxOf(positions: Position[]): Box | null {
  if (positions.length === 0) return null;
  const box: Box = [Infinity, Infinity, -Infinity, -Infinity];
  for (const [x, y] of positions) {
    box[0] = Math.min(box[0], x);
    box[1] = Math.min(box[1], y);
    box[2] = Math.max(box[2], x);
    box[3] = Math.max(box[3], y);
  }
  return box;
}

export function expandBox(box: Box, km: number): Box {
  const [w, s, e, n] = box;
  const latMargin = km / 111;
  const cos = Math.cos(toRad((s + n) / 2));
  const lonMargin = km / (111 * (cos === 0 ? 1 : cos));
  return [w - lonMargin, s - latMargin, e + lonMargin, n + latMargin];
}

/** The box of radius `km` around a point. */
export function boxAround(lat: number, lon: number, km: number): Box {
  const latMargin = km / 111;
  const d = 111 * Math.cos(toRad(lat));
  const lonMargin = km / (d === 0 ? 111 : d);
  return [lon - lonMargin, lat - latMargin, lon + lonMargin, lat + latMargin];
}

/** Polygons and MultiPolygons of a collection as one MultiPolygon, or null without any. */
export function terrainMultiPolygon(fc: FeatureCollection | null | undefined): Geometry | null {
  const parts: unknown[] = [];
  for (const f of fc?.features ?? []) {
    const g = f?.geometry;
    if (g?.type === 'Polygon' && Array.isArray(g.coordinates)) parts.push(g.coordinates);
    else if (g?.type === 'MultiPolygon' && Array.isArray(g.coordinates)) parts.push(...(g.coordinates as unknown[]));
  }
  return parts.length ? { type: 'MultiPolygon', coordinates: parts } : null;
}

/** Reads a value as a FeatureCollection with a features array, else null. */
export function asFeatureCollection(value: unknown): FeatureCollection | null {
  const fc = value as FeatureCollection | null;
  return fc && typeof fc === 'object' && Array.isArray(fc.features) ? fc : null;
}

export const fixed = (n: number, digits: number) => n.toFixed(digits);
