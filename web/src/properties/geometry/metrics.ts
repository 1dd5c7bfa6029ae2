// Area, perimeter and point of a stored geometry, and the circle drawn around a lone point.
// The formulas are the product's own (mean Earth radius, spherical ring area, haversine
// perimeter, vertex mean): the figures must match those already stored in every record.

export type Position = [number, number];
export interface PolygonGeometry {
  type: 'Polygon' | 'MultiPolygon';
  coordinates: Position[][] | Position[][][];
}
export interface Feature {
  type: 'Feature';
  properties: Record<string, unknown> | null;
  geometry: { type: string; coordinates?: unknown; geometries?: unknown } | null;
}
export interface FeatureCollection {
  type: 'FeatureCollection';
  features: Feature[];
}

export const EARTH_RADIUS_M = 6_371_008.8;
const RAD = Math.PI / 180;

export interface GeometryMetrics {
  area_m2: number;
  perimeter_m: number;
  centroid_lon: number | null;
  centroid_lat: number | null;
}

/** Signed area of one ring on the sphere (the ring closed or not). */
export function ringArea(ring: readonly Position[]): number {
  const n = closedLength(ring);
  if (n < 3) return 0;
  let sum = 0;
  for (let i = 0; i < n; i++) {
    const prev = ring[(i - 1 + n) % n] as Position;
    const next = ring[(i + 1) % n] as Position;
    sum += (next[0] - prev[0]) * RAD * Math.sin((ring[i] as Position)[1] * RAD);
  }
  return (sum * EARTH_RADIUS_M * EARTH_RADIUS_M) / 2;
}

export function haversine(a: Position, b: Position): number {
  const dLat = (b[1] - a[1]) * RAD;
  const dLon = (b[0] - a[0]) * RAD;
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(a[1] * RAD) * Math.cos(b[1] * RAD) * Math.sin(dLon / 2) ** 2;
  return 2 * EARTH_RADIUS_M * Math.atan2(Math.sqrt(h), Math.sqrt(1 - h));
}

// Vertices of a ring without the closing repeat of the first.
function closedLength(ring: readonly Position[]): number {
  const n = ring.length;
  if (n > 1) {
    const first = ring[0] as Position;
    const last = ring[n - 1] as Position;
    if (first[0] === last[0] && first[1] === last[1]) return n - 1;
  }
  return n;
}

function polygonsIn(fc: FeatureCollection): Position[][][] {
  const out: Position[][][] = [];
  for (const f of fc.features) {
    const g = f.geometry;
    if (g?.type === 'Polygon') out.push(g.coordinates as Position[][]);
    else if (g?.type === 'MultiPolygon') out.push(...(g.coordinates as Position[][][]));
  }
  return out;
}

export function geometryMetrics(fc: FeatureCollection): GeometryMetrics {
  let area = 0;
  let perimeter = 0;
  let sumLon = 0;
  let sumLat = 0;
  let count = 0;
  for (const polygon of polygonsIn(fc)) {
    polygon.forEach((ring, index) => {
      const a = Math.abs(ringArea(ring));
      area += index === 0 ? a : -a;
      for (let i = 1; i < ring.length; i++) perimeter += haversine(ring[i - 1] as Position, ring[i] as Position);
      const n = closedLength(ring);
      for (let i = 0; i < n; i++) {
        sumLon += (ring[i] as Position)[0];
        sumLat += (ring[i] as Position)[1];
      }
      count += n;
    });
  }
  return {
    area_m2: area,
    perimeter_m: perimeter,
    centroid_lon: count > 0 ? sumLon / count : null,
    centroid_lat: count > 0 ? sumLat / count : null,
  };
}

export const BUFFER_MIN_M = 20;
export const BUFFER_MAX_M = 5_000;
export const BUFFER_DEFAULT_M = 150;

/** A typed radius within the confirmation panel's range; anything else keeps `fallback`. */
export function clampBufferRadius(value: number, fallback = BUFFER_DEFAULT_M): number {
  if (!Number.isFinite(value)) return fallback;
  return Math.min(BUFFER_MAX_M, Math.max(BUFFER_MIN_M, value));
}

type BufferFn = (typeof import('@turf/buffer'))['buffer'];
let bufferModule: Promise<BufferFn> | null = null;
const loadBuffer = () => (bufferModule ??= import('@turf/buffer').then((m) => m.buffer));

/**
 * A circle of `radius` metres around a point: the geodesic buffer (32 sides, drawn in an
 * azimuthal equidistant projection centred on the point), else a 64-vertex circle on flat
 * offsets.
 */
export async function pointBufferPolygon(lon: number, lat: number, radius: number): Promise<Feature> {
  const properties = { _generated_from: 'point_buffer', radius_m: radius };
  try {
    const buffer = await loadBuffer();
    const made = buffer({ type: 'Point', coordinates: [lon, lat] }, radius, { units: 'meters', steps: 8 });
    const g = made?.geometry;
    if (g && (g.type === 'Polygon' || g.type === 'MultiPolygon')) {
      return { type: 'Feature', properties, geometry: { type: g.type, coordinates: g.coordinates } };
    }
  } catch {
    // Falls through to the flat circle.
  }
  return { type: 'Feature', properties, geometry: { type: 'Polygon', coordinates: [flatCircle(lon, lat, radius)] } };
}

const WGS84_A = 6_378_137;

export function flatCircle(lon: number, lat: number, radius: number): Position[] {
  const ring: Position[] = [];
  for (let s = 0; s < 64; s++) {
    const a = (s / 64) * 2 * Math.PI;
    const east = radius * Math.cos(a);
    const north = radius * Math.sin(a);
    const dLat = (north / WGS84_A) * (180 / Math.PI);
    const dLon = (east / WGS84_A) * (180 / Math.PI) / Math.cos(lat * RAD);
    ring.push([lon + dLon, lat + dLat]);
  }
  ring.push(ring[0] as Position);
  return ring;
}
