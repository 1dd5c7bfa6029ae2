// The "Resultado" tab's figures, read from one scenario's engine answer as they are: only the
// shares of the capital-structure bar are computed here.
import { formatValue, moneyDot } from '../../../common/format';
import type { JsonObject, ScenarioResult } from '../../engine/types';

export interface Figure {
  key: string;
  label: string;
  text: string;
}

export interface SourcePart {
  key: 'cri' | 'equity' | 'permuta';
  label: string;
  value: number;
  /** Share of the bar, 0–100. */
  share: number;
}

export interface Holder {
  key: string;
  nome: string;
  permuta: boolean;
  capital: string;
  ownership: string;
  tir: string;
  moic: string;
}

export interface ResultadoView {
  cards: Figure[];
  sources: SourcePart[];
  holders: Holder[];
  projeto: Figure[];
  divida: Figure[];
  saida: Figure[];
}

export const NO_SOURCES = 'Defina custos e fontes (obra · CRI · equity) para montar a estrutura de capital.';
export const NO_HOLDERS = 'Defina o cap table (aba Equity) para ver o retorno por participante.';

const pct = (v: number | null | undefined) => (typeof v === 'number' && Number.isFinite(v) ? `${formatValue(v)}%` : '—');
const mult = (v: number | null | undefined) => (typeof v === 'number' && Number.isFinite(v) ? `${formatValue(v)}x` : '—');
const int = (v: number | null | undefined) => (typeof v === 'number' && Number.isFinite(v) ? String(Math.round(v)) : '—');

const FORMAS: Record<string, string> = { venda: 'Venda', refi: 'Refi', fii: 'FII' };

/** Land, soft-cost and construction swaps: what the swap partners put in (a retrofit's
 *  acquisition is not a swap, even though it is outside the cash CAPEX). */
export function swapTotal(r: ScenarioResult): number {
  return r.cc.permutaTerreno + r.cc.permutaSoft + r.cc.permutaObra;
}

/** The bar "Estrutura de capital (fontes)": positive parts only; empty when none is. */
export function capitalSources(r: ScenarioResult): SourcePart[] {
  const parts = [
    { key: 'cri' as const, label: 'CRI líquido', value: r.eqc.criLiquido },
    { key: 'equity' as const, label: 'Equity (cash)', value: r.eqc.equityNec },
    { key: 'permuta' as const, label: 'Permuta', value: swapTotal(r) },
  ].filter((p) => Number.isFinite(p.value) && p.value > 0);
  const total = parts.reduce((sum, p) => sum + p.value, 0);
  return parts.map((p) => ({ ...p, share: (p.value / total) * 100 }));
}

/** The holders with their returns; the cap table with empty returns while the waterfall is not valid. */
function holdersOf(r: ScenarioResult): Holder[] {
  if (r.wf.ok && r.wf.participants.length > 0) {
    return r.wf.participants.map((p) => ({
      key: p.key,
      nome: p.nome,
      permuta: p.papel === 'permutante',
      capital: moneyDot(p.capital),
      ownership: pct(p.ownershipPct),
      tir: pct(p.tir),
      moic: mult(p.moic),
    }));
  }
  return r.cap.participants.map((p) => ({
    key: p.key,
    nome: p.nome,
    permuta: p.papel === 'permutante',
    capital: moneyDot(p.capital),
    ownership: pct(p.ownershipPct),
    tir: '—',
    moic: '—',
  }));
}

export function resultadoView(r: ScenarioResult, data: JsonObject): ResultadoView {
  const { cc, eqc, cri, flux, equityReturns: er } = r;
  const equity = data.equity && typeof data.equity === 'object' ? (data.equity as JsonObject) : {};
  const forma = typeof equity.take_out_forma === 'string' ? equity.take_out_forma : 'venda';
  return {
    cards: [
      { key: 'tirEquity', label: 'TIR equity (a.a.)', text: pct(er.tirEquity) },
      { key: 'tirSponsor', label: 'TIR sponsor · cash', text: pct(er.tirSponsor) },
      { key: 'moicEquity', label: 'MOIC equity', text: mult(er.moicEquity) },
      { key: 'moicSponsor', label: 'MOIC sponsor', text: mult(er.moicSponsor) },
      { key: 'capexTotal', label: 'CAPEX total', text: moneyDot(cc.capexTotal) },
      { key: 'equityTotal', label: 'Equity total', text: moneyDot(r.cap.totalEquity) },
      { key: 'caixa', label: 'Caixa (sponsor)', text: moneyDot(eqc.equityNec) },
      { key: 'exitCap', label: 'Exit cap', text: pct(eqc.exitCap) },
    ],
    sources: capitalSources(r),
    holders: holdersOf(r),
    projeto: [
      { key: 'capexTotal', label: 'CAPEX total', text: moneyDot(cc.capexTotal) },
      ...(cc.acquisicaoRetrofit > 0 ? [{ key: 'aquisicao', label: '↳ Aquisição (retrofit)', text: moneyDot(cc.acquisicaoRetrofit) }] : []),
      { key: 'capexCash', label: 'CAPEX em cash', text: moneyDot(cc.capexCash) },
      { key: 'yoc', label: 'YoC (regime)', text: pct(eqc.yoc) },
      { key: 'devSpread', label: 'Dev spread', text: pct(eqc.devSpread) },
      { key: 'devMargin', label: 'Margem de dev (R$)', text: moneyDot(eqc.devMargin) },
    ],
    divida: [
      { key: 'volume', label: 'Volume', text: moneyDot(cri.volume) },
      { key: 'fee', label: 'Fee estruturação', text: moneyDot(cri.feeValor) },
      ...(eqc.reservaJuros > 0 ? [{ key: 'reserva', label: 'Reserva de serviço', text: moneyDot(eqc.reservaJuros) }] : []),
      { key: 'criLiquido', label: 'CRI líquido', text: moneyDot(eqc.criLiquido) },
      { key: 'taxa', label: 'Taxa nominal (a.a.)', text: pct(cri.nominalAnnual) },
      { key: 'ltc', label: 'LTC', text: pct(eqc.ltc) },
      { key: 'ltv', label: 'LTV', text: pct(eqc.ltv) },
      { key: 'dscrMin', label: 'DSCR mín.', text: mult(flux.dscrMin) },
    ],
    saida: [
      { key: 'exitCap', label: 'Exit cap', text: pct(eqc.exitCap) },
      { key: 'mes', label: 'Mês de saída', text: int(eqc.takeOutE) },
      { key: 'forma', label: 'Forma', text: FORMAS[forma] ?? 'Venda' },
      { key: 'valorSaida', label: 'Valor de saída', text: moneyDot(flux.valorSaida) },
    ],
  };
}
