// A feature collection sent between the KML worker and the page with its positions in one
// Float64Array: copying hundreds of thousands of small arrays one by one costs the page more
// than the conversion it waits for, and a typed array moves without a copy.

import type { Feature, FeatureCollection } from './metrics';

export interface PackedCollection {
  /** The collection with each packed geometry's `coordinates` replaced by 0. */
  collection: FeatureCollection;
  /** Depth-first: a count n ≥ 0 opens a list of n items; −n is a position of n values. */
  shape: Int32Array;
  values: Float64Array;
}

/**
 * A list of positions already laid flat (positions `position`…`position + count − 1` of
 * `sizes`, their values from `value` on), the first repeated at the end when `close`.
 */
export interface FlatRun {
  flatRun: true;
  sizes: ArrayLike<number>;
  values: ArrayLike<number>;
  position: number;
  value: number;
  count: number;
  close: boolean;
}

type Geometry = { coordinates?: unknown; geometries?: unknown };

const isPosition = (value: unknown[]): boolean => value.length > 0 && value.every((v) => typeof v === 'number');
const isRun = (value: unknown): value is FlatRun => typeof value === 'object' && value !== null && (value as FlatRun).flatRun === true;

function packable(value: unknown): boolean {
  if (isRun(value)) return true;
  if (!Array.isArray(value)) return false;
  return isPosition(value) || value.every(packable);
}

function runValueCount(run: FlatRun): number {
  let n = 0;
  for (let p = run.position; p < run.position + run.count; p += 1) n += run.sizes[p] as number;
  return run.close ? n + (run.sizes[run.position] as number) : n;
}

function eachGeometry(fc: FeatureCollection, visit: (g: Geometry) => void): void {
  const walk = (geometry: unknown) => {
    if (typeof geometry !== 'object' || geometry === null) return;
    const g = geometry as Geometry;
    if (Array.isArray(g.geometries)) g.geometries.forEach(walk);
    else visit(g);
  };
  fc.features.forEach((f: Feature) => walk(f?.geometry));
}

/** Packs `fc` in place (it is not to be used afterwards); the buffers can be transferred. */
export function packCollection(fc: FeatureCollection): PackedCollection {
  const packed: unknown[][] = [];
  let shapeSize = 0;
  let valueSize = 0;
  const count = (value: unknown[] | FlatRun) => {
    shapeSize += 1;
    if (isRun(value)) {
      shapeSize += value.count + (value.close ? 1 : 0);
      valueSize += runValueCount(value);
    } else if (isPosition(value)) valueSize += value.length;
    else for (const item of value) count(item as unknown[]);
  };
  eachGeometry(fc, (g) => {
    if (!packable(g.coordinates)) return; // sent as it is
    packed.push(g.coordinates as unknown[]);
    count(g.coordinates as unknown[]);
    g.coordinates = 0;
  });
  const shape = new Int32Array(shapeSize);
  const values = new Float64Array(valueSize);
  let s = 0;
  let v = 0;
  const encodeRun = (run: FlatRun) => {
    shape[s++] = run.count + (run.close ? 1 : 0);
    let at = run.value;
    for (let p = run.position; p < run.position + run.count; p += 1) {
      const size = run.sizes[p] as number;
      shape[s++] = -size;
      at += size;
    }
    // The run's values lie together: one copy.
    if (run.values instanceof Float64Array) values.set(run.values.subarray(run.value, at), v);
    else for (let k = run.value; k < at; k += 1) values[v + k - run.value] = run.values[k] as number;
    v += at - run.value;
    if (run.close) {
      const size = run.sizes[run.position] as number;
      shape[s++] = -size;
      for (let k = 0; k < size; k += 1) values[v++] = run.values[run.value + k] as number;
    }
  };
  const encode = (value: unknown[] | FlatRun) => {
    if (isRun(value)) {
      encodeRun(value);
      return;
    }
    if (isPosition(value)) {
      shape[s++] = -value.length;
      for (const x of value) values[v++] = x as number;
      return;
    }
    shape[s++] = value.length;
    for (const item of value) encode(item as unknown[]);
  };
  packed.forEach(encode);
  return { collection: fc, shape, values };
}

export function unpackCollection({ collection, shape, values }: PackedCollection): FeatureCollection {
  let s = 0;
  let v = 0;
  const decode = (): unknown[] => {
    const n = shape[s++] as number;
    if (n < 0) {
      const position = new Array<number>(-n);
      for (let i = 0; i < -n; i += 1) position[i] = values[v++] as number;
      return position;
    }
    const list = new Array<unknown>(n);
    for (let i = 0; i < n; i += 1) list[i] = decode();
    return list;
  };
  eachGeometry(collection, (g) => {
    if (g.coordinates === 0) g.coordinates = decode();
  });
  return collection;
}
