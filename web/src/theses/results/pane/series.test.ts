// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { ScenarioResult } from '../../engine/types';
import { balanceChart, disbursementChart, dscrChart, jCurveChart, ltvChart, type PaneScenario } from './series';
import { testResult, type DeepPartial } from './testResult';
import { isLockedVisible, toggleHidden, visibleScenarios } from './visibility';

const COLOURS = ['amber', 'cyan', 'magenta', 'violet'] as const;
const scenario = (i: number, over: DeepPartial<ScenarioResult> | null): PaneScenario => ({
  id: i === 0 ? '__cb__' : `c${i}`,
  nome: i === 0 ? 'CB' : `C${i}`,
  cor: COLOURS[i] ?? 'violet',
  result: over === null ? null : testResult(over),
});

const serie = (rows: [number, number, number, number | null][]) => rows.map(([noi, ds, saldo, valorAtivo], mes) => ({ mes, noi, ds, saldo, valorAtivo }));

describe('results pane charts', () => {
  it('splits one scenario\'s disbursement by source and overlays several scenarios\' totals by month', () => {
    const a = { sourceDisbursement: [0, 1, 2].map((mes) => ({ mes, total: 10, acum: 10 * (mes + 1), equity: 4, cri: 5, permuta: 1 })) };
    const b = { sourceDisbursement: [0, 1].map((mes) => ({ mes, total: 20, acum: 20 * (mes + 1), equity: 20, cri: 0, permuta: 0 })) };

    const one = disbursementChart([scenario(0, a)]);
    expect(one.spec?.lines.map((l) => [l.label, l.shape, l.stack ?? l.axis])).toEqual([
      ['Equity', 'bar', 'fonte'],
      ['CRI', 'bar', 'fonte'],
      ['Permuta (espécie)', 'bar', 'fonte'],
      ['Acumulado', 'line', 'right'],
    ]);
    expect(one.notes).toEqual(['acum. R$ 30']);

    const two = disbursementChart([scenario(0, a), scenario(2, b)]);
    expect(two.spec?.lines.map((l) => [l.key, l.color])).toEqual([
      ['__cb__', 'var(--chart-amber)'],
      ['c2', 'var(--chart-magenta)'],
    ]);
    expect(two.spec?.rows).toEqual([
      { mes: 0, __cb__: 10, c2: 20 },
      { mes: 1, __cb__: 10, c2: 20 },
      { mes: 2, __cb__: 10, c2: null },
    ]);
    // A scenario still running does not hide the others.
    expect(disbursementChart([scenario(0, a), scenario(1, null)]).spec?.lines.map((l) => l.key)).toEqual(['__cb__']);
  });

  it.each([
    ['desembolso', disbursementChart],
    ['saldo', balanceChart],
    ['curva-J', jCurveChart],
    ['DSCR', dscrChart],
    ['LTV', ltvChart],
  ] as const)('leaves %s to its message without inputs or answers', (_name, chart) => {
    expect(chart([scenario(0, {})]).spec).toBeNull();
    expect(chart([scenario(0, null), scenario(1, null)]).spec).toBeNull();
  });

  it('draws DSCR only where NOI and service are both positive, with the line at 1', () => {
    const r = { flux: { serie: serie([[0, 50, 1000, null], [100, 0, 1000, null], [120, 100, 900, null], [90, 100, 800, null]]), dscrMin: 0.9 } };
    const chart = dscrChart([scenario(0, r)]);
    expect(chart.spec?.rows.map((row) => row.__cb__)).toEqual([null, null, 1.2, 0.9]);
    expect(chart.spec?.reference).toBe(1);
    expect(chart.notes).toEqual(['mín 0,90x']);
    expect(dscrChart([scenario(0, r), scenario(1, r)]).spec?.lines.map((l) => l.label)).toEqual(['CB · mín 0,90x', 'C1 · mín 0,90x']);
  });

  it('divides the balance by the month\'s asset value, else the going-in value, and heads it entry → exit', () => {
    const r = {
      eqc: { ltv: 60, valorAtivo: 1000 },
      flux: { serie: serie([[0, 0, 600, null], [0, 0, 600, 1200], [0, 0, 0, 1200]]), saldoSaida: 450 },
    };
    const chart = ltvChart([scenario(0, r)]);
    expect(chart.spec?.rows.map((row) => row.__cb__)).toEqual([60, 50, null]);
    expect(chart.notes).toEqual(['60,00% → 45,00%']);
  });

  it('draws each holder\'s J-curve for one scenario with several holders, the sponsor\'s otherwise', () => {
    const participants = [
      { key: 's', nome: 'Orv Capital', papel: 'sponsor', isCash: true, capital: 1 },
      { key: 'emp:t', nome: 'Trevisan', papel: 'permutante', isCash: false, capital: 1 },
    ];
    const acum = [-100, -100, 80];
    const several = { cap: { participants }, equityReturns: { acum, acumByKey: { s: [-60, -60, 50], 'emp:t': [-40, -40, 30] }, tirSponsor: 12, tirEquity: 11 } };
    expect(jCurveChart([scenario(0, several)]).spec?.lines.map((l) => l.label)).toEqual(['Orv Capital', 'Trevisan']);

    const single = { equityReturns: { acum, acumByKey: { lp: acum }, tirEquity: 11.5 } };
    const one = jCurveChart([scenario(0, single)]);
    expect(one.spec?.lines.map((l) => l.label)).toEqual(['Sponsor']);
    expect(one.notes).toEqual(['TIR cenário 11,50%', 'resultado R$ 80']);

    expect(jCurveChart([scenario(0, several), scenario(1, single)]).spec?.lines.map((l) => l.label)).toEqual([
      'CB · TIR sponsor 12,00%',
      'C1 · TIR sponsor —',
    ]);
  });
});

describe('visible scenarios', () => {
  const list = [{ id: '__cb__' }, { id: 'c1' }, { id: 'c2' }];
  const ids = (hidden: ReadonlySet<string>) => visibleScenarios(list, hidden).map((s) => s.id);

  it('hides down to one scenario, whose toggle then stays on', () => {
    let hidden: ReadonlySet<string> = new Set();
    hidden = toggleHidden(list, hidden, 'c1');
    hidden = toggleHidden(list, hidden, '__cb__');
    expect(ids(hidden)).toEqual(['c2']);
    expect(list.map((s) => isLockedVisible(list, hidden, s.id))).toEqual([false, false, true]);
    expect(ids(toggleHidden(list, hidden, 'c2'))).toEqual(['c2']);
    expect(ids(toggleHidden(list, hidden, 'c1'))).toEqual(['c1', 'c2']);
  });

  it('shows everything when the hidden ids would leave none (the last visible one was removed)', () => {
    const hidden = new Set(['__cb__', 'c1', 'gone']);
    const after = [{ id: '__cb__' }, { id: 'c1' }];
    expect(visibleScenarios(after, hidden).map((s) => s.id)).toEqual(['__cb__', 'c1']);
    // Hiding C1 from there leaves CB alone, not nothing.
    expect(visibleScenarios(after, toggleHidden(after, hidden, 'c1')).map((s) => s.id)).toEqual(['__cb__']);
  });
});
