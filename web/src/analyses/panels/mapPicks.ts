// What a click on a panel's map or list selects, where the map flies, which labels show and
// when the map frames itself: plain functions, so the map component only wires events.

import { ENV_SOURCES, type EnvResult } from '../environmental';
import type { AccessItem } from '../accesses';
import type { Box } from '../geo';
import type { LandUseResult } from '../landUse';
import type { WaterwayItem } from '../hydrography';

export interface Focus {
  lon: number;
  lat: number;
  /** The map zooms in to at least this level, never out. */
  zoom: number;
  duration?: number;
}

/** Every feature a panel lets the user click carries its list row's id under this property. */
export const PICK_ID = 'pid';

/** The row id of the first feature under the click that belongs to a list row. */
export function pickedId(features: readonly { properties?: Record<string, unknown> | null }[]): string | null {
  for (const f of features) {
    const id = f.properties?.[PICK_ID];
    if (typeof id === 'string' && id !== '') return id;
  }
  return null;
}

/** The expandable group of the hydrography list a waterway sits in. */
export const hydroGroupOf = (item: Pick<WaterwayItem, 'name' | 'type'>): string => (item.name ? 'named' : item.type);

export function hydroPick(items: readonly WaterwayItem[], id: string): { selected: string; group: string; focus: Focus } | null {
  const item = items.find((i) => i.id === id);
  return item ? { selected: item.id, group: hydroGroupOf(item), focus: { lon: item.lon, lat: item.lat, zoom: 13.5 } } : null;
}

/** A polygon picked on the map also chooses its category, so its row is listed. */
export function landUsePick(data: LandUseResult | null, id: string): { selected: string; category: string; focus: Focus } | null {
  const item = data?.features.find((f) => f.id === id);
  return item ? { selected: item.id, category: item.category, focus: { lon: item.lon, lat: item.lat, zoom: 14 } } : null;
}

export function accessPick(list: readonly AccessItem[] | null, category: string): { selected: string; focus: Focus } | null {
  const item = list?.find((i) => i.category === category);
  return item ? { selected: item.category, focus: { lon: item.lon, lat: item.lat, zoom: 13 } } : null;
}

export function envPick(result: EnvResult, id: string): { source: string; selected: string; focus: Focus } | null {
  for (const s of ENV_SOURCES) {
    const item = result[s.key]?.items.find((i) => i.id === id);
    if (item) return { source: s.key, selected: item.id, focus: { lon: item.lon, lat: item.lat, zoom: 12, duration: 700 } };
  }
  return null;
}

/** The environmental map frames every source's features only once all seven have answered. */
export const allSourcesIn = (result: EnvResult): boolean => ENV_SOURCES.every((s) => result[s.key] !== undefined);

export const ACCESS_LABEL_MIN_ZOOM = 11;
export const labelsShown = (zoom: number, minZoom: number): boolean => zoom >= minZoom;

export type FitStage = 'none' | 'terrain' | 'all';

/**
 * The next framing of a panel's map: the terrain as soon as it is known, then, once, what the
 * analysis found (with the terrain) when it is there. Later data never moves the map again.
 */
export function fitStep(stage: FitStage, terrain: Box | null, all: Box | null): { stage: FitStage; box: Box } | null {
  if (stage === 'all') return null;
  if (all) return { stage: 'all', box: all };
  if (stage === 'none' && terrain) return { stage: 'terrain', box: terrain };
  return null;
}
