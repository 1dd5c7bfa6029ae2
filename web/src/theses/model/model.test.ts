import { describe, expect, it } from 'vitest';
import type { JsonObject } from '../engine/types';
import { showAll, showNone, setInternalNote, shownIds, toggleShown } from './internal';
import {
  capexShort,
  INITIAL_THESIS_SORT,
  listHeader,
  matchesThesisFilter,
  nextThesisSort,
  sortThesisRows,
  thesisRows,
  type ThesisRow,
} from './listRows';
import { addNote, deleteNote, noteParts } from './notes';
import { addScenario, copyScenario, pickSource, removeScenario, scenarioList, swapScenarios } from './scenarios';
import { createFromBaseList, createThesis, removeThesis } from './theses';

const ids = (...list: string[]) => {
  let i = 0;
  return () => list[i++] ?? `id${i}`;
};

/** CB with one warehouse cost, C1 and C2 with their own. */
function thesisWith(extra: number, fields: JsonObject = {}): JsonObject {
  const cost = (v: number) => ({ obras: { galpoes: [{ id: 'g', custo_total: v }] } });
  return {
    id: 't',
    data: cost(100),
    cenarios: Array.from({ length: extra }, (_, k) => ({ id: `c${k + 1}`, nome: `C${k + 1}`, data: cost(200 + k) })),
    ...fields,
  };
}
const costs = (t: JsonObject) =>
  scenarioList(t, 0).map((s) => (s.data.obras as { galpoes: { custo_total: number }[] } | undefined)?.galpoes[0]?.custo_total ?? null);

describe('theses of a property', () => {
  it('"Nova tese" names the kind and starts with one empty warehouse; the base list names "Tese <n>"', () => {
    const now = new Date('2026-03-05T10:00:00Z');
    const { teses, thesis } = createThesis([{ id: 'old' }], 'retrofit', now, ids('t1', 'g1'));
    expect(teses).toHaveLength(2);
    expect(thesis).toEqual({
      id: 't1',
      name: 'Retrofit Galpão BTS',
      tipo: 'retrofit',
      created_at: now.toISOString(),
      data: { obras: { galpoes: [{ id: 'g1', nome: 'Galpão 1', abl_m2: null, custo_total: null }] } },
    });
    const fromBase = createFromBaseList([{ id: 'a' }, { id: 'b' }], now);
    expect(fromBase[2]).toMatchObject({ name: 'Tese 3', created_at: now.toISOString() });
    expect(fromBase[2]).not.toHaveProperty('tipo');
    expect(fromBase[2]).not.toHaveProperty('data');
    expect(removeThesis([{ id: 'a' }, 'junk', { id: 'b' }], 'a')).toEqual(['junk', { id: 'b' }]);
  });
});

