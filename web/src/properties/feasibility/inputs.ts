// The quick feasibility's inputs (`detalhamento.viabilidade`) and the rules the screen applies
// to them before the engine sees them. Every figure comes from the engine's `feasibility` call;
// these are only the edits that write more than one field, and which snapshot counts as open.

import { round2 } from '../../common/round';
import type { DocEntry, DocumentsTree } from '../../documents';
import type { Json } from '../record/shape';

export interface Galpao {
  id: string;
  abl_m2?: number | null;
  custo_obra_m2?: number | null;
  prazo_obra_meses?: number | null;
  aluguel_m2?: number | null;
  inicio_pagamento_mes?: number | null;
  prazo_meses?: number | null;
}

export type GalpaoField = Exclude<keyof Galpao, 'id'>;

export const SOFT_COSTS = [
  { key: 'soft_projeto_pct', label: 'Projeto Arquitetura', fallback: 1 },
  { key: 'soft_gerenciamento_pct', label: 'Gerenciamento', fallback: 8 },
  { key: 'soft_taxas_pct', label: 'Taxas e Emolumentos', fallback: 1 },
  { key: 'soft_desenvolvimento_pct', label: 'Custo Desenvolvimento', fallback: 2.5 },
] as const;

/** The yard's fields, in the order of a warehouse's. */
export const PATIO_FIELDS: Record<GalpaoField, string> = {
  abl_m2: 'abl_patio_m2',
  custo_obra_m2: 'patio_custo_obra_m2',
  prazo_obra_meses: 'patio_prazo_obra_meses',
  aluguel_m2: 'aluguel_patio_m2',
  inicio_pagamento_mes: 'patio_inicio_pagamento_mes',
  prazo_meses: 'patio_prazo_meses',
};

/** Removing the yard clears these; its works duration and rent start stay. */
const PATIO_CLEARED = ['abl_patio_m2', 'patio_custo_obra_m2', 'aluguel_patio_m2', 'patio_prazo_meses'] as const;

const isObject = (value: unknown): value is Json => typeof value === 'object' && value !== null && !Array.isArray(value);

export const numberOf = (value: unknown): number | null => (typeof value === 'number' && Number.isFinite(value) ? value : null);

export function viabilidadeOf(record: unknown): Json {
  const d = isObject(record) && isObject(record.detalhamento) ? record.detalhamento : null;
  return d && isObject(d.viabilidade) ? d.viabilidade : {};
}

export function galpoesOf(viab: Json): Galpao[] {
  const list = viab.receita_galpoes;
  return Array.isArray(list) ? list.filter((g): g is Galpao => isObject(g)) : [];
}

export const newGalpao = (id: string): Galpao => ({ id, abl_m2: null, custo_obra_m2: null, aluguel_m2: null, prazo_meses: null });

/** The land's total value from a price per m²: entered value × area, to the cent. */
export function totalFromM2(perM2: number | null, area: number | null): number | null {
  if (perM2 === null || area === null || !(area > 0)) return null;
  return round2(perM2 * area);
}

/** A soft cost typed in R$ becomes its percentage of the works, with 2 decimals. */
export function softPctFromValue(value: number | null, works: number): number | null {
  if (value === null || !(works > 0)) return null;
  return round2((value / works) * 100);
}

export function clampPermuta(pct: number | null): number | null {
  return pct === null ? null : Math.min(100, Math.max(0, pct));
}

/** The yard section shows once added, or while any of its area, cost, rent or term is set. */
export function patioShown(viab: Json, added: boolean): boolean {
  return added || PATIO_CLEARED.some((key) => numberOf(viab[key]) !== null);
}

export function withoutPatio(viab: Json): Json {
  const next = { ...viab };
  for (const key of PATIO_CLEARED) delete next[key];
  return next;
}

export type HeaderState = { kind: 'none' } | { kind: 'open'; doc: DocEntry; edited: boolean };

export const snapshotsOf = (tree: DocumentsTree): DocEntry[] => tree.docs.filter((d) => d.kind === 'viabilidade');

/** The inputs differ from a snapshot when their JSON texts do. */
export const sameInputs = (viab: Json, doc: DocEntry): boolean => JSON.stringify(viab) === JSON.stringify(doc.viab ?? {});

export function headerState(tree: DocumentsTree, openId: string | null, viab: Json): HeaderState {
  const doc = openId === null ? undefined : snapshotsOf(tree).find((d) => d.id === openId);
  return doc ? { kind: 'open', doc, edited: !sameInputs(viab, doc) } : { kind: 'none' };
}

/** Which snapshot is open when the screen opens: the tree's last opened one while it exists,
 *  else one holding exactly the current inputs, else none. */
export function snapshotOnOpen(tree: DocumentsTree, viab: Json): string | null {
  const snapshots = snapshotsOf(tree);
  if (tree.openViabId !== null && snapshots.some((d) => d.id === tree.openViabId)) return tree.openViabId;
  return snapshots.find((d) => sameInputs(viab, d))?.id ?? null;
}

/** The heat map's cell colour: red at the lowest IRR, green at the highest. */
export function heatColor(value: number | null, cells: readonly (readonly (number | null)[])[]): string | null {
  if (value === null) return null;
  const all = cells.flat().filter((x): x is number => x !== null);
  const lo = Math.min(...all);
  const hi = Math.max(...all);
  const f = hi === lo ? 0.5 : (value - lo) / (hi - lo);
  return `hsla(${Math.round(f * 120)}, 58%, 38%, 0.9)`;
}
