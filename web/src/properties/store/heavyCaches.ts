// The analysis results that make a property record heavy. Local storage gets copies without
// them; the local database and the platform keep them.

export const HEAVY_CACHE_KEYS = ['topografia', 'hidrografia', 'vizinhanca', 'ambiental', 'acessos'] as const;

type Json = Record<string, unknown>;

function isObject(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The record itself when it holds no heavy cache, else a copy without them. */
export function stripHeavyCaches<T>(record: T): T {
  if (!isObject(record)) return record;
  const detalhamento = record.detalhamento;
  if (!isObject(detalhamento) || !isObject(detalhamento.cache)) return record;
  const cache = detalhamento.cache;
  if (!HEAVY_CACHE_KEYS.some((key) => key in cache)) return record;
  const light: Json = {};
  for (const [key, value] of Object.entries(cache)) {
    if (!(HEAVY_CACHE_KEYS as readonly string[]).includes(key)) light[key] = value;
  }
  return { ...record, detalhamento: { ...detalhamento, cache: light } };
}

/** A saved entry or a tab with its property record stripped. */
export function withLightScenario<T extends { scenario?: unknown }>(entry: T): T {
  const scenario = stripHeavyCaches(entry.scenario);
  return scenario === entry.scenario ? entry : { ...entry, scenario };
}
