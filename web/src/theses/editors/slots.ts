// Reading the editors' view of a scenario: what is stored, and what the engine reads there.
import type { JsonObject } from '../engine/types';
import type { ScenarioSlot } from './inputPanel';
import { buildingsOf, obrasOf, type BuildingKind } from './buildings';

const obj = (v: unknown): JsonObject => (v && typeof v === 'object' && !Array.isArray(v) ? (v as JsonObject) : {});

export const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** The stored item of a scenario (legacy yard included). */
export function storedBuilding(slot: ScenarioSlot | undefined, kind: BuildingKind, id: string): JsonObject | undefined {
  return slot ? buildingsOf(obrasOf(slot.data), kind).find((b) => b.id === id) : undefined;
}

/** The engine's reading of the item (every default and fallback applied). */
export function normalizedBuilding(slot: ScenarioSlot | undefined, kind: BuildingKind, id: string): JsonObject | undefined {
  const list = slot?.normalized?.data.obras[kind];
  return Array.isArray(list) ? (list as JsonObject[]).find((b) => obj(b).id === id) : undefined;
}

/** A field of the item: stored, else `undefined` (the placeholder shows the engine's value). */
export function storedField(slot: ScenarioSlot, kind: BuildingKind, id: string, field: string): unknown {
  return storedBuilding(slot, kind, id)?.[field];
}

export function normalizedField(slot: ScenarioSlot, kind: BuildingKind, id: string, field: string): unknown {
  return normalizedBuilding(slot, kind, id)?.[field];
}
