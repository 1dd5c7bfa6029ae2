// The two JSON documents (a thesis, a portfolio): inputs, the engine's complete answers and
// the curated analysis, with a legend so a reader (or a model) knows the units.
import { dossierSanitize } from '../properties/exportJson';
import type {
  AnalysisExportResult,
  ExportReserves,
  JsonObject,
  MacroSnapshot,
  PortfolioResult,
  ScenarioResult,
  SingleCriSchedule,
  TeseData,
} from '../theses/engine/types';

export const THESIS_LEGEND = {
  moeda: 'BRL (R$)',
  percentuais: 'tir/yoc/ltv/dy/dev spread/cap em %; DSCR e MOIC em x (múltiplo)',
  tempo:
    'meses (mes/prazo/carencia). cri.duration = AMORTIZAÇÃO/SAC (prazo do contrato de locação, atrelado ao recebível, contado da renda começar); cri.durationTotal = carência (obra, só juros) + amortização. WAL em anos',
  cri_reservas:
    'analise.cri.reservas: DSRA (N meses de juros) e PMTs (N parcelas SAC) são GARANTIA PARADA — NÃO pagam o serviço; quem paga o juros/parcela (o carrego) é o EQUITY (sobe o equity necessário). A reserva parada rende indexada (índice por bucket) e volta (principal+rendimento) na venda: a parte CRI fica DENTRO do volume e quita o CRI, a sobra+rendimento vão pro equity. Descasamento = o equity cobrindo o buraco pós-obra (já no carrego). Origem (cri/equity/hibrido %) = quem FINANCIA a reserva parada. total/pelo_cri/pelo_equity = a reserva parada e seu split',
  area: 'm² (ABL)',
  series: 'chartData[]/serie[]/fluxo[] são mês a mês (mes=0 = início)',
  estrutura:
    'tese.cenarios[] = todos os cenários (CB + variações); cada um tem input (premissas), resultados (motor, completo) e analise (curado p/ relatório)',
  reajuste_aluguel: 'reajusta 1×/ano (degrau no aniversário do contrato), NÃO mês a mês',
  valor_saida:
    'valor da venda = NOI FORWARD 12 meses (aluguel do 12º mês após início da receita, já com o 1º reajuste) ÷ cap de saída. Vende antes da receita → ancora no 1º ano de aluguel',
  yoc_dev:
    'YoC e valor going-in usam o NOI de REGIME (run-rate, pós-1º reajuste), sempre pós-entrega; dev_margin = valor going-in − CAPEX (valor criado pela obra, sem inflar com indexação futura)',
  retorno_equity:
    'tir_aa_agregada = equity TOTAL (cash + permuta); tir_aa_sponsor_cash = cash-on-cash só do caixa do sponsor (resíduo após a permuta travada levar o capital+índice dela)',
  analise_cri:
    'analise.cri = COMO SE NÃO VENDESSE (vida inteira do CRI): break_even (mês em que NOI mensal ≥ serviço mensal), cap_por_ano (NOI realizado do ano ÷ CAPEX), dscr/WAL pela vida toda',
  analise_equity:
    'bridge/heatmap/tornado = cálculos dos popups, já prontos. bridge: Dev spread (valor going-in − custo) vs Crescimento do NOI (saída forward − going-in)',
  macro: 'snapshot dos índices usado no cálculo (indexação)',
} as const;

export const PORTFOLIO_LEGEND = {
  moeda: 'BRL (R$)',
  offset: 'cada tese começa no mês = offset (m=0 da tese → offset no portfólio); séries deslocadas e somadas',
  cri_modo: 'portfolio = soma os CRIs individuais de cada tese · unico = 1 CRI pro projeto todo',
  saida_modo:
    'alinhado = 1 take-out (vende tudo junto, SAC) · guarda_chuva = cada tese vende no SEU take-out e quita a fatia por CAPEX (juros-only + liberações)',
  prazo_cri: 'amortizacao_meses = prazo do contrato (atrelado ao recebível); prazo_total = carência (obra) + amortização',
  reservas:
    'cri_unico.estrutura.reservas: DSRA (N meses de juros) e PMTs (N parcelas SAC) são GARANTIA PARADA — NÃO pagam o serviço; quem paga o juros/parcela (o carrego) é o EQUITY. A reserva parada rende indexada e volta (principal+rendimento) na venda: a parte CRI fica DENTRO do volume e quita o CRI, a sobra+rendimento vão pro equity. Descasamento = o equity cobrindo o buraco pós-obra (já no carrego). Origem (cri/equity/hibrido) = quem FINANCIA a reserva parada. total/pelo_cri/pelo_equity = a reserva parada e seu split',
  percentuais: 'tir/ltv/ltc em %; DSCR e MOIC em x (múltiplo)',
} as const;

