import { describe, expect, it } from 'vitest';
import type { RankingRow } from '../theses/engine/types';
import { filterRows, selectedRow, tirText, tirTone } from './model/ranking';
import { shownSubTab, subTabsFor, visibleScenarios } from './model/propertyView';
import { createInternalStore } from './store/internalStore';

const row = (id: string, nome: string, mun = '', uf = '', tipologia = '—'): RankingRow => ({
  id, nome, mun, uf, tipologia, terreno: null, abl: null, galpoes: 0, teses: [], nCenarios: 0, bestTir: null, capexTotal: null,
});

const C1 = 'c1-id';
const C2 = 'c2-id';
const thesis = (extra: Record<string, unknown> = {}) => ({
  id: 't',
  data: { obras: {} },
  cenarios: [
    { id: C1, nome: 'C1', data: {} },
    { id: C2, nome: 'C2', data: {} },
  ],
  internalCenarios: null,
  internalRoadshow: null,
  internalNotas: null,
  ...extra,
});

describe('ranking texts', () => {
  it.each([
    [250, '>200%', 'positive'],
    [200, '200,0%', 'positive'],
    [30, '30,0%', 'positive'],
    [29.96, '30,0%', 'accent'],
    [20, '20,0%', 'accent'],
    [12, '12,0%', 'amber'],
    [11.99, '12,0%', 'negative'],
    [-5.25, '-5,3%', 'negative'],
    [null, '—', 'dim'],
  ] as const)('TIR %s reads %s in the %s tone', (tir, text, tone) => {
    expect(tirText(tir)).toBe(text);
    expect(tirTone(tir)).toBe(tone);
  });

  it('searches name, place and typology lower-cased, and keeps the selection to what is listed', () => {
    const rows = [row('a', 'Gleba Anhanguera', 'Jundiaí', 'SP', 'Galpão'), row('b', 'Fazenda Norte', 'Betim', 'MG', 'Terreno')];
    expect(filterRows(rows, 'ANHANG').map((r) => r.id)).toEqual(['a']);
    expect(filterRows(rows, 'betim mg').map((r) => r.id)).toEqual(['b']);
    expect(filterRows(rows, 'terreno').map((r) => r.id)).toEqual(['b']);
    expect(filterRows(rows, '  ').map((r) => r.id)).toEqual(['a', 'b']);
    expect(filterRows(rows, 'recife')).toEqual([]);
    // Clicked and listed; clicked but filtered out; nothing listed at all.
    expect(selectedRow(rows, rows, 'b')?.id).toBe('b');
    expect(selectedRow(filterRows(rows, 'gleba'), rows, 'b')?.id).toBe('a');
    expect(selectedRow([], rows, 'b')?.id).toBe('a');
  });
});

describe('what a thesis shows in the Internal environment', () => {
  it.each([
    ['null keeps every scenario', thesis(), ['__cb__', C1, C2]],
    ['a list keeps its ids, in the thesis order', thesis({ internalCenarios: [C2, '__cb__'] }), ['__cb__', C2]],
    ['an empty list keeps none', thesis({ internalCenarios: [] }), []],
    ['an unknown id adds nothing', thesis({ internalCenarios: ['gone'] }), []],
  ])('visible scenarios: %s', (_, t, ids) => {
    expect(visibleScenarios(t, 0).map((s) => s.id)).toEqual(ids);
  });

  it.each([
    ['no thesis', null, ['overview', 'ativo', 'premissas', 'imovel', 'implantacao', 'resultados', 'diferencas', 'roadshow']],
    ['roadshow null', thesis(), ['overview', 'ativo', 'premissas', 'imovel', 'implantacao', 'resultados', 'diferencas', 'roadshow']],
    ['roadshow []', thesis({ internalRoadshow: [] }), ['overview', 'ativo', 'premissas', 'imovel', 'implantacao', 'resultados', 'diferencas']],
    ['a note on a visible scenario', thesis({ internalNotas: { [C1]: 'Ver laudo' } }), ['overview', 'ativo', 'premissas', 'imovel', 'implantacao', 'resultados', 'diferencas', 'roadshow', 'notas']],
    ['a note only on a hidden scenario', thesis({ internalCenarios: ['__cb__'], internalNotas: { [C1]: 'Ver laudo' } }), ['overview', 'ativo', 'premissas', 'imovel', 'implantacao', 'resultados', 'diferencas', 'roadshow']],
    ['a blank note', thesis({ internalNotas: { __cb__: '  \n ' } }), ['overview', 'ativo', 'premissas', 'imovel', 'implantacao', 'resultados', 'diferencas', 'roadshow']],
  ])('sub-tabs with %s', (_, t, tabs) => {
    expect(subTabsFor(t, t ? visibleScenarios(t, 0) : [])).toEqual(tabs);
  });

  it('a hidden sub-tab that was chosen falls back to Overview', () => {
    const shown = subTabsFor(thesis({ internalRoadshow: [] }), visibleScenarios(thesis(), 0));
    expect(shownSubTab('roadshow', shown)).toBe('overview');
    expect(shownSubTab('notas', shown)).toBe('overview');
    expect(shownSubTab('diferencas', shown)).toBe('diferencas');
  });
});

describe('the memory of each property while the environment is open', () => {
  it('restores A on Diferenças with its second thesis after a visit to B; a new thesis starts at its first scenario', () => {
    const internal = createInternalStore();
    const focus = (id: string) => internal.focusOf(internal.store.getState(), id);
    internal.select('A');
    internal.setThesis('A', 1);
    internal.setScenario('A', 2);
    internal.setTab('A', 'diferencas');
    internal.select('B');
    internal.setTab('B', 'ativo');
    expect(focus('B')).toEqual({ tab: 'ativo', thesis: 0, scenario: 0 });
    internal.select('A');
    expect(internal.store.getState().clickedId).toBe('A');
    expect(focus('A')).toEqual({ tab: 'diferencas', thesis: 1, scenario: 2 });
    internal.setThesis('A', 0);
    expect(focus('A')).toEqual({ tab: 'diferencas', thesis: 0, scenario: 0 });
  });
});