describe('scenario operations', () => {
  it('adds a deep copy named after the count, appends to a stored visibility list, focuses it', () => {
    const t = thesisWith(1, { internalCenarios: ['__cb__'] });
    const added = addScenario(t, 1, ids('n1'));
    expect(added?.focus).toBe(2);
    const next = added!.thesis;
    expect(scenarioList(next, 4).map((s) => [s.nome, s.cor, s.path])).toEqual([
      ['CB', 'amber', 'detalhamento.teses.4.data'],
      ['C1', 'cyan', 'detalhamento.teses.4.cenarios.0.data'],
      ['C2', 'magenta', 'detalhamento.teses.4.cenarios.1.data'],
    ]);
    expect(costs(next)).toEqual([100, 200, 200]);
    expect(next.internalCenarios).toEqual(['__cb__', 'n1']);
    // Independent copies: the source is not shared.
    expect(scenarioList(next, 0)[2]?.data).not.toBe(scenarioList(t, 0)[1]?.data);
    // null stays null (everything shown); a source without data gives an empty object.
    const fromEmpty = addScenario({ id: 't' }, 0, ids('n2'))!.thesis;
    expect(fromEmpty.internalCenarios).toBeUndefined();
    expect(scenarioList(fromEmpty, 0)[1]?.data).toEqual({});
    expect(addScenario(thesisWith(3), 0)).toBeNull();
  });

  it('never renumbers: after removing C1 the next one is C2 again, beside the old C2', () => {
    const t = removeScenario(thesisWith(2), 'c1');
    const next = addScenario(t, 0, ids('n'))!.thesis;
    expect(scenarioList(next, 0).map((s) => s.nome)).toEqual(['CB', 'C2', 'C2']);
  });

  it.each([
    ['listed id and note dropped, other note kept', { internalCenarios: ['__cb__', 'c1', 'c2'], internalNotas: { c1: 'x', c2: 'y' } }, { internalCenarios: ['__cb__', 'c2'], internalNotas: { c2: 'y' } }],
    ['last note gone stores null', { internalCenarios: null, internalNotas: { c1: 'x' } }, { internalCenarios: null, internalNotas: null }],
    ['nothing stored stays absent', {}, {}],
  ])('removing C1 keeps the internal fields consistent: %s', (_, fields, expected) => {
    const next = removeScenario(thesisWith(2, fields), 'c1');
    expect(scenarioList(next, 0).map((s) => s.id)).toEqual(['__cb__', 'c2']);
    for (const key of ['internalCenarios', 'internalNotas'] as const) expect(next[key]).toEqual((expected as JsonObject)[key]);
    expect(removeScenario(next, '__cb__')).toBe(next);
  });

  it.each([
    ['copy C2 → CB', (t: JsonObject) => copyScenario(t, 2, 0), [201, 200, 201]],
    ['copy CB → C1', (t: JsonObject) => copyScenario(t, 0, 1), [100, 100, 201]],
    ['swap CB ↔ C2', (t: JsonObject) => swapScenarios(t, 0, 2), [201, 200, 100]],
    ['swap C1 ↔ C2', (t: JsonObject) => swapScenarios(t, 1, 2), [100, 201, 200]],
    ['same source and target', (t: JsonObject) => copyScenario(t, 1, 1), [100, 200, 201]],
  ])('%s moves data only', (_, op, expected) => {
    const t = thesisWith(2);
    const next = op(t);
    expect(costs(next)).toEqual(expected);
    expect(scenarioList(next, 0).map((s) => `${s.id}:${s.nome}:${s.cor}`)).toEqual(scenarioList(t, 0).map((s) => `${s.id}:${s.nome}:${s.cor}`));
    expect(costs(t)).toEqual([100, 200, 201]);
  });

  it('picking as source the current target moves the target', () => {
    expect(pickSource(2, 0)).toEqual({ source: 2, target: 0 });
    expect(pickSource(0, 0)).toEqual({ source: 0, target: 1 });
    expect(pickSource(1, 1)).toEqual({ source: 1, target: 0 });
  });
});

describe('Internal visibility', () => {
  const all = ['__cb__', 'c1', 'c2'];
  it.each([
    ['hide from null starts from the full list', null, 'c1', ['__cb__', 'c2']],
    ['showing the last hidden one stores null', ['__cb__', 'c2'], 'c1', null],
    ['show from none', [], 'c2', ['c2']],
    ['hide the only one leaves none', ['c2'], 'c2', []],
    ['order follows the scenarios', ['c2'], '__cb__', ['__cb__', 'c2']],
  ])('%s', (_, stored, id, expected) => {
    const next = toggleShown({ internalCenarios: stored }, 'internalCenarios', all, id);
    expect(next.internalCenarios).toEqual(expected);
  });
  it('all / none / notes', () => {
    expect(showAll({ internalRoadshow: ['a'] }, 'internalRoadshow').internalRoadshow).toBeNull();
    expect(showNone({}, 'internalCenarios').internalCenarios).toEqual([]);
    expect(shownIds({ internalCenarios: ['c2', 'gone'] }, 'internalCenarios', all)).toEqual(['c2']);
    const noted = setInternalNote({}, 'c1', 'só no Internal');
    expect(noted.internalNotas).toEqual({ c1: 'só no Internal' });
    expect(setInternalNote(noted, 'c1', '  ').internalNotas).toBeNull();
  });
});

