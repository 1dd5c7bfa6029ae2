// The polygons and points a collection holds, in the form a record stores them.

import type { Feature, FeatureCollection, Position } from './metrics';

const isPos = (p: unknown): p is number[] =>
  Array.isArray(p) && p.length >= 2 && typeof p[0] === 'number' && typeof p[1] === 'number';

// Positions cut to [longitude, latitude]: an altitude has no place in a stored polygon.
function flat(value: unknown): unknown {
  if (isPos(value)) return [value[0], value[1]] as Position;
  return Array.isArray(value) ? value.map(flat) : value;
}

/** The Polygon and MultiPolygon features, two-dimensional. */
export function polygonsOf(fc: FeatureCollection): FeatureCollection {
  const features: Feature[] = [];
  for (const f of fc.features) {
    const g = f?.geometry;
    if (g && (g.type === 'Polygon' || g.type === 'MultiPolygon') && Array.isArray(g.coordinates)) {
      features.push({ type: 'Feature', properties: f.properties ?? {}, geometry: { type: g.type, coordinates: flat(g.coordinates) } });
    }
  }
  return { type: 'FeatureCollection', features };
}

/** Every Point and every position of every MultiPoint, in document order. */
export function pointsOf(fc: FeatureCollection): Position[] {
  const out: Position[] = [];
  for (const f of fc.features) {
    const g = f?.geometry;
    if (g?.type === 'Point' && isPos(g.coordinates)) out.push([g.coordinates[0] as number, g.coordinates[1] as number]);
    else if (g?.type === 'MultiPoint' && Array.isArray(g.coordinates)) {
      for (const p of g.coordinates) if (isPos(p)) out.push([p[0] as number, p[1] as number]);
    }
  }
  return out;
}

export function features(fc: FeatureCollection): { polygons: FeatureCollection; points: Position[] } {
  return { polygons: polygonsOf(fc), points: pointsOf(fc) };
}
