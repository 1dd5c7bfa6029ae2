// Cost items and soft costs of the Obras tab: pure edits of one scenario's stored `obras`.
import { round2 } from '../../../common/round';
import type { JsonObject, SoftCostValue } from '../../engine/types';
import { withIds } from '../buildings';

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/* ---------- cost items ("Quebra do custo em itens") ---------- */

export type CustoItem = JsonObject & { id: string };

export function costItemsOf(building: JsonObject | undefined): CustoItem[] {
  return withIds<CustoItem>(building?.custo_itens, 'item');
}

export function newCostItem(id: string): CustoItem {
  return { id, nome: 'Novo item', valor: 0, seguir_obra: true };
}

/** "Outros": what the items leave of the cost; negative when they add up to more. */
export function outrosRemainder(custoTotal: number | null | undefined, items: CustoItem[]): number {
  const sum = items.reduce((acc, i) => acc + (num(i.valor) ?? 0), 0);
  return round2((num(custoTotal) ?? 0) - sum);
}

/* ---------- soft costs ---------- */

export type SoftCost = JsonObject & { id: string };

/** The list a scenario uses while it stores none; copied into it on the first edit. */
export const DEFAULT_SOFT_COSTS: readonly SoftCost[] = [
  { id: 'sc-arq', nome: 'Projeto / Arquitetura', pct: 1, base: 'obra' },
  { id: 'sc-ger', nome: 'Gerenciamento', pct: 8, base: 'obra' },
  { id: 'sc-tax', nome: 'Taxas e Emolumentos', pct: 1, base: 'obra' },
  { id: 'sc-dev', nome: 'Custo de Desenvolvimento', pct: 3.5, base: 'terreno_obra' },
];

export const SOFT_BASES = [
  { value: 'obra', label: 'obra' },
  { value: 'terreno_obra', label: 'terreno + obra' },
  { value: 'cri', label: 'CRI' },
  { value: 'capex', label: 'Capex' },
] as const;

/** The stored list, or a fresh copy of the defaults when the scenario has none yet. */
export function softCostsForEdit(obras: JsonObject): SoftCost[] {
  if (Array.isArray(obras.soft_costs)) return withIds<SoftCost>(obras.soft_costs, 'soft');
  return DEFAULT_SOFT_COSTS.map((s) => ({ ...s }));
}

export function withSoftCosts(obras: JsonObject, list: SoftCost[]): JsonObject {
  return { ...obras, soft_costs: list };
}

export function patchSoftCost(obras: JsonObject, id: string, patch: JsonObject): JsonObject {
  return withSoftCosts(obras, softCostsForEdit(obras).map((s) => (s.id === id ? { ...s, ...patch } : s)));
}

export function addSoftCost(obras: JsonObject, id: string): JsonObject {
  return withSoftCosts(obras, [...softCostsForEdit(obras), { id, nome: 'Novo custo', pct: null }]);
}

export function removeSoftCost(obras: JsonObject, id: string): JsonObject {
  return withSoftCosts(obras, softCostsForEdit(obras).filter((s) => s.id !== id));
}

const round4 = (x: number) => Math.round(x * 10000) / 10000;

/** A value typed in R$ is stored as its share of the base (four decimals); `valor` is cleared. */
export function softPctFromValue(valor: number | null, base: number): JsonObject | null {
  if (!(base > 0)) return null;
  return { pct: valor === null ? null : round4((valor / base) * 100), valor: null };
}

/** The engine's valuation of a soft cost (its base in R$ and its value), by id. */
export function softValueOf(values: SoftCostValue[] | undefined, id: string): SoftCostValue | null {
  return values?.find((v) => v.id === id) ?? null;
}

/** Each month's construction share in % of the construction total (the soft costs that follow it). */
export function constructionShares(chart: { mes: number; obra: number }[], custoObra: number): { mes: number; pct: number }[] {
  if (!(custoObra > 0)) return [];
  return chart.filter((r) => r.obra !== 0).map((r) => ({ mes: r.mes, pct: round2((r.obra / custoObra) * 100) }));
}
