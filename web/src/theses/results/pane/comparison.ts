// The comparison table of the results pane: one column per visible scenario, every figure read
// from the engine's answer; the only arithmetic is the capital-structure shares the table names.
import { formatValue, MISSING, moneyDot } from '../../../common/format';
import type { ScenarioResult } from '../../engine/types';
import { deltaAgainstBase, type Delta } from '../../editors/kit/delta';

export type FigureKind = 'money' | 'pct' | 'mult';

export interface ComparisonCell {
  text: string;
  /** Against CB's figure; never on CB's own column. */
  delta: Delta | null;
}

export interface ComparisonRow {
  key: string;
  label: string;
  cells: ComparisonCell[];
}

export interface ComparisonSection {
  title: string;
  rows: ComparisonRow[];
}

export interface ComparisonColumn {
  /** "__cb__" for the base scenario. */
  id: string;
  result: ScenarioResult | null;
}

const finite = (v: number | null | undefined): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function figureText(value: number | null | undefined, kind: FigureKind): string {
  const v = finite(value);
  if (v === null) return MISSING;
  if (kind === 'money') return moneyDot(v);
  return `${formatValue(v)}${kind === 'pct' ? '%' : 'x'}`;
}

/** share × 100 of the CAPEX; null without a CAPEX. */
const ofCapex = (part: number | null, r: ScenarioResult): number | null => {
  const capex = finite(r.cc.capexTotal);
  return part === null || capex === null || capex <= 0 ? null : (part / capex) * 100;
};

/** Capital the land and cost swaps put in: (CAPEX − cash CAPEX), which in a retrofit also
 *  holds the existing building's acquisition. */
const swappedShare = (r: ScenarioResult): number | null => {
  const swapped = finite(r.cc.capexTotal) !== null && finite(r.cc.capexCash) !== null ? r.cc.capexTotal - r.cc.capexCash : null;
  return swapped !== null && swapped > 0 ? ofCapex(swapped, r) : null;
};

interface Figure {
  key: string;
  label: string;
  kind: FigureKind;
  read: (r: ScenarioResult) => number | null | undefined;
}

const RETORNO: Figure[] = [
  { key: 'tirEquity', label: 'TIR equity (a.a.)', kind: 'pct', read: (r) => r.equityReturns.tirEquity },
  { key: 'tirSponsor', label: 'TIR sponsor · cash (a.a.)', kind: 'pct', read: (r) => r.equityReturns.tirSponsor },
  { key: 'tirSponsorM0', label: 'TIR sponsor m0 · cash (a.a.)', kind: 'pct', read: (r) => r.equityReturns.tirSponsorM0 },
  { key: 'moicEquity', label: 'MOIC equity', kind: 'mult', read: (r) => r.equityReturns.moicEquity },
  { key: 'moicSponsor', label: 'MOIC sponsor · cash', kind: 'mult', read: (r) => r.equityReturns.moicSponsor },
  { key: 'dy', label: 'DY médio (a.a.)', kind: 'pct', read: (r) => r.flux.dy },
];

const PROJETO: Figure[] = [
  { key: 'capexTotal', label: 'CAPEX total', kind: 'money', read: (r) => r.cc.capexTotal },
  { key: 'capexCash', label: 'CAPEX em cash', kind: 'money', read: (r) => r.cc.capexCash },
  { key: 'equityNec', label: 'Equity necessário', kind: 'money', read: (r) => r.eqc.equityNec },
  { key: 'yoc', label: 'YoC', kind: 'pct', read: (r) => r.eqc.yoc },
  { key: 'devSpread', label: 'Dev spread', kind: 'pct', read: (r) => r.eqc.devSpread },
];

const DIVIDA: Figure[] = [
  { key: 'volume', label: 'Volume', kind: 'money', read: (r) => r.cri.volume },
  { key: 'fee', label: 'Fee estruturação', kind: 'money', read: (r) => r.eqc.criUso.fee },
  { key: 'reservaJuros', label: 'Reserva de serviço', kind: 'money', read: (r) => r.eqc.reservaJuros },
  { key: 'criLiquido', label: 'CRI líquido', kind: 'money', read: (r) => r.eqc.criLiquido },
  { key: 'taxa', label: 'Taxa nominal (a.a.)', kind: 'pct', read: (r) => r.cri.nominalAnnual },
  { key: 'ltc', label: 'LTC', kind: 'pct', read: (r) => r.eqc.ltc },
  { key: 'ltv', label: 'LTV', kind: 'pct', read: (r) => r.eqc.ltv },
  { key: 'dscrMin', label: 'DSCR mín.', kind: 'mult', read: (r) => r.flux.dscrMin },
];