describe('notes', () => {
  it('adds trimmed notes with the kept mentions, deletes only the chosen one', () => {
    const ana = { kind: 'pessoa' as const, label: 'Ana Lima', userId: 'u1' };
    const bia = { kind: 'pessoa' as const, label: 'Bia', userId: 'u2' };
    const now = new Date('2026-01-02T03:04:05Z');
    let t: JsonObject = { id: 't' };
    expect(addNote(t, '   ', null, [])).toBeNull();
    t = addNote(t, '  olhar @Ana Lima  ', { id: 'me', nome: 'Eu' }, [ana, bia], now, 'n1')!;
    t = addNote(t, 'segunda', null, [], now, 'n2')!;
    t = addNote(t, 'terceira', null, [], now, 'n3')!;
    expect(t.notas).toEqual([
      { id: 'n1', text: 'olhar @Ana Lima', created_at: now.toISOString(), author_id: 'me', author_nome: 'Eu', mentions: [ana] },
      { id: 'n2', text: 'segunda', created_at: now.toISOString(), author_id: null, author_nome: null },
      { id: 'n3', text: 'terceira', created_at: now.toISOString(), author_id: null, author_nome: null },
    ]);
    expect((deleteNote(t, 'n2').notas as { id: string }[]).map((n) => n.id)).toEqual(['n1', 'n3']);
    expect(noteParts('oi @Ana Lima e <b>@Bia</b>', [bia, ana])).toEqual([
      { text: 'oi ' },
      { mention: ana },
      { text: ' e <b>' },
      { mention: bia },
      { text: '</b>' },
    ]);
  });
});

describe('the Teses-mode list', () => {
  const saved = [
    {
      id: 'p1',
      name: 'Salvo 1',
      scenario: { detalhamento: { terrain_name: 'Área Jundiaí', teses: [{ id: 'a', name: 'Retrofit Galpão BTS', created_at: '2026-01-10T00:00:00Z', data: { obras: { prazo_meses: 12, galpoes: [{}, {}] } } }] } },
    },
    {
      id: 'p2',
      name: 'Salvo 2',
      scenario: { detalhamento: { teses: [{ id: 'b', name: 'Tese 1', created_at: '2026-02-01T00:00:00Z' }, { id: 'c', name: '', created_at: 'x' }] } },
    },
  ];
  const rows = thesisRows(saved, new Set(['p2/b'])).map((r, i): ThesisRow => ({ ...r, capex: [5e6, null, 2e5][i] }));
  const order = (list: ThesisRow[]) => list.map((r) => r.teseId).join('');

  it('builds one row per thesis with the display name', () => {
    expect(rows.map((r) => [r.property, r.tipo, r.prazo, r.galpoes, r.isOpen])).toEqual([
      ['Área Jundiaí', 'Retrofit Galpão BTS', 12, 2, false],
      ['Salvo 2', 'Tese 1', null, 0, true],
      ['Salvo 2', '', null, 0, false],
    ]);
    expect(listHeader(rows)).toBe('3 tese(s) · em 2 imóvel(is)');
    expect(listHeader([])).toBe('0 tese(s)');
  });

  it.each([
    [INITIAL_THESIS_SORT, 'bac'],
    [nextThesisSort(INITIAL_THESIS_SORT, 'createdAt'), 'cab'],
    [nextThesisSort(INITIAL_THESIS_SORT, 'capex'), 'acb'],
    [nextThesisSort(INITIAL_THESIS_SORT, 'property'), 'abc'],
    [nextThesisSort(INITIAL_THESIS_SORT, 'tipo'), 'cab'],
    [nextThesisSort(nextThesisSort(INITIAL_THESIS_SORT, 'prazo'), 'prazo'), 'bca'],
  ])('sorts %j', (sort, expected) => {
    expect(order(sortThesisRows(rows, sort))).toBe(expected);
  });

  it('filters by property or type, case-free', () => {
    expect(rows.filter((r) => matchesThesisFilter(r, 'RETRO')).map((r) => r.teseId)).toEqual(['a']);
    expect(rows.filter((r) => matchesThesisFilter(r, 'salvo')).map((r) => r.teseId)).toEqual(['b', 'c']);
  });

  it.each([
    [null, '—'],
    [0, '—'],
    [720.4, 'R$ 720'],
    [850_400, 'R$ 850 mil'],
    [12_540_000, 'R$ 12,5 mi'],
    [3_000_000, 'R$ 3 mi'],
  ])('CAPEX %s → %s', (value, text) => {
    expect(capexShort(value)).toBe(text);
  });
});
