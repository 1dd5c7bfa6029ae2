import { describe, expect, it } from 'vitest';
import { INITIAL_SORT, matchesSearch, nextSort, sortRows, toRow, type BaseRow } from './baseRows';

const entry = (id: string, detalhamento: Record<string, unknown>, updatedAt = '2026-01-01') => ({
  id,
  name: id,
  createdAt: updatedAt,
  updatedAt,
  scenario: { id, name: id, detalhamento },
});

const square = {
  type: 'FeatureCollection',
  features: [{ type: 'Feature', geometry: { type: 'Polygon', coordinates: [[[-48.9, -26.3], [-48.8, -26.3], [-48.8, -26.2], [-48.9, -26.3]]] } }],
};

const rows: BaseRow[] = [
  toRow(entry('Ávila', { region: 'SC', built_area_total_m2: 500, tipologia: 'Terreno' }, '2026-01-03'), new Set()),
  toRow(entry('Bosco', { municipality: 'Joinville', region: 'PR', source_kind: 'polygon', geojson: square }, '2026-01-01'), new Set(['Bosco'])),
  toRow(entry('casa', { region: 'SP', built_areas: [{ area_m2: 200 }, { area_m2: 100 }] }, '2026-01-02'), new Set()),
];

describe('base list rows', () => {
  it('derives badges, counts and the open flag', () => {
    expect(rows[1]).toMatchObject({ hasPoly: true, onMap: true, isOpen: true, mun: 'Joinville' });
    expect(rows[2]).toMatchObject({ abl: 300, galpoes: 2, onMap: false });
  });

  it.each([
    // UF "SC" and a name containing "sc".
    ['sc', ['Ávila', 'Bosco']],
    ['  JOIN ', ['Bosco']],
    ['terreno', ['Ávila']],
    ['zzz', []],
  ])('search %j', (query, expected) => {
    const found = rows.filter((r) => matchesSearch(r, query)).map((r) => r.name);
    expect(found).toEqual(expected);
  });

  it.each([
    [INITIAL_SORT, ['Ávila', 'casa', 'Bosco']],
    [{ key: 'abl', desc: false } as const, ['Bosco', 'casa', 'Ávila']],
    [{ key: 'abl', desc: true } as const, ['Ávila', 'casa', 'Bosco']],
    [{ key: 'name', desc: false } as const, ['Ávila', 'Bosco', 'casa']],
  ])('sort %j', (sort, expected) => {
    expect(sortRows(rows, sort).map((r) => r.name)).toEqual(expected);
  });

  it.each([
    ['updatedAt', true],
    ['area', true],
    ['galpoes', true],
    ['oportunidades', true],
    ['abl', false],
    ['teses', false],
    ['name', false],
  ] as const)('a new column %s starts descending: %s', (key, desc) => {
    expect(nextSort({ key: key === 'name' ? 'mun' : 'name', desc: true }, key)).toEqual({ key, desc });
  });

  it('clicking the current column flips it', () => {
    expect(nextSort(INITIAL_SORT, 'updatedAt')).toEqual({ key: 'updatedAt', desc: false });
  });
});
