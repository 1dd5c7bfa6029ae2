// The scenarios of a thesis as one ordered list: CB (the thesis's own data) first, then its
// `cenarios`. Every operation returns a new thesis; nothing here writes.
import { uuidV4 } from '../../common/ids';
import type { JsonObject } from '../engine/types';
import { isObject } from './theses';

export const CB_ID = '__cb__';
export const MAX_EXTRA_SCENARIOS = 3;
export const SCENARIO_COLORS = ['amber', 'cyan', 'magenta', 'violet'] as const;
export type ScenarioColor = (typeof SCENARIO_COLORS)[number];

export interface ScenarioRef {
  id: string;
  nome: string;
  cor: ScenarioColor;
  /** Where this scenario's data lives in the property record. */
  path: string;
  data: JsonObject;
}

const deepCopy = <T>(value: T): T => structuredClone(value);

function extrasOf(thesis: JsonObject): JsonObject[] {
  return Array.isArray(thesis.cenarios) ? thesis.cenarios.filter(isObject) : [];
}

export function scenarioList(thesis: JsonObject, thesisIndex: number): ScenarioRef[] {
  const base = `detalhamento.teses.${thesisIndex}`;
  const list: ScenarioRef[] = [
    { id: CB_ID, nome: 'CB', cor: 'amber', path: `${base}.data`, data: isObject(thesis.data) ? thesis.data : {} },
  ];
  extrasOf(thesis).forEach((c, k) => {
    list.push({
      id: typeof c.id === 'string' ? c.id : `c${k}`,
      nome: typeof c.nome === 'string' ? c.nome : `C${k + 1}`,
      cor: SCENARIO_COLORS[(k + 1) % SCENARIO_COLORS.length] as ScenarioColor,
      path: `${base}.cenarios.${k}.data`,
      data: isObject(c.data) ? c.data : {},
    });
  });
  return list;
}

export function clampFocus(focus: number, count: number): number {
  return Math.max(0, Math.min(focus, count - 1));
}

/** A clone of scenario `source` appended as "C<k>"; null when the thesis has three already. */
export function addScenario(
  thesis: JsonObject,
  source: number,
  newId: () => string = uuidV4,
): { thesis: JsonObject; focus: number } | null {
  const extras = extrasOf(thesis);
  if (extras.length >= MAX_EXTRA_SCENARIOS) return null;
  const from = scenarioList(thesis, 0)[source] ?? scenarioList(thesis, 0)[0];
  const id = newId();
  const added = { id, nome: `C${extras.length + 1}`, data: deepCopy(from?.data ?? {}) };
  const next: JsonObject = { ...thesis, cenarios: [...extras, added] };
  if (Array.isArray(thesis.internalCenarios)) next.internalCenarios = [...thesis.internalCenarios, id];
  return { thesis: next, focus: extras.length + 1 };
}

/** Removes an extra scenario and every internal reference to it; CB cannot be removed. */
export function removeScenario(thesis: JsonObject, id: string): JsonObject {
  if (id === CB_ID) return thesis;
  const next: JsonObject = { ...thesis, cenarios: extrasOf(thesis).filter((c) => c.id !== id) };
  if (Array.isArray(thesis.internalCenarios)) next.internalCenarios = thesis.internalCenarios.filter((x) => x !== id);
  if (isObject(thesis.internalNotas)) {
    const notas = { ...thesis.internalNotas };
    delete notas[id];
    next.internalNotas = Object.keys(notas).length > 0 ? notas : null;
  }
  return next;
}

function withData(thesis: JsonObject, index: number, data: JsonObject): JsonObject {
  if (index === 0) return { ...thesis, data };
  const extras = extrasOf(thesis);
  return { ...thesis, cenarios: extras.map((c, k) => (k === index - 1 ? { ...c, data } : c)) };
}

/** Copies A's data over B (ids, names and colours stay with their positions). */
export function copyScenario(thesis: JsonObject, from: number, to: number): JsonObject {
  const list = scenarioList(thesis, 0);
  const source = list[from];
  if (!source || !list[to] || from === to) return thesis;
  return withData(thesis, to, deepCopy(source.data));
}

export function swapScenarios(thesis: JsonObject, a: number, b: number): JsonObject {
  const list = scenarioList(thesis, 0);
  const first = list[a];
  const second = list[b];
  if (!first || !second || a === b) return thesis;
  return withData(withData(thesis, a, deepCopy(second.data)), b, deepCopy(first.data));
}

/** The copy/swap dialog's target for a source: CB, or C1 when the source is CB. */
export const defaultTarget = (source: number): number => (source === 0 ? 1 : 0);

/** Picking as source the current target moves the target away from it. */
export function pickSource(source: number, target: number): { source: number; target: number } {
  return { source, target: source === target ? defaultTarget(source) : target };
}
