// What a thesis shows in the Internal environment: null means everything, a list means only
// those ids, an empty list means nothing.
import type { JsonObject } from '../engine/types';
import { isObject } from './theses';
import { scenarioList } from './scenarios';

type ListField = 'internalCenarios' | 'internalRoadshow';

function storedList(thesis: JsonObject, field: ListField): string[] | null {
  const value = thesis[field];
  return Array.isArray(value) ? value.filter((x): x is string => typeof x === 'string') : null;
}

export const scenarioIds = (thesis: JsonObject): string[] => scenarioList(thesis, 0).map((s) => s.id);

export function shownIds(thesis: JsonObject, field: ListField, all: readonly string[]): string[] {
  const list = storedList(thesis, field);
  return list === null ? [...all] : all.filter((id) => list.includes(id));
}

/** Flips one id; starts from the full list when nothing is stored, and stores null again when
 *  the answer is the full list. */
export function toggleShown(thesis: JsonObject, field: ListField, all: readonly string[], id: string): JsonObject {
  const current = storedList(thesis, field) ?? [...all];
  const next = current.includes(id) ? current.filter((x) => x !== id) : all.filter((x) => x === id || current.includes(x));
  const full = all.every((x) => next.includes(x));
  return { ...thesis, [field]: full ? null : next };
}

export const showAll = (thesis: JsonObject, field: ListField): JsonObject => ({ ...thesis, [field]: null });
export const showNone = (thesis: JsonObject, field: ListField): JsonObject => ({ ...thesis, [field]: [] });

export function internalNote(thesis: JsonObject, id: string): string {
  const notas = thesis.internalNotas;
  const text = isObject(notas) ? notas[id] : undefined;
  return typeof text === 'string' ? text : '';
}

/** Stores one scenario's internal note; an empty note leaves the map, an empty map is null. */
export function setInternalNote(thesis: JsonObject, id: string, text: string): JsonObject {
  const notas: JsonObject = isObject(thesis.internalNotas) ? { ...thesis.internalNotas } : {};
  if (text.trim() === '') delete notas[id];
  else notas[id] = text;
  return { ...thesis, internalNotas: Object.keys(notas).length > 0 ? notas : null };
}
