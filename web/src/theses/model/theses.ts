// Operations on the thesis list of a property (`detalhamento.teses`): plain functions over
// the list, so the screens only route their answer to the workspace store.
import { uuidV4 } from '../../common/ids';
import { newThesis } from '../../properties/record/defaults';
import type { JsonObject } from '../engine/types';

export const thesisKinds = [
  { key: 'desenvolvimento', label: 'Desenvolvimento Galpão BTS' },
  { key: 'retrofit', label: 'Retrofit Galpão BTS' },
] as const;

export type ThesisKindKey = (typeof thesisKinds)[number]['key'];

export const isObject = (value: unknown): value is JsonObject =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The theses of a property record, leaving out anything that is not a thesis object. */
export function thesesOf(record: unknown): JsonObject[] {
  const d = isObject(record) ? record.detalhamento : undefined;
  const list = isObject(d) ? d.teses : undefined;
  return Array.isArray(list) ? list.filter(isObject) : [];
}

/** The raw list, kept as stored (its positions are the paths the editors write to). */
export function rawThesesOf(record: unknown): unknown[] {
  const d = isObject(record) ? record.detalhamento : undefined;
  const list = isObject(d) ? d.teses : undefined;
  return Array.isArray(list) ? list : [];
}

/** Position of a thesis in the stored list, -1 when it is not there. */
export function thesisIndex(record: unknown, teseId: string): number {
  return rawThesesOf(record).findIndex((t) => isObject(t) && t.id === teseId);
}

/** "Nova tese": a thesis of the chosen kind, with one empty warehouse to start from. */
export function createThesis(
  teses: readonly unknown[],
  kind: ThesisKindKey,
  now: Date = new Date(),
  newId: () => string = uuidV4,
): { teses: unknown[]; thesis: JsonObject } {
  const label = thesisKinds.find((k) => k.key === kind)?.label ?? thesisKinds[0].label;
  const thesis: JsonObject = {
    id: newId(),
    name: label,
    tipo: kind,
    created_at: now.toISOString(),
    data: { obras: { galpoes: [{ id: newId(), nome: 'Galpão 1', abl_m2: null, custo_total: null }] } },
  };
  return { teses: [...teses, thesis], thesis };
}

/** A row of the base list: "Tese <n>" with no kind and no data. */
export function createFromBaseList(teses: readonly unknown[], now: Date = new Date()): unknown[] {
  return [...teses, newThesis(teses.length, now)];
}

export function removeThesis(teses: readonly unknown[], teseId: string): unknown[] {
  return teses.filter((t) => !(isObject(t) && t.id === teseId));
}

/** "dd/mm/yy" of an ISO time, "—" when it does not read as a date. */
export function shortDate(iso: unknown): string {
  if (typeof iso !== 'string') return '—';
  const time = new Date(iso);
  if (Number.isNaN(time.getTime())) return '—';
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(time.getDate())}/${pad(time.getMonth() + 1)}/${pad(time.getFullYear() % 100)}`;
}
