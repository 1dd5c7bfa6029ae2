// The turf functions the summaries need, loaded as one chunk on first use (buffer brings JSTS).

import type { Feature, Geometry } from './geo';

export interface GeometryKit {
  intersects(a: Geometry, b: Geometry): boolean;
  /** Geodesic buffer of `radiusM` metres, or null when it is not one Polygon. */
  buffer(feature: Feature, radiusM: number): Geometry | null;
  /** Spherical area of a geometry, m². */
  area(geometry: Geometry): number;
}

let kit: Promise<GeometryKit> | null = null;

export function loadGeometryKit(): Promise<GeometryKit> {
  kit ??= Promise.all([import('@turf/boolean-intersects'), import('@turf/buffer'), import('@turf/area')]).then(
    ([intersects, buffer, area]) => makeKit(intersects.booleanIntersects, buffer.buffer, area.area),
  );
  return kit;
}

type Loose = (...args: never[]) => unknown;

export function makeKit(intersects: Loose, buffer: Loose, area: Loose): GeometryKit {
  const call = <T>(fn: Loose, ...args: unknown[]) => (fn as unknown as (...a: unknown[]) => T)(...args);
  return {
    intersects: (a, b) => call<boolean>(intersects, a, b),
    buffer(feature, radiusM) {
      const out = call<Feature | undefined>(buffer, feature, radiusM, { units: 'meters', steps: 8 });
      return out?.geometry?.type === 'Polygon' ? out.geometry : null;
    },
    area: (geometry) => call<number>(area, geometry),
  };
}
