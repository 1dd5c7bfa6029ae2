// Rows of the Teses-mode list: one per thesis of every saved property.
import { compactMiMil } from '../../common/format';
import { propertyDisplayName } from '../../properties/record/derived';
import type { JsonObject } from '../engine/types';
import { isObject, thesesOf } from './theses';

export interface ThesisRow {
  /** "<savedId>/<teseId>". */
  key: string;
  savedId: string;
  teseId: string;
  property: string;
  tipo: string;
  /** `capexTotal` of CB, from the engine; undefined while it runs. */
  capex: number | null | undefined;
  prazo: number | null;
  galpoes: number;
  createdAt: string;
  isOpen: boolean;
}

export type ThesisSortKey = 'property' | 'tipo' | 'capex' | 'prazo' | 'galpoes' | 'createdAt';
export interface ThesisSort {
  key: ThesisSortKey;
  desc: boolean;
}
export const INITIAL_THESIS_SORT: ThesisSort = { key: 'createdAt', desc: true };
const DESC_FIRST: readonly ThesisSortKey[] = ['createdAt', 'capex', 'prazo', 'galpoes'];

export function nextThesisSort(current: ThesisSort, key: ThesisSortKey): ThesisSort {
  if (current.key === key) return { key, desc: !current.desc };
  return { key, desc: DESC_FIRST.includes(key) };
}

interface SavedLike {
  id: string;
  name: string;
  scenario: Record<string, unknown>;
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function thesisRows(saved: readonly SavedLike[], openKeys: ReadonlySet<string>): ThesisRow[] {
  const rows: ThesisRow[] = [];
  for (const entry of saved) {
    const property = propertyDisplayName(entry.scenario, entry.name);
    for (const t of thesesOf(entry.scenario)) {
      if (typeof t.id !== 'string') continue;
      const data = isObject(t.data) ? t.data : {};
      const obras: JsonObject = isObject(data.obras) ? data.obras : {};
      const key = `${entry.id}/${t.id}`;
      rows.push({
        key,
        savedId: entry.id,
        teseId: t.id,
        property,
        tipo: typeof t.name === 'string' ? t.name : '',
        capex: undefined,
        prazo: num(obras.prazo_meses),
        galpoes: Array.isArray(obras.galpoes) ? obras.galpoes.length : 0,
        createdAt: typeof t.created_at === 'string' ? t.created_at : '',
        isOpen: openKeys.has(key),
      });
    }
  }
  return rows;
}

export function matchesThesisFilter(row: ThesisRow, query: string): boolean {
  const q = query.trim().toLowerCase();
  return q === '' || row.property.toLowerCase().includes(q) || row.tipo.toLowerCase().includes(q);
}

const collator = new Intl.Collator('pt-BR');

function sortValue(row: ThesisRow, key: ThesisSortKey): number | string {
  switch (key) {
    case 'property':
      return row.property;
    case 'tipo':
      return row.tipo;
    case 'capex':
      return row.capex ?? -1;
    case 'prazo':
      return row.prazo ?? -1;
    case 'galpoes':
      return row.galpoes;
    case 'createdAt': {
      const time = Date.parse(row.createdAt);
      return Number.isNaN(time) ? -1 : time;
    }
  }
}

export function sortThesisRows(rows: readonly ThesisRow[], sort: ThesisSort): ThesisRow[] {
  const dir = sort.desc ? -1 : 1;
  return [...rows].sort((a, b) => {
    const x = sortValue(a, sort.key);
    const y = sortValue(b, sort.key);
    const c = typeof x === 'string' && typeof y === 'string' ? collator.compare(x, y) : (x as number) - (y as number);
    return c * dir;
  });
}

/** CAPEX of the list: "R$ 12,5 mi", "R$ 850 mil", "R$ 720"; "—" when not positive. */
export function capexShort(value: number | null | undefined): string {
  if (value == null || !Number.isFinite(value) || value <= 0) return '—';
  return compactMiMil(value);
}

export function listHeader(rows: readonly ThesisRow[]): string {
  const properties = new Set(rows.map((r) => r.savedId)).size;
  return `${rows.length} tese(s)${properties > 0 ? ` · em ${properties} imóvel(is)` : ''}`;
}