const UMBRELLA_TEXT =
  'FUNDO ÚNICO (equity no m0, caixa parado rende) + cada tese vende no seu take-out e quita a fatia por CAPEX; juros-only sobre o saldo; o NOI da tese vendida sai do serviço';

const obj = (v: unknown): JsonObject => (v && typeof v === 'object' && !Array.isArray(v) ? (v as JsonObject) : {});
const numOrNull = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const nonZero = (v: number | null | undefined): number | null => (typeof v === 'number' && v !== 0 ? v : null);

export interface ExportedScenario {
  nome: string;
  data: TeseData;
  result: ScenarioResult;
  analise: AnalysisExportResult['analise'];
}

export interface ThesisDocumentInput {
  /** The property record (`{detalhamento, …}`) and its display name. */
  property: JsonObject;
  imovel: string;
  thesis: { name?: unknown; notas?: unknown };
  macro: MacroSnapshot | null;
  scenarios: ExportedScenario[];
  now?: Date;
}

export function thesisDocument({ property, imovel, thesis, macro, scenarios, now = new Date() }: ThesisDocumentInput) {
  return {
    tipo: 'tese',
    gerado_em: now.toISOString(),
    _legenda: THESIS_LEGEND,
    macro: macro ?? null,
    imovel: { nome: imovel, detalhamento: dossierSanitize(property.detalhamento) },
    tese: {
      nome: typeof thesis.name === 'string' ? thesis.name : null,
      notas: thesis.notas ?? null,
      cenarios: scenarios.map(({ nome, data, result, analise }) => {
        const { cn: _cn, ...resultados } = result;
        void _cn;
        // The engine writes keys alphabetically; the reader gets the analysis in reading order.
        const { equity, cri, demonstrativo, funding } = analise;
        return {
          cenario: nome,
          tipo: typeof data.tipo === 'string' ? data.tipo : null,
          input: data,
          resultados,
          analise: { equity, cri, demonstrativo, funding },
        };
      }),
    },
  };
}

/** One resolved portfolio item with its own scenario result. */
export interface PortfolioItemExport {
  nome: string;
  offset: number;
  data: TeseData;
  result: ScenarioResult;
}

export interface PortfolioDocumentInput {
  portfolio: JsonObject & { nome?: unknown; criModo?: unknown; exitModo?: unknown; criUnico?: unknown };
  answer: PortfolioResult;
  items: PortfolioItemExport[];
  macro: MacroSnapshot | null;
  now?: Date;
}

function singleCriReserves(s: SingleCriSchedule, config: JsonObject): ExportReserves {
  const origin = (v: unknown) => (v === 'equity' || v === 'hibrido' ? v : 'cri');
  return {
    dsra_juros: { meses: numOrNull(config.dsra_juros_meses), valor: nonZero(s.reservaDsra), origem: origin(config.dsra_juros_origem) },
    pmts_extras: { n: numOrNull(config.pmts_extras_n), valor: nonZero(s.reservaPmts), origem: origin(config.pmts_extras_origem) },
    descasamento: {
      ativo: config.carrego_desc === true,
      valor: nonZero(s.reservaDesc),
      origem: origin(config.carrego_desc_origem),
      equity_na_necessidade: nonZero(s.reservaDescEquity),
    },
    total: nonZero(s.reservaParada),
    pelo_cri: nonZero(s.reservaParadaCri),
    pelo_equity: nonZero(s.reservaParadaEquity),
    equity_pre_fundado: nonZero(s.reservaEquityPre),
    equity_na_necessidade: nonZero(s.reservaEquity),
    capitalizar_juros: config.capitalizar_juros === true,
  };
}

