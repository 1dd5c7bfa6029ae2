// The analysis cache inside a property record: `detalhamento.cache.<key>` = {updatedAt, data}.

export interface CacheEntry<T = unknown> {
  updatedAt: string;
  data: T;
}

export type Write = (path: string, value: unknown) => void;

type Rec = Record<string, unknown> | null | undefined;

export const detalhamento = (record: Rec): Record<string, unknown> => {
  const d = record?.detalhamento;
  return d && typeof d === 'object' ? (d as Record<string, unknown>) : {};
};

export function cacheEntry<T = unknown>(record: Rec, key: string): CacheEntry<T> | null {
  const cache = detalhamento(record).cache as Record<string, unknown> | null | undefined;
  const entry = cache && typeof cache === 'object' ? (cache[key] as CacheEntry<T> | null | undefined) : null;
  return entry && typeof entry === 'object' && typeof entry.updatedAt === 'string' ? entry : null;
}

export const cacheData = <T = unknown>(record: Rec, key: string): T | null => cacheEntry<T>(record, key)?.data ?? null;
export const cacheTime = (record: Rec, key: string): string | null => cacheEntry(record, key)?.updatedAt ?? null;

export const cachePath = (key: string) => `detalhamento.cache.${key}`;

export function writeCache(write: Write, key: string, data: unknown, now = new Date()): void {
  write(cachePath(key), { updatedAt: now.toISOString(), data });
}

/** The property point, when both coordinates are numbers. */
export function propertyPoint(record: Rec): { lat: number; lon: number } | null {
  const d = detalhamento(record);
  const lat = d.centroid_lat;
  const lon = d.centroid_lon;
  return typeof lat === 'number' && typeof lon === 'number' && Number.isFinite(lat) && Number.isFinite(lon) ? { lat, lon } : null;
}
