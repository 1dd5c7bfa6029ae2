import type { JsonObject } from '../engine/types';
import type { ScenarioSlot } from './inputPanel';

/** The group as stored in the scenario (an empty object when the scenario has none yet). */
export function storedGroup(slot: ScenarioSlot, group: string): JsonObject {
  const value = slot.data[group];
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as JsonObject) : {};
}

/**
 * The whole group to write: the stored group with the changed fields merged in. Defaults the
 * engine fills in are not written, so a group stays as sparse as the user left it.
 */
export function patchGroup(slot: ScenarioSlot, group: string, change: JsonObject): JsonObject {
  return { ...storedGroup(slot, group), ...change };
}

/** The engine's reading of one group of the scenario, or null while it is not there. */
export function normalizedGroup(slot: ScenarioSlot, group: 'terreno' | 'cri' | 'equity' | 'obras' | 'locacao'): JsonObject | null {
  return slot.normalized ? (slot.normalized.data[group] as JsonObject) : null;
}

export function num(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export function str(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

export function bool(value: unknown, fallback = false): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

export function list(value: unknown): JsonObject[] {
  return Array.isArray(value) ? value.filter((v): v is JsonObject => v !== null && typeof v === 'object' && !Array.isArray(v)) : [];
}