function singleCriBlock(portfolio: PortfolioDocumentInput['portfolio'], answer: PortfolioResult) {
  const single = answer.singleCri;
  if (portfolio.criModo !== 'unico' || !single) return null;
  const config = obj(portfolio.criUnico);
  const s = single.schedule;
  const amort = numOrNull(config.duration_meses);
  const grace = numOrNull(config.carencia_meses) ?? s.carencia ?? 0;
  const tir = (own: number | null) => single.returns.tirEquity ?? own;
  const moic = (own: number | null) => single.returns.moicEquity ?? own;
  let saida: JsonObject | null = null;
  if (single.umbrella) {
    const u = single.umbrella;
    saida = {
      modo: 'guarda_chuva',
      explicacao: UMBRELLA_TEXT,
      equity_nec: u.equityNec,
      tir_aa: tir(u.tir),
      moic: moic(u.moic),
      dscr_min: u.dscrMin,
      rendimento_caixa_parado: u.parkYieldTot,
      liberacoes: u.releases,
      waterfall_por_empresa: single.waterfall,
    };
  } else if (single.aligned) {
    const a = single.aligned;
    saida = {
      modo: 'alinhado',
      take_out_mes: a.exitMes,
      equity_nec: a.equityNec,
      cri_liquido: s.criLiquido,
      tir_aa: tir(a.tir),
      moic: moic(a.moic),
      ltc: s.ltc,
      waterfall_por_empresa: single.waterfall,
    };
  }
  return {
    config: portfolio.criUnico ?? null,
    estrutura: {
      volume: s.volume,
      fee: s.fee,
      carencia_meses: grace,
      amortizacao_meses: amort,
      prazo_total_meses: amort === null ? null : grace + amort,
      nominal_aa: s.nominalAnnual,
      ltc: s.ltc,
      ltv: s.ltv,
      dscr_min: s.dscrMin,
      dscr_medio: s.dscrMedio,
      break_even_mes: s.breakEven,
      wal_anos: s.wal,
      reservas: singleCriReserves(s, config),
    },
    saida,
  };
}

export function portfolioDocument({ portfolio, answer, items, macro, now = new Date() }: PortfolioDocumentInput) {
  const c = answer.combined;
  const unico = portfolio.criModo === 'unico';
  return {
    tipo: 'multi-tese',
    gerado_em: now.toISOString(),
    _legenda: PORTFOLIO_LEGEND,
    macro: macro ?? null,
    portfolio: {
      nome: typeof portfolio.nome === 'string' ? portfolio.nome : null,
      cri_modo: unico ? 'unico' : 'portfolio',
      saida_modo: unico ? (portfolio.exitModo === 'guarda_chuva' ? 'guarda_chuva' : 'alinhado') : null,
      n_teses: items.length,
      teses: items.map(({ nome, offset, data, result: r }) => {
        const takeOut = numOrNull(obj(data.equity).take_out_mes);
        return {
          nome,
          offset,
          take_out_mes: takeOut === null ? null : offset + takeOut,
          capex: r.cc.capexTotal,
          equity_nec: r.eqc.equityNec,
          tir_aa: r.equityReturns.tirEquity,
          moic: r.equityReturns.moicEquity,
          dy_aa: r.flux.dy,
          pico_equity: r.flux.ok ? Math.round(r.credit.equityPeak) : null,
          cri_volume: r.cri.volume,
          cri_amortizacao_meses: r.cri.duration,
          cri_prazo_total_meses: r.cri.durationTotal,
          cri_taxa_aa: r.cri.nominalAnnual,
          cri_taxa_pos_aa: r.cri.temPosHabite ? r.cri.nominalAnnualPos : null,
          cri_habite_se_mes: r.cri.temPosHabite ? r.cri.habiteSeMes : null,
          dscr_min: r.criLifeDscrMin,
        };
      }),
    },
    consolidado: {
      capex_total: c.capexTotal,
      capex_cash: c.capexCash,
      permuta_total: c.permutaTotal,
      equity_nec: c.equityNec,
      cri_volume: c.criVolume,
      cri_liquido: c.criLiquido,
      fee_total: c.feeTotal,
      reserva_juros: c.reservaJuros,
      valor_ativo: c.valorAtivo,
      ltc: c.ltc,
      ltv: c.ltv,
      tir_blended: c.tirBlended,
      moic_blended: c.moicBlended,
      tir_sponsor_blended: c.tirSponsorBlended,
      moic_sponsor_blended: c.moicSponsorBlended,
      dscr_min: c.dscrMin,
      dscr_medio: c.dscrMedio,
      funding: {
        cri_only: c.fonteCriOnly,
        proporcional: c.fonteProp,
        equity_only: c.fonteEqOnly,
        cri_fracao_proporcional: unico && answer.singleCri ? answer.singleCri.schedule.propCriFrac : null,
      },
      series_mes_a_mes: { noi: c.noi, servico: c.ds, saldo: c.saldo },
    },
    empresas: c.empresas,
    cri_unico: singleCriBlock(portfolio, answer),
  };
}
