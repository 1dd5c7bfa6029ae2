// Warehouses (galpões) and yards (pátios) as the Obras and Locação tabs edit them: in the stored
// groups, across the scenarios of a thesis. Pure functions: the panels hand their answers to
// `writeGroup` / `writeThesis`.
import { round2 } from '../../common/round';
import type { JsonObject } from '../engine/types';

export type BuildingKind = 'galpoes' | 'patios';
export type Building = JsonObject & { id: string; nome?: string | null };

/** The id the engine gives the yard built from the old single-yard fields. */
export const LEGACY_PATIO_ID = '__patio_legacy__';

const obj = (v: unknown): JsonObject => (v && typeof v === 'object' && !Array.isArray(v) ? (v as JsonObject) : {});
/**
 * The objects of a stored list, each with an id: an entry saved without one gets "<prefix>-<n>"
 * by position, so edits can find it and a write never drops it.
 */
export function withIds<T extends JsonObject & { id: string }>(v: unknown, prefix: string): T[] {
  if (!Array.isArray(v)) return [];
  return v
    .filter((x): x is JsonObject => !!x && typeof x === 'object' && !Array.isArray(x))
    .map((x, k) => (typeof x.id === 'string' && x.id !== '' ? x : { ...x, id: `${prefix}-${k + 1}` }) as T);
}

const list = (v: unknown, kind: BuildingKind): Building[] => withIds<Building>(v, kind === 'galpoes' ? 'galpao' : 'patio');

export function obrasOf(data: JsonObject | null | undefined): JsonObject {
  return obj(data?.obras);
}

/**
 * The stored list of one kind. Yards come from the old `patio_abl_m2` / `patio_custo_total`
 * when the scenario has no `patios`: writing them back stores `patios` (see `withBuildings`).
 */
export function buildingsOf(obras: JsonObject, kind: BuildingKind): Building[] {
  const stored = list(obras[kind], kind);
  if (kind === 'galpoes' || stored.length > 0) return stored;
  if (obras.patio_abl_m2 != null || obras.patio_custo_total != null) {
    return [{ id: LEGACY_PATIO_ID, nome: 'Pátio', abl_m2: obras.patio_abl_m2 ?? null, custo_total: obras.patio_custo_total ?? null }];
  }
  return [];
}

/** The group with a new list; a yard write drops the old single-yard fields. */
export function withBuildings(obras: JsonObject, kind: BuildingKind, items: Building[]): JsonObject {
  const next: JsonObject = { ...obras, [kind]: items };
  if (kind === 'patios') {
    delete next.patio_abl_m2;
    delete next.patio_custo_total;
  }
  return next;
}

/** "Galpão 3" / "Pátio 2": the name of an unnamed item at position `n` (1-based). */
export function defaultName(kind: BuildingKind, n: number): string {
  return `${kind === 'galpoes' ? 'Galpão' : 'Pátio'} ${n}`;
}

/** A thesis's stored scenario data, CB first. */
export function scenarioData(thesis: JsonObject): JsonObject[] {
  const cenarios = Array.isArray(thesis.cenarios) ? (thesis.cenarios as JsonObject[]) : [];
  return [obj(thesis.data), ...cenarios.map((c) => obj(c?.data))];
}

/** The thesis with every scenario's `obras` replaced by `change(obras, index)`. */
function mapObras(thesis: JsonObject, change: (obras: JsonObject, index: number) => JsonObject | null): JsonObject {
  const datas = scenarioData(thesis);
  const nextData = datas.map((data, i) => {
    const obras = change(obrasOf(data), i);
    return obras === null ? data : { ...data, obras };
  });
  const cenarios = Array.isArray(thesis.cenarios) ? (thesis.cenarios as JsonObject[]) : [];
  return {
    ...thesis,
    data: nextData[0],
    ...(cenarios.length > 0 || 'cenarios' in thesis ? { cenarios: cenarios.map((c, k) => ({ ...c, data: nextData[k + 1] })) } : {}),
  };
}

