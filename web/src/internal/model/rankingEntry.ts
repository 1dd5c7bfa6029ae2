// What the engine's ranking reads of a saved property. A saved record also carries geometry,
// analysis caches and documents (often most of its size); the ranking request leaves them out,
// so 50 properties are not tens of megabytes to write, copy and parse on every change.
import type { SavedProperty } from '../../platform/platformApi';
import type { JsonObject, SavedPropertyEntry } from '../../theses/engine/types';
import { isObject } from '../../theses/model/theses';

const obj = (v: unknown): JsonObject => (isObject(v) ? v : {});

function pick(source: JsonObject, keys: readonly string[]): JsonObject {
  const out: JsonObject = {};
  for (const k of keys) if (k in source) out[k] = source[k];
  return out;
}

const DETALHAMENTO_KEYS = ['terrain_name', 'nome', 'municipality', 'region', 'tipologia', 'tipologias', 'area_manual_m2', 'area_m2', 'built_area_total_m2', 'teses'] as const;

export function rankingEntry(saved: Pick<SavedProperty, 'id' | 'name' | 'scenario'>): SavedPropertyEntry {
  const record = obj(saved.scenario);
  const d = obj(record.detalhamento);
  const detalhamento = pick(d, DETALHAMENTO_KEYS);
  if (isObject(d.comercial)) detalhamento.comercial = pick(d.comercial, ['asking_sale_price', 'owner_name']);
  if (Array.isArray(d.built_areas)) detalhamento.built_areas = d.built_areas.map((b) => (isObject(b) ? pick(b, ['area_manual_m2', 'area_m2']) : b));
  const analise = obj(obj(obj(d.cache).analise).data);
  if (Object.keys(analise).length > 0) {
    detalhamento.cache = { analise: { data: pick(analise, ['overrides', 'geo', 'muni']) } };
  }
  const scenario: JsonObject = { ...pick(record, ['id', 'name', 'terrain_name']), detalhamento };
  const location = obj(obj(record.asset).location);
  if (Object.keys(location).length > 0) scenario.asset = { location: pick(location, ['city', 'state']) };
  return { id: saved.id, name: saved.name, scenario };
}
