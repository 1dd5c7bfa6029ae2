// The five charts of the results pane as data: one series per visible scenario in its colour,
// or, for a single scenario, the finer split the chart offers. Values come from the engine's
// answers; the only ratios are the coverage and LTV the charts are about.
import { formatValue, moneyDot } from '../../../common/format';
import { round2 } from '../../../common/round';
import type { ScenarioSlot } from '../../editors/inputPanel';
import type { ScenarioResult } from '../../engine/types';
import { participantColor, scenarioColor, SOURCE_COLORS } from '../charts/colors';
import type { ChartLine, ChartRow, ChartSpec } from '../charts/types';

export type PaneScenario = Pick<ScenarioSlot, 'id' | 'nome' | 'cor' | 'result'>;

export interface PaneChart {
  /** null: the chart shows its message for missing inputs. */
  spec: ChartSpec | null;
  /** Texts beside the title ("acum. R$ 12.50M", "mín 1,35x"). */
  notes: string[];
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const pctText = (v: number | null | undefined) => (finite(v) ? `${formatValue(v)}%` : '—');
const multText = (v: number | null | undefined) => (finite(v) ? `${formatValue(v)}x` : '—');

type Answered = PaneScenario & { result: ScenarioResult };
const answered = (list: PaneScenario[]): Answered[] => list.filter((s): s is Answered => s.result !== null);

/** Rows by month from per-key values; months missing in a series stay null there. */
function mergeByMonth(series: { key: string; points: { mes: number; value: number | null }[] }[]): ChartRow[] {
  const byMonth = new Map<number, ChartRow>();
  for (const { key, points } of series) {
    for (const { mes, value } of points) {
      let row = byMonth.get(mes);
      if (!row) {
        row = { mes };
        for (const s of series) row[s.key] = null;
        byMonth.set(mes, row);
      }
      row[key] = value;
    }
  }
  return [...byMonth.values()].sort((a, b) => a.mes - b.mes);
}

const hasPoint = (rows: ChartRow[], keys: string[]) => rows.some((r) => keys.some((k) => finite(r[k])));

/** "Desembolso da tese / mês": by source for one scenario, totals per scenario otherwise. */
export function disbursementChart(list: PaneScenario[]): PaneChart {
  const shown = answered(list).filter((s) => s.result.sourceDisbursement.length > 0);
  if (shown.length === 0) return { spec: null, notes: [] };
  if (list.length === 1) {
    const rows = shown[0]!.result.sourceDisbursement;
    const lines: ChartLine[] = [
      { key: 'equity', label: 'Equity', color: SOURCE_COLORS.equity, shape: 'bar', stack: 'fonte' },
      { key: 'cri', label: 'CRI', color: SOURCE_COLORS.cri, shape: 'bar', stack: 'fonte' },
      { key: 'permuta', label: 'Permuta (espécie)', color: SOURCE_COLORS.permuta, shape: 'bar', stack: 'fonte' },
      { key: 'acum', label: 'Acumulado', color: SOURCE_COLORS.acum, shape: 'line', axis: 'right' },
    ];
    return {
      spec: { rows: rows.map((r) => ({ mes: r.mes, equity: r.equity, cri: r.cri, permuta: r.permuta, acum: r.acum })), lines, kind: 'money', rightKind: 'money' },
      notes: [`acum. ${moneyDot(rows[rows.length - 1]?.acum)}`],
    };
  }
  const rows = mergeByMonth(shown.map((s) => ({ key: s.id, points: s.result.sourceDisbursement.map((r) => ({ mes: r.mes, value: r.total })) })));
  return { spec: { rows, lines: shown.map((s) => ({ key: s.id, label: s.nome, color: scenarioColor(s.cor), shape: 'line' })), kind: 'money' }, notes: [] };
}

/** "Saldo devedor do CRI / mês": the balance over the CRI's whole life. */
export function balanceChart(list: PaneScenario[]): PaneChart {
  const shown = answered(list).filter((s) => s.result.criLifeSerie.some((r) => r.saldo > 0));
  if (shown.length === 0) return { spec: null, notes: [] };
  const rows = mergeByMonth(shown.map((s) => ({ key: s.id, points: s.result.criLifeSerie.map((r) => ({ mes: r.mes, value: r.saldo })) })));
  const shape = list.length === 1 ? 'area' : 'line';
  return { spec: { rows, lines: shown.map((s) => ({ key: s.id, label: s.nome, color: scenarioColor(s.cor), shape })), kind: 'money' }, notes: [] };
}

const curvePoints = (acum: number[]) => acum.map((value, mes) => ({ mes, value }));

/** "Curva-J do equity / mês": the sponsor's accumulated cash, or each holder's for one scenario. */
export function jCurveChart(list: PaneScenario[]): PaneChart {
  const shown = answered(list).filter((s) => s.result.equityReturns.acum.length > 0);
  if (shown.length === 0) return { spec: null, notes: [] };
  if (list.length === 1) {
    const { result: r, cor, id } = shown[0]!;
    const holders = r.cap.participants.filter((p) => (r.equityReturns.acumByKey[p.key]?.length ?? 0) > 0);
    if (holders.length >= 2) {
      const rows = mergeByMonth(holders.map((p) => ({ key: p.key, points: curvePoints(r.equityReturns.acumByKey[p.key] ?? []) })));
      const lines: ChartLine[] = holders.map((p, i) => ({ key: p.key, label: p.nome, color: participantColor(i), shape: 'line' }));
      return { spec: { rows, lines, kind: 'money' }, notes: [] };
    }
    const acum = r.equityReturns.acum;
    return {
      spec: { rows: mergeByMonth([{ key: id, points: curvePoints(acum) }]), lines: [{ key: id, label: 'Sponsor', color: scenarioColor(cor), shape: 'area' }], kind: 'money' },
      notes: [`TIR cenário ${pctText(r.equityReturns.tirEquity)}`, `resultado ${moneyDot(acum[acum.length - 1])}`],
    };
  }
  const rows = mergeByMonth(shown.map((s) => ({ key: s.id, points: curvePoints(s.result.equityReturns.acum) })));
  const lines: ChartLine[] = shown.map((s) => ({
    key: s.id,
    label: `${s.nome} · TIR sponsor ${pctText(s.result.equityReturns.tirSponsor)}`,
    color: scenarioColor(s.cor),
    shape: 'line',
  }));
  return { spec: { rows, lines, kind: 'money' }, notes: [] };
}

/** "DSCR (cobertura) / mês": NOI ÷ service of the equity series, where both are positive. */
export function dscrChart(list: PaneScenario[]): PaneChart {
  const series = answered(list).map((s) => ({
    key: s.id,
    points: s.result.flux.serie.map((r) => ({ mes: r.mes, value: r.noi > 0 && r.ds > 0 ? round2(r.noi / r.ds) : null })),
  }));
  const rows = mergeByMonth(series);
  const shown = answered(list).filter((s) => hasPoint(rows, [s.id]));
  if (shown.length === 0) return { spec: null, notes: [] };
  const lines: ChartLine[] = shown.map((s) => ({
    key: s.id,
    label: list.length === 1 ? 'DSCR' : `${s.nome} · mín ${multText(s.result.flux.dscrMin)}`,
    color: scenarioColor(s.cor),
    shape: 'line',
  }));
  const notes = list.length === 1 ? [`mín ${multText(shown[0]!.result.flux.dscrMin)}`] : [];
  return { spec: { rows, lines, kind: 'mult', reference: 1 }, notes };
}

/** The LTV at the exit against the going-in value: round2(saldoSaida ÷ valorAtivo × 100). */
const ltvExit = (r: ScenarioResult): number | null =>
  finite(r.flux.saldoSaida) && finite(r.eqc.valorAtivo) && r.eqc.valorAtivo > 0 ? round2((r.flux.saldoSaida / r.eqc.valorAtivo) * 100) : null;

/** "LTV (saldo ÷ valor) / mês": the balance over the month's asset value (else the going-in value). */
export function ltvChart(list: PaneScenario[]): PaneChart {
  const series = answered(list).map((s) => ({
    key: s.id,
    points: s.result.flux.serie.map((r) => {
      const value = finite(r.valorAtivo) && r.valorAtivo > 0 ? r.valorAtivo : s.result.eqc.valorAtivo;
      return { mes: r.mes, value: finite(value) && value > 0 && r.saldo > 0 ? round2((r.saldo / value) * 100) : null };
    }),
  }));
  const rows = mergeByMonth(series);
  const shown = answered(list).filter((s) => hasPoint(rows, [s.id]));
  if (shown.length === 0) return { spec: null, notes: [] };
  const header = (r: ScenarioResult) => `${pctText(r.eqc.ltv)} → ${pctText(ltvExit(r))}`;
  const lines: ChartLine[] = shown.map((s) => ({
    key: s.id,
    label: list.length === 1 ? 'LTV' : `${s.nome} · ${header(s.result)}`,
    color: scenarioColor(s.cor),
    shape: 'line',
  }));
  return { spec: { rows, lines, kind: 'pct' }, notes: list.length === 1 ? [header(shown[0]!.result)] : [] };
}
