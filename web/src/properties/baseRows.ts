// The rows of the property base list: derived per saved entry, searched and sorted.

import { matchesFolded } from '../common/formatText';
import type { SavedProperty } from '../platform/platformApi';
import { terrainOnMap } from './mapData';
import {
  detalhamentoOf,
  hasTerrainPoint,
  propertyAbl,
  propertyDisplayName,
  propertyLandArea,
  propertyMunicipality,
  propertyUf,
} from './record/derived';

export interface BaseRow {
  id: string;
  name: string;
  tipologia: string;
  mun: string;
  uf: string;
  area: number | null;
  abl: number | null;
  galpoes: number;
  teses: number;
  oportunidades: number;
  hasPoly: boolean;
  hasPoint: boolean;
  onMap: boolean;
  updatedAt: string;
  isOpen: boolean;
}

export type SortKey = 'name' | 'tipologia' | 'mun' | 'uf' | 'area' | 'abl' | 'galpoes' | 'teses' | 'oportunidades' | 'updatedAt';
export interface SortState {
  key: SortKey;
  desc: boolean;
}

export const INITIAL_SORT: SortState = { key: 'updatedAt', desc: true };
const STARTS_DESCENDING: readonly SortKey[] = ['updatedAt', 'area', 'galpoes', 'oportunidades'];

export function nextSort(current: SortState, key: SortKey): SortState {
  if (current.key === key) return { key, desc: !current.desc };
  return { key, desc: STARTS_DESCENDING.includes(key) };
}

export function toRow(entry: SavedProperty, openIds: ReadonlySet<string>, opportunities = 0): BaseRow {
  const d = detalhamentoOf(entry.scenario);
  const hasPoint = hasTerrainPoint(entry.scenario);
  return {
    id: entry.id,
    name: propertyDisplayName(entry.scenario, entry.name),
    tipologia: d.tipologia ?? '',
    mun: propertyMunicipality(entry.scenario),
    uf: propertyUf(entry.scenario),
    area: propertyLandArea(entry.scenario),
    abl: propertyAbl(entry.scenario),
    galpoes: d.built_areas?.length ?? 0,
    teses: d.teses?.length ?? 0,
    oportunidades: opportunities,
    hasPoly: d.source_kind === 'polygon',
    hasPoint,
    onMap: terrainOnMap(entry.scenario),
    updatedAt: entry.updatedAt,
    isOpen: openIds.has(entry.id),
  };
}

export function matchesSearch(row: BaseRow, query: string): boolean {
  return matchesFolded([row.name, row.tipologia, row.mun, row.uf], query);
}

const collator = new Intl.Collator('pt-BR');

export function sortRows(rows: BaseRow[], sort: SortState): BaseRow[] {
  const sign = sort.desc ? -1 : 1;
  const key = sort.key;
  const compare = (a: BaseRow, b: BaseRow): number => {
    switch (key) {
      case 'area':
      case 'abl':
        return (a[key] ?? -1) - (b[key] ?? -1);
      case 'galpoes':
      case 'teses':
      case 'oportunidades':
        return a[key] - b[key];
      case 'updatedAt':
        return a.updatedAt < b.updatedAt ? -1 : a.updatedAt > b.updatedAt ? 1 : 0;
      default:
        return collator.compare(a[key], b[key]);
    }
  };
  return [...rows].sort((a, b) => sign * compare(a, b));
}

export function editedDate(iso: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return '—';
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(date.getDate())}/${two(date.getMonth() + 1)}/${two(date.getFullYear() % 100)}`;
}