/** Add a galpão or pátio to every scenario, named after the focused scenario's count. */
export function addBuilding(thesis: JsonObject, kind: BuildingKind, focus: number, id: string): JsonObject {
  const focused = scenarioData(thesis)[focus] ?? scenarioData(thesis)[0];
  const nome = defaultName(kind, buildingsOf(obrasOf(focused), kind).length + 1);
  return mapObras(thesis, (obras) => withBuildings(obras, kind, [...buildingsOf(obras, kind), { id, nome, abl_m2: null, custo_total: null }]));
}

/** The name of the item with that id, in every scenario that has it. */
export function renameBuilding(thesis: JsonObject, kind: BuildingKind, id: string, nome: string | null): JsonObject {
  return mapObras(thesis, (obras) => {
    const items = buildingsOf(obras, kind);
    if (!items.some((b) => b.id === id)) return null;
    return withBuildings(obras, kind, items.map((b) => (b.id === id ? { ...b, nome } : b)));
  });
}

/** The item with that id leaves every scenario. */
export function deleteBuilding(thesis: JsonObject, kind: BuildingKind, id: string): JsonObject {
  return mapObras(thesis, (obras) => {
    const items = buildingsOf(obras, kind);
    if (!items.some((b) => b.id === id)) return null;
    return withBuildings(obras, kind, items.filter((b) => b.id !== id));
  });
}

/**
 * One scenario's `obras` with fields of one item changed; a scenario lacking the item gets
 * {id, nome, …fields} appended.
 */
export function patchBuilding(obras: JsonObject, kind: BuildingKind, id: string, nome: string | null, patch: JsonObject): JsonObject {
  const items = buildingsOf(obras, kind);
  const next = items.some((b) => b.id === id) ? items.map((b) => (b.id === id ? { ...b, ...patch } : b)) : [...items, { id, nome, ...patch }];
  return withBuildings(obras, kind, next);
}

/** Every item of one kind across the scenarios, each once, the focused scenario's order first. */
export function buildingsAcross(datas: JsonObject[], kind: BuildingKind, focus: number): Building[] {
  const order = [focus, ...datas.map((_, i) => i).filter((i) => i !== focus)];
  const seen = new Map<string, Building>();
  for (const i of order) {
    for (const b of buildingsOf(obrasOf(datas[i]), kind)) if (!seen.has(b.id)) seen.set(b.id, b);
  }
  return [...seen.values()];
}

/** The shown name: its own, else "Galpão <n>" / "Pátio <n>" by position. */
export function buildingLabel(kind: BuildingKind, b: { nome?: unknown }, position: number): string {
  return typeof b.nome === 'string' && b.nome.trim() !== '' ? b.nome : defaultName(kind, position + 1);
}

/** "Custo / m²" typed: the stored cost is round2(cost per m² × ABL). */
export function costFromPerM2(perM2: number | null, abl: number | null | undefined): number | null {
  if (perM2 === null || typeof abl !== 'number' || !(abl > 0)) return null;
  return round2(perM2 * abl);
}

/** "Custo / m²" shown: the stored cost over the ABL. */
export function perM2FromCost(custo: number | null | undefined, abl: number | null | undefined): number | null {
  if (typeof custo !== 'number' || typeof abl !== 'number' || !(abl > 0)) return null;
  return round2(custo / abl);
}

/** The months the item's curve spans: its own term, else its filled curve's length, else the thesis term. */
export function buildingTerm(b: JsonObject | undefined, thesisTerm: number): number {
  const own = typeof b?.prazo_meses === 'number' ? b.prazo_meses : 0;
  if (own > 0) return Math.floor(own);
  const curva = obj(b?.curva);
  const meses = Array.isArray(curva.meses) ? (curva.meses as unknown[]) : [];
  const filled = typeof curva.mes0 === 'number' || meses.some((v) => typeof v === 'number');
  return filled ? meses.length : Math.max(0, Math.floor(thesisTerm));
}