const SAIDA: Figure[] = [
  { key: 'exitCap', label: 'Exit cap', kind: 'pct', read: (r) => r.eqc.exitCap },
  { key: 'valorSaida', label: 'Valor de saída', kind: 'money', read: (r) => r.flux.valorSaida },
  { key: 'correcao', label: 'Correção permuta', kind: 'money', read: (r) => r.corr.totalCorrecao },
];

const CUSTOS: Figure[] = [
  { key: 'terreno', label: 'Terreno', kind: 'money', read: (r) => r.cc.terrenoValor },
  { key: 'itbi', label: 'ITBI', kind: 'money', read: (r) => r.cc.itbi },
  { key: 'obra', label: 'Obra', kind: 'money', read: (r) => r.cc.custoObra },
  { key: 'soft', label: 'Soft costs', kind: 'money', read: (r) => r.cc.softTotal },
  { key: 'capex', label: 'Total (CAPEX)', kind: 'money', read: (r) => r.cc.capexTotal },
  { key: 'equityPct', label: 'Equity %', kind: 'pct', read: (r) => ofCapex(finite(r.eqc.equityNec), r) },
  { key: 'criLiqPct', label: 'CRI líq. %', kind: 'pct', read: (r) => ofCapex(finite(r.eqc.criLiquido), r) },
  { key: 'criBrutoPct', label: 'CRI bruto %', kind: 'pct', read: (r) => r.eqc.ltc },
  { key: 'permutaPct', label: 'Permuta %', kind: 'pct', read: swappedShare },
];

function row(key: string, label: string, kind: FigureKind, values: (number | null)[], base: number | null, isBase: boolean[]): ComparisonRow {
  return {
    key,
    label,
    cells: values.map((v, i) => ({ text: figureText(v, kind), delta: isBase[i] ? null : deltaAgainstBase(v, base) })),
  };
}

interface Holder {
  key: string;
  nome: string;
}

/** Holders of the visible scenarios by key, in order of first appearance. */
function holdersOf(results: ScenarioResult[]): Holder[] {
  const seen = new Map<string, Holder>();
  for (const r of results) for (const p of r.cap.participants) if (!seen.has(p.key)) seen.set(p.key, { key: p.key, nome: p.nome });
  return [...seen.values()];
}

/** The participants' section is worth showing only when the equity is split or promoted. */
export function showsParticipants(results: ScenarioResult[]): boolean {
  return results.some(
    (r) => r.cap.participants.length >= 2 || (finite(r.wf.promotePct) ?? 0) > 0 || r.cap.participants.some((p) => p.papel === 'permutante'),
  );
}

/** A holder's return as the headline returns read it (the statement), else the waterfall's. */
function holderFigure(r: ScenarioResult, key: string, which: 'tir' | 'moic'): number | null {
  const fromStatement = r.equityReturns.byKey[key];
  if (fromStatement) return finite(fromStatement[which]);
  return finite(r.wf.participants.find((p) => p.key === key)?.[which]);
}

/**
 * The table's sections for the visible scenarios (`columns`), with the delta of each non-CB
 * column against `base` (CB's answer, visible or not).
 */
export function comparisonSections(columns: ComparisonColumn[], base: ScenarioResult | null): ComparisonSection[] {
  const isBase = columns.map((c) => c.id === '__cb__');
  const figures = (list: Figure[]): ComparisonRow[] =>
    list.map((f) =>
      row(
        f.key,
        f.label,
        f.kind,
        columns.map((c) => (c.result ? finite(f.read(c.result)) : null)),
        base ? finite(f.read(base)) : null,
        isBase,
      ),
    );

  const sections: ComparisonSection[] = [{ title: 'Retorno do equity', rows: figures(RETORNO) }];
  const answered = columns.flatMap((c) => (c.result ? [c.result] : []));
  if (showsParticipants(answered)) {
    const rows: ComparisonRow[] = [];
    for (const h of holdersOf(answered)) {
      for (const [which, label, kind] of [
        ['tir', 'TIR', 'pct'],
        ['moic', 'MOIC', 'mult'],
      ] as const) {
        rows.push(
          row(
            `${which}:${h.key}`,
            `${label} · ${h.nome}`,
            kind,
            columns.map((c) => (c.result ? holderFigure(c.result, h.key, which) : null)),
            base ? holderFigure(base, h.key, which) : null,
            isBase,
          ),
        );
      }
    }
    rows.push(...figures([{ key: 'promote', label: 'Promote ao sponsor', kind: 'pct', read: (r) => r.wf.promotePct }]));
    sections.push({ title: 'Waterfall · participantes', rows });
  }
  sections.push(
    { title: 'Projeto', rows: figures(PROJETO) },
    { title: 'Dívida (CRI)', rows: figures(DIVIDA) },
    { title: 'Saída', rows: figures(SAIDA) },
    { title: 'Custos · estrutura de capital', rows: figures(CUSTOS) },
  );
  return sections;
}
