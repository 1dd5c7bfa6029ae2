// The values every screen derives from a property record, the analysis cache convention and
// the edits that clear a geometry.

import { isObject, type AnalysisCacheEntry, type BuiltArea, type Detalhamento } from './shape';

export function detalhamentoOf(record: unknown): Detalhamento {
  if (!isObject(record) || !isObject(record.detalhamento)) return {};
  return record.detalhamento as Detalhamento;
}

/** The chosen types: `tipologias`, else the single legacy `tipologia`. */
export function chosenTipologias(d: Detalhamento): string[] {
  if (Array.isArray(d.tipologias)) return d.tipologias;
  return d.tipologia ? [d.tipologia] : [];
}

// ---- analysis cache ----

export function readCacheEntry(record: unknown, key: string): AnalysisCacheEntry | null {
  const cache = detalhamentoOf(record).cache;
  if (!isObject(cache)) return null;
  const entry = cache[key];
  return isObject(entry) && typeof entry.updatedAt === 'string' ? (entry as unknown as AnalysisCacheEntry) : null;
}

export const readCacheData = (record: unknown, key: string): unknown => readCacheEntry(record, key)?.data ?? null;
export const readCacheTime = (record: unknown, key: string): string | null =>
  readCacheEntry(record, key)?.updatedAt ?? null;

export function cacheWrite(key: string, data: unknown, now: Date = new Date()): [string, AnalysisCacheEntry] {
  return [`detalhamento.cache.${key}`, { updatedAt: now.toISOString(), data }];
}

// ---- derived values ----

const trimmed = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

function firstText(...values: unknown[]): string {
  for (const value of values) {
    const text = trimmed(value);
    if (text) return text;
  }
  return '';
}

function at(value: unknown, ...path: string[]): unknown {
  let current = value;
  for (const key of path) {
    if (!isObject(current)) return undefined;
    current = current[key];
  }
  return current;
}

/** Identification, else the record name, else `fallback` (the saved entry's name). */
export function propertyDisplayName(record: unknown, fallback = 'Imóvel'): string {
  return firstText(detalhamentoOf(record).terrain_name, at(record, 'name')) || fallback;
}

export function propertyMunicipality(record: unknown): string {
  const d = detalhamentoOf(record);
  const analise = readCacheData(record, 'analise');
  return firstText(
    d.municipality,
    at(analise, 'overrides', 'municipio'),
    at(analise, 'geo', 'municipality'),
    at(analise, 'muni', 'nome'),
    at(record, 'asset', 'location', 'city'),
  );
}

// The IBGE state code ranks above the reverse-geocoded state name.
export function propertyUf(record: unknown): string {
  const d = detalhamentoOf(record);
  const analise = readCacheData(record, 'analise');
  return firstText(
    d.region,
    at(analise, 'overrides', 'uf'),
    at(analise, 'muni', 'uf'),
    at(analise, 'geo', 'state'),
    at(record, 'asset', 'location', 'state'),
  );
}

export function locationLabel(record: unknown): string {
  return [propertyMunicipality(record), propertyUf(record)].filter(Boolean).join(' / ');
}

const num = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

export function builtAreaValue(area: BuiltArea): number | null {
  return num(area.area_manual_m2) ?? num(area.area_m2);
}

export function propertyLandArea(record: unknown): number | null {
  const d = detalhamentoOf(record);
  return num(d.area_manual_m2) ?? num(d.area_m2);
}

/** A typed ABL wins, 0 included; else the built areas' sum when above 0. */
export function propertyAbl(record: unknown): number | null {
  const d = detalhamentoOf(record);
  const typed = num(d.built_area_total_m2);
  if (typed !== null) return typed;
  const sum = builtAreaSum(d);
  return sum > 0 ? sum : null;
}

export function builtAreaSum(d: Detalhamento): number {
  return (d.built_areas ?? []).reduce((total, area) => total + (builtAreaValue(area) ?? 0), 0);
}

export function hasTerrainGeometry(record: unknown): boolean {
  return detalhamentoOf(record).geojson != null;
}

export function hasTerrainPoint(record: unknown): boolean {
  const d = detalhamentoOf(record);
  return num(d.centroid_lat) !== null && num(d.centroid_lon) !== null;
}

export function fileSlug(text: string): string {
  const slug = text
    .replace(/[^A-Za-z0-9_-]+/g, '_')
    .replace(/_+/g, '_')
    .replace(/^_+|_+$/g, '')
    .toLowerCase();
  return slug || 'arquivo';
}

const two = (n: number) => String(n).padStart(2, '0');

export function fileStamp(time: Date = new Date()): string {
  return `${time.getFullYear()}-${two(time.getMonth() + 1)}-${two(time.getDate())}_${two(time.getHours())}-${two(time.getMinutes())}`;
}

/** Removing the terrain keeps `area_m2` and only the document tree of the cache. */
export function terrainRemoved(d: Detalhamento): Detalhamento {
  const projetos = isObject(d.cache) ? d.cache.projetos : undefined;
  return {
    ...d,
    geojson: null,
    source_filename: null,
    source_kind: null,
    buffer_radius_m: null,
    perimeter_m: null,
    centroid_lat: null,
    centroid_lon: null,
    point_manual: false,
    cache: projetos != null ? { projetos } : null,
  };
}

export function builtAreaGeometryRemoved(area: BuiltArea): BuiltArea {
  return {
    ...area,
    geojson: null,
    source_filename: null,
    source_kind: null,
    buffer_radius_m: null,
    perimeter_m: null,
    centroid_lat: null,
    centroid_lon: null,
    point_manual: false,
  };
}
