// Requests and answers of the thesis engine (engine/, compiled to WebAssembly). Money in R$,
// rates in percent, months counted from the closing (month 0). null = absent, never NaN.

export type JsonObject = { [key: string]: unknown };

export interface Indexacao {
  indexer: string;
  mode: 'atualizando' | 'travado' | 'manual';
  spread: number | null;
  manual_rate: number | null;
  locked_rate: number | null;
}

/** Stored mode texts, as the engine answers them (it reads a text it does not know as one of these). */
export type FundingSource = 'equity' | 'cri' | 'hibrido' | 'proporcional';
export type SwapRemuneration = 'direta' | 'travada';
export type ReserveOrigin = 'cri' | 'equity' | 'hibrido';
export type ReserveCall = 'diluida' | 'inicio' | 'fim';

/** Current annual macro rates as fractions (0.045 = 4.5 % a.a.). */
export type MacroSnapshot = Partial<Record<'ipca' | 'igpm' | 'igpdi' | 'incc' | 'inpc' | 'cdi' | 'selic' | 'tr', number | null>> &
  JsonObject;

/** The stored scenario assumptions (`TeseData`), read by the engine with every default applied. */
export type TeseData = JsonObject;

/** A property record (`detalhamento.…`): the engine reads its asking price, land area, owner and name. */
export type PropertyRecord = JsonObject;

/** A saved entry of the property base as the platform stores it; its `scenario` (a historical
 *  name kept by stored data) is the property record. */
export interface SavedPropertyEntry {
  id?: string;
  name?: string;
  scenario: PropertyRecord;
  [key: string]: unknown;
}

/** The four property values the engine reads, when no record is at hand. */
export interface PropertySummary {
  askingSalePrice?: number | null;
  landArea?: number | null;
  ownerName?: string | null;
  displayName?: string | null;
}

/** What a request's `property` may be. */
export type PropertyInput = PropertyRecord | SavedPropertyEntry | PropertySummary;

export interface TeseInput {
  id?: string;
  data?: TeseData;
  cenarios?: { id: string; nome: string; data: TeseData }[];
  [key: string]: unknown;
}

export interface CostRow {
  mes: number;
  total: number;
  acum: number;
  terreno: number;
  itbi: number;
  obra: number;
  softs: { id: string; nome: string; valor: number }[];
  permTerreno: number;
}

export interface Permuta {
  nome: string;
  base: number;
  indexacao: Indexacao | null;
  inicioMes: number;
  equity: boolean;
  modo: SwapRemuneration;
  empresaId: string | null;
  empresaNome: string | null;
  srcId: string;
  desembolso?: number[];
}

export interface CostSchedule {
  terrenoValor: number;
  itbi: number;
  custoObra: number;
  softTotal: number;
  criVolume: number;
  capexSoftBase: number;
  capexObras: number;
  acquisicaoRetrofit: number;
  capexTotal: number;
  permutaTerreno: number;
  permutaSoft: number;
  permutaObra: number;
  capexCash: number;
  prazo: number;
  horizon: number;
  chartData: CostRow[];
  criOnlyAt: number[];
  propAt: number[];
  eqOnlyAt: number[];
  fonteCriOnly: number;
  fonteProp: number;
  fonteEqOnly: number;
  fonteItens: { nome: string; fonte: FundingSource; cash: number; criPct: number | null }[];
  fontes: { terreno: FundingSource; itbi: FundingSource; obra: FundingSource; soft: Record<string, FundingSource> };
  fontesCriPct: { terreno: number | null; itbi: number | null; obra: number | null; soft: Record<string, number | null> };
  permutas: Permuta[];
}

export interface RentSummary {
  ablGalpao: number;
  ablPatio: number;
  ablTotal: number;
  aluguelGalpao: number | null;
  aluguelPatio: number | null;
  noiCalc: number;
  noiMensal: number;
  noiAnual: number;
  aluguelAblTotal: number | null;
  aluguelAblGalpao: number | null;
}

export interface PermutaCorrection {
  chartData: { mes: number; mensal: number; acum: number; itens: { nome: string; valor: number }[] }[];
  totalBase: number;
  totalCorrecao: number;
  hasIndexacao: boolean;
}

export interface CriParams {
  volume: number | null;
  indexacao: Indexacao;
  indexacaoPos: Indexacao | null;
  indexerAnnual: number | null;
  nominalAnnual: number | null;
  indexerMensal: number | null;
  nominalMensal: number | null;
  nominalAnnualPos: number | null;
  nominalMensalPos: number | null;
  temPosHabite: boolean;
  habiteSeMes: number;
  feePct: number | null;
  feeValor: number | null;
  duration: number | null;
  durationTotal: number | null;
  carencia: number | null;
  prazoSac: number | null;
  usadoTerreno: boolean;
  usadoItbi: boolean;
  liberacaoModo: 'total_inicio' | 'conforme_custo';
  periodicidade: 'mensal' | 'trimestral' | 'semestral' | 'anual';
  zerarNaVenda: boolean;
  prePagPct: number | null;
  /** Older reserve settings, carried along; no figure reads them. */
  reservaModo: string;
  reservaMeses: number | null;
  reservaDim: string;
  reservaPmtsDist: string;
  reservaHibridoCriPct: number;
  dsraJurosMeses: number | null;
  dsraJurosOrigem: ReserveOrigin;
  dsraJurosCriPct: number | null;
  dsraJurosDist: ReserveCall;
  dsraJurosIndexacao: Indexacao | null;
  dsraIndexMensal: number | null;
  parkingEquityIndexacao: Indexacao | null;
  parkingEquityIndexMensal: number | null;
  pmtsExtrasN: number | null;
  pmtsExtrasOrigem: ReserveOrigin;
  pmtsExtrasCriPct: number | null;
  pmtsExtrasDist: ReserveCall;
  pmtsExtrasIndexacao: Indexacao | null;
  pmtsIndexMensal: number | null;
  carregoDesc: boolean;
  carregoDescOrigem: ReserveOrigin;
  carregoDescCriPct: number | null;
  carregoDescDist: ReserveCall;
  /** Always false. */
  capitalizarJuros: boolean;
  jurosCarenciaTakeOut: boolean;
  criPrincipal: number;
  /** Always false. */
  cashSweep: boolean;
  /** Always null. */
  sweepDscr: null;
}

export interface DebtRow {
  mes: number;
  juros: number;
  amort: number;
  total: number;
  acum: number;
  saldo: number;
  draw: number;
}

export interface DebtSchedule {
  chartData: DebtRow[];
  temCri: boolean;
}

export interface SerieRow {
  mes: number;
  noi: number;
  ds: number;
  saldo: number;
  valorAtivo: number | null;
}

export interface YearNoi {
  ano: number;
  noi: number;
  cap: number | null;
}

export interface UsoRow {
  nome: string;
  fonte?: FundingSource;
  cri: number;
  equity: number;
  total: number;
}

export interface EquityNeeds {
  exitCap: number | null;
  noiAnual: number | null;
  yocNoiMes: number;
  yocNoiMesDefault: number;
  valorAtivo: number | null;
  devMargin: number | null;
  yoc: number | null;
  devSpread: number | null;
  criLiquido: number;
  costsCRI: number;
  equityNec: number;
  equityNecPrefund: number;
  reservaJuros: number;
  reservaCri: number;
  reservaEquity: number;
  reservaEquityPre: number;
  reservaDescEquity: number;
  reservaDsra: number;
  reservaPmts: number;
  reservaDesc: number;
  reservaDescPot: number;
  reservaParada: number;
  reservaParadaCri: number;
  reservaParadaEquity: number;
  carregoTotal: number;
  carregoCarencia: number;
  carregoDesc: number;
  carregoEquity: number;
  jurosDiferido: number;
  obraEnd: number;
  takeOutE: number | null;
  reservaParadaSaida: number;
  reservaDsraSaida: number;
  reservaPmtsSaida: number;
  rendimentoReserva: number;
  propCriFrac: number;
  criUso: {
    obras: UsoRow[];
    reservas: UsoRow[];
    subObras: { cri: number; equity: number; total: number };
    subReservas: { cri: number; equity: number; total: number };
    fee: number;
    volume: number;
    totalCri: number;
    totalEquity: number;
    total: number;
    diferenca: number;
    obraPctZerar: number | null;
    terrenoPctZerar: number | null;
  };
  ltc: number | null;
  ltcExcesso: number;
  principalDivida: number;
  ltv: number | null;
  sponsorPct: number | null;
  sponsorValor: number | null;
  lpValor: number | null;
}

export interface EquityFlow {
  ok: boolean;
  fluxo: { mes: number; aporte: number; opCF: number; exit: number; net: number }[];
  serie: SerieRow[];
  tir: number | null;
  moic: number | null;
  dy: number | null;
  investido: number;
  /** Calls for costs after the take-out, made at it (they net against the sale there). */
  aporteAposTakeOut: number;
  valorSaida: number | null;
  valMonth: number | null;
  valMonthDefault: number | null;
  noiValuationMensal: number | null;
  saldoSaida: number | null;
  multaPrePag: number | null;
  custoTransacao: number | null;
  netSaida: number | null;
  dscrMin: number | null;
  dscrMedio: number | null;
  retro: {
    ativo: boolean;
    valorImovel: number;
    criSaldoHoje: number;
    criPayoff: number;
    pagamentoDono: number;
    saldoAt: number[];
    parcelaAt: number[];
  };
}

export interface CapParticipant {
  key: string;
  nome: string;
  papel: 'sponsor' | 'lp' | 'permutante' | string;
  isCash: boolean;
  cashShare: number;
  capital: number;
  ownershipPct: number;
  empresaId: string | null;
  trava: { tirPct: number; bonusPct: number } | null;
  modo: SwapRemuneration | null;
  prefIndexacao: Indexacao | null;
}

export interface CapTable {
  cashEquity: number;
  permEquityTotal: number;
  totalEquity: number;
  pctSum: number;
  participants: CapParticipant[];
}

export interface Waterfall {
  ok: boolean;
  participants: {
    key: string;
    nome: string;
    papel: string;
    capital: number;
    ownershipPct: number;
    tir: number | null;
    moic: number | null;
    net: number[];
  }[];
  cashTir: number | null;
  cashMoic: number | null;
  aggTir: number | null;
  aggMoic: number | null;
  saidaPlan: { key: string; nome: string; mes: number; valor: number; reserva: number; direcao: 'frente' | 'tras' | 'take-out' }[];
  promoteTotal: number | null;
  hurdleAnnual: number | null;
  promotePct: number | null;
  totalEquity: number;
  permEquityTotal: number;
}

export interface StatementColumn {
  key: string;
  label: string;
  group: 'custo' | 'cri' | 'operacao' | 'equity' | 'saida' | 'resultado';
  stock: boolean;
}

export type StatementView = 'equity' | 'cri';

export interface Statement {
  view: StatementView;
  horizon: number;
  cols: StatementColumn[];
  rows: { mes: number; v: Record<string, number> }[];
  totals: Record<string, number>;
  memo: { label: string; valor: number }[];
}

export interface EquityReturns {
  tirEquity: number | null;
  tirSponsor: number | null;
  tirSponsorM0: number | null;
  moicEquity: number | null;
  moicSponsor: number | null;
  byKey: Record<string, { tir: number | null; moic: number | null }>;
  to: number;
  caixa: number;
  aporte: number[];
  acum: number[];
  acumAgg: number[];
  acumByKey: Record<string, number[]>;
}

export interface AlmCheck {
  ok: boolean | null;
  cri: string | null;
  aluguel: string | null;
  contrato: number | null;
  duration: number | null;
  carencia: number | null;
  inicioReceita: number | null;
  reserva: boolean;
}

/** Credit view derived from a result: WAL (years), equity peak, headroom, collateral stress, ALM, bridge. */
export interface CreditMetrics {
  wal: number | null;
  equityPeak: number;
  safetyMargin: number | null;
  safetyFaixa: 'negativa' | 'atencao' | 'positiva' | null;
  collateral: {
    saldo: number;
    colchao: number;
    faixa: 'negativa' | 'atencao' | 'positiva';
    stress: { queda: number; venda: number; coberto: boolean; diferenca: number }[];
  } | null;
  almIndexador: AlmCheck;
  almPrazo: AlmCheck;
  almCarencia: AlmCheck;
  ltcAcima100: boolean;
  ltvSaida: number | null;
  bridge: { label: string; valor: number }[];
  bridgeMultiplo: number | null;
}

export interface ScenarioResult {
  /** The scenario itself; `cor` is the theme's chart colour name by position (CB amber, then
   *  cyan, magenta, violet); `path` is set when the thesis call names `teseIndex`. */
  cn: {
    id: string | null;
    nome: string | null;
    cor: 'amber' | 'cyan' | 'magenta' | 'violet' | null;
    data: TeseData;
    path: string | null;
  };
  cc: CostSchedule;
  loc: RentSummary;
  corr: PermutaCorrection;
  cri: CriParams;
  criDS: DebtSchedule;
  criLife: DebtSchedule;
  criLifeSerie: SerieRow[];
  breakEvenMes: number | null;
  criLifeDscrMin: number | null;
  criLifeDscrMedio: number | null;
  capPorAno: YearNoi[];
  rendaContratoPorAno: YearNoi[];
  eqc: EquityNeeds;
  flux: EquityFlow;
  wf: Waterfall;
  cap: CapTable;
  /** The views the request's `include.statements` asked for (both when it names none). */
  statement: Partial<Record<StatementView, Statement>>;
  equityReturns: EquityReturns;
  credit: CreditMetrics;
  /** CRI tab: "Capacidade NOI" (contracted NOI) and "Máx CRI (VP do NOI)", null when not positive. */
  criTab: { capacidadeNoi: number | null; maxCriVp: number | null };
  /** One entry per `cc.permutas` swap: what a creditor partner receives at the take-out
   *  ("Permutante recebe ≈ R$ …"); null for a swap entered as equity. */
  permutaTakeOut: { srcId: string; nome: string; valor: number | null }[];
  sourceDisbursement: { mes: number; total: number; acum: number; equity: number; cri: number; permuta: number }[];
}

/** Parts of a result to write. Statement views are most of an answer's size: a screen showing
 *  figures across scenarios asks for none (`statements: []`); absent means both views. */
export interface ResultInclude {
  statements?: StatementView[];
}

/** A soft cost as the figures value it: `baseValor` is the R$ its percentage applies to. */
export interface SoftCostValue {
  id: string;
  nome: string;
  base: 'obra' | 'terreno_obra' | 'cri' | 'capex';
  baseValor: number;
  valor: number;
}

/** The editors' view of a scenario (`normalize`): the stored groups with every default and
 *  migration applied, under their stored names. Fields no figure reads are not in it. */
export interface NormalizedScenario {
  data: {
    tipo: string;
    terreno: JsonObject;
    obras: { soft_costs: JsonObject[]; galpoes: JsonObject[]; patios: JsonObject[]; [key: string]: unknown };
    locacao: JsonObject;
    cri: JsonObject;
    equity: { participantes: JsonObject[]; [key: string]: unknown };
    retrofit: JsonObject | null;
  };
  softCosts: SoftCostValue[];
  softTotal: number;
}

/** One heat map: `cells[row][col]` over the steps of `rows` (pp) and `cols` (%); `base` is the
 *  cell of the two zero steps (null: the view shows its message instead). */
export interface SensitivityGrid {
  id: 'obraCapTirEquity' | 'obraCapTirSponsor' | 'criAluguelDscrMin';
  title: string;
  caption: string;
  axes: string;
  rows: number[];
  cols: number[];
  rowLabels: string[];
  colLabels: string[];
  cells: (number | null)[][];
  base: number | null;
}

/** One tornado: bars widest first; `base` is the scenario's own figure (null: no bars). */
export interface Tornado {
  id: 'tirEquity' | 'tirSponsor' | 'dscrMin';
  title: string;
  unit: '%' | 'x';
  base: number | null;
  bars: { label: string; low: number; high: number }[];
}

/** A scenario of the Internal ranking; figures are null when it has no data or its run failed
 *  (`error` then says why). */
export interface RankingScenario {
  id: string | null;
  nome: string | null;
  cor: string;
  capex: number | null;
  tir: number | null;
  moic: number | null;
  equityNec: number | null;
  criVolume: number | null;
  dscrMin: number | null;
  prazoMeses: number | null;
  galpoes: number | null;
  error: string | null;
}

/** One saved property of the Internal ranking, with its theses and their visible scenarios. */
export interface RankingRow {
  id: string | null;
  nome: string;
  mun: string;
  uf: string;
  tipologia: string;
  terreno: number | null;
  abl: number | null;
  galpoes: number;
  teses: {
    id: string | null;
    nome: string;
    tipo: string;
    cenarios: RankingScenario[];
    bestTir: number | null;
    capexCB: number | null;
  }[];
  nCenarios: number;
  bestTir: number | null;
  capexTotal: number | null;
}

/** The quick feasibility of a property: money in R$, `yoc` and `exitIrr` as fractions
 *  (0.12 = 12 % a.a.), cap rates in %. */
export interface Feasibility {
  area: number | null;
  valorTerreno: number | null;
  /** Land price per m², only with an area. */
  valorM2: number | null;
  permutaPct: number;
  permuta: number;
  terrenoCaixa: number;
  galpoes: { id: string | null; obra: number; aluguelMes: number }[];
  patio: { id: string | null; obra: number; aluguelMes: number } | null;
  obras: number;
  aluguelMes: number;
  aluguelAno: number;
  softCosts: { key: string; nome: string; pct: number; valor: number }[];
  soft: number;
  capex: number;
  capexComPermuta: number;
  capRateMin: number;
  capRateMax: number;
  capRateMedia: number;
  capRateBase: number;
  tempoSaida: number | null;
  yoc: number | null;
  valorSaida: number | null;
  /** Land paid at month 0 and the swap settled at the exit, by the two options. */
  terrenoMes0: number;
  permutaNaSaida: number;
  irrComputavel: boolean;
  exitIrr: number | null;
  heatmap: {
    rows: number[];
    cols: number[];
    colLabels: string[];
    cells: (number | null)[][];
    baseRow: number | null;
  };
}

/** A thesis in a portfolio: one scenario of it ("__cb__" or a scenario id) from a start month. */
export interface PortfolioItemInput {
  savedId: string;
  teseId: string;
  cenarioId: string;
  offset: number;
}

/** The `portfolio` call (each thesis with its own CRI, flows summed; or one CRI over all). */
export interface PortfolioRequest {
  portfolio: {
    itens: PortfolioItemInput[];
    criModo?: 'portfolio' | 'unico';
    /** The CRI fields under their stored names (volume_bruto, carencia_meses, …). */
    criUnico?: JsonObject | null;
    exitModo?: 'alinhado' | 'guarda_chuva' | null;
    /** Aligned take-out month; absent or null: the suggested one. */
    exitMes?: number | null;
  } & JsonObject;
  properties: SavedPropertyEntry[];
  macro: MacroSnapshot | null;
}

export interface PortfolioCompany {
  key: string;
  nome: string;
  papel: string;
  capital: number;
  net: number[];
  tir: number | null;
  moic: number | null;
  teses: number;
}

export interface PortfolioThesisRow {
  key: string;
  nome: string;
  offset: number;
  capex: number;
  equityNec: number;
  tir: number | null;
  moic: number | null;
  criVolume: number;
  criTaxa: number | null;
  dscrMin: number | null;
}

export interface PortfolioCombined {
  equityNet: number[];
  sponsorNet: number[];
  tirBlended: number | null;
  moicBlended: number | null;
  tirSponsorBlended: number | null;
  moicSponsorBlended: number | null;
  noi: number[];
  ds: number[];
  saldo: number[];
  dscrMin: number | null;
  dscrMedio: number | null;
  obraCurve: number[];
  terrenoCurve: number[];
  itbiCurve: number[];
  criOnlyCurve: number[];
  propCurve: number[];
  eqOnlyCurve: number[];
  fonteCriOnly: number;
  fonteProp: number;
  fonteEqOnly: number;
  exitSugeridoMes: number;
  capexTotal: number;
  capexCash: number;
  equityNec: number;
  criVolume: number;
  criLiquido: number;
  feeTotal: number;
  reservaJuros: number;
  valorAtivo: number;
  permutaTotal: number;
  retrofitSaida: number;
  ltc: number | null;
  ltv: number | null;
  empresas: PortfolioCompany[];
  porTese: PortfolioThesisRow[];
  horizon: number;
}

/** One month of the single CRI's debt schedule (as if nothing were sold). */
export interface SingleCriScheduleRow {
  mes: number;
  noi: number;
  ds: number;
  juros: number;
  amort: number;
  saldo: number;
  draw: number;
}

/** The single CRI over the combined costs and NOI: debt, reserves and their deposits. */
export interface SingleCriSchedule {
  volume: number;
  fee: number;
  criLiquido: number;
  nominalAnnual: number | null;
  nominalMensal: number | null;
  carencia: number | null;
  durationTotal: number | null;
  temCri: boolean;
  propCriFrac: number;
  costsCRI: number;
  costBy: number[];
  serie: SingleCriScheduleRow[];
  dscrMin: number | null;
  dscrMedio: number | null;
  breakEven: number | null;
  /** Years; null without amortisation. */
  wal: number | null;
  reservaDsra: number;
  reservaPmts: number;
  reservaParada: number;
  reservaParadaCri: number;
  reservaParadaEquity: number;
  reservaJuros: number;
  reservaCri: number;
  reservaEquity: number;
  reservaEquityPre: number;
  reservaDescEquity: number;
  reservaDesc: number;
  reservaDescPot: number;
  obraEnd: number;
  /** Monthly fractions. */
  dsraRate: number;
  pmtsRate: number;
  parkingEquityRate: number;
  fundCriSched: number[];
  fundEqSched: number[];
  /** % of CAPEX / of the going-in value; null with a zero divisor. */
  ltc: number | null;
  ltv: number | null;
}

/** One take-out of everything ("alinhado"). */
export interface SingleCriAlignedExit {
  exitMes: number;
  carry: number;
  reservasSaida: number;
  equityNecPrefund: number;
  equityNec: number;
  saldoSaida: number;
  multa: number;
  net: number[];
  tir: number | null;
  moic: number | null;
}

/** A thesis sold at its own take-out under the umbrella, repaying its slice of the CRI. */
export interface SingleCriRelease {
  key: string;
  nome: string;
  mes: number;
  capex: number;
  slice: number;
  valorAtivo: number;
  liquido: number;
}

/** Each thesis sold at its own take-out ("guarda_chuva"): interest only, released by sales. */
export interface SingleCriUmbrellaExit {
  exitMes: number;
  carry: number;
  reservasSaida: number;
  parkYieldTot: number;
  equityNecPrefund: number;
  equityNec: number;
  net: number[];
  tir: number | null;
  moic: number | null;
  dscrMin: number | null;
  dscrMedio: number | null;
  serie: { mes: number; noi: number; juros: number; saldo: number }[];
  releases: SingleCriRelease[];
}

/** A single-CRI statement; `contaReserva` is the reserve account's movement, kept off the lines. */
export interface SingleCriStatement extends Statement {
  contaReserva: number[];
}

export interface SingleCriCompany {
  key: string;
  nome: string;
  papel: string;
  capital: number;
  tir: number | null;
  moic: number | null;
  net: number[];
}

/** Everything computed under one CRI ("CRI único"). */
export interface SingleCri {
  /** "Sugerir prazo": grace until the first rent, amortisation until the last. */
  sugestao: { carencia_meses: number; duration_meses: number };
  exitModo: 'alinhado' | 'guarda_chuva';
  schedule: SingleCriSchedule;
  /** The exit of the chosen structure; the other is null. */
  aligned: SingleCriAlignedExit | null;
  umbrella: SingleCriUmbrellaExit | null;
  statement: { equity: SingleCriStatement; cri: SingleCriStatement };
  /** Read from the equity statement; `net` before the swaps in kind (the waterfall's input). */
  returns: { tirEquity: number | null; moicEquity: number | null; net: number[] };
  waterfall: SingleCriCompany[];
}

export interface PortfolioResult {
  items: { key: string; nome: string; cor: string; offset: number }[];
  combined: PortfolioCombined;
  /** Both views, absent when no item resolves. */
  statement: { equity?: Statement; cri?: Statement };
  /** With `criModo` "unico" and some item resolved, else null. */
  singleCri: SingleCri | null;
}

/** One month of an exported statement: `mes` and one number per column key. */
export interface ExportStatementRow {
  mes: number;
  [column: string]: number;
}

/** Request of the `analysis-export` call: the numbers of the thesis JSON and of the workbook. */
export interface AnalysisExportRequest {
  data: TeseData;
  property: PropertyInput | null;
  macro: MacroSnapshot | null;
}

export interface ExportHeatmap {
  metric: 'tir_aa' | 'dscr_min';
  base: number | null;
  grid: (number | null)[][];
}

export interface EquityExportHeatmap extends ExportHeatmap {
  eixo_y_cap_pp: number[];
  eixo_x_obra_pct: number[];
}

export interface CriExportHeatmap extends ExportHeatmap {
  eixo_y_taxa_cri_pp: number[];
  eixo_x_aluguel_pct: number[];
}

export interface ExportTornado {
  metric: 'tir_aa' | 'dscr_min';
  base: number | null;
  variaveis: { variavel: string; low: number; high: number }[];
}

export interface AlmMatch {
  indexador: { cri: string | null; aluguel: string | null; casado: boolean | null };
  prazo: {
    contrato_meses: number | null;
    amortizacao_cri_meses: number | null;
    prazo_total_cri_meses: number | null;
    cobre: boolean | null;
  };
  carencia: { carencia_meses: number | null; inicio_noi_mes: number | null; tem_reserva: boolean; cobre: boolean | null };
}

/** Reserve amounts are null when zero. */
export interface ExportReserves {
  dsra_juros: { meses: number | null; valor: number | null; origem: ReserveOrigin };
  pmts_extras: { n: number | null; valor: number | null; origem: ReserveOrigin };
  descasamento: { ativo: boolean; valor: number | null; origem: ReserveOrigin; equity_na_necessidade: number | null };
  total: number | null;
  pelo_cri: number | null;
  pelo_equity: number | null;
  equity_pre_fundado: number | null;
  equity_na_necessidade: number | null;
  capitalizar_juros: boolean;
}

export interface ExportStatementTable {
  colunas: { chave: string; rotulo: string; grupo: string }[];
  linhas: ExportStatementRow[];
  totais: Record<string, number>;
}

/** One workbook sheet's values: months, lines to the cent (total null for stock lines), memo. */
export interface ExportStatementSheet {
  meses: number[];
  linhas: { chave: string; rotulo: string; valores: number[]; total: number | null }[];
  memorando: { rotulo: string; valor: number }[];
}

export interface AnalysisExportResult {
  analise: {
    equity: {
      retorno: {
        tir_aa_agregada: number | null;
        moic_agregada: number | null;
        tir_aa_sponsor_cash: number | null;
        tir_aa_sponsor_m0_cash: number | null;
        moic_sponsor_cash: number | null;
        dy_aa: number | null;
        equity_total: number;
        equity_cash: number;
        pico_equity: number;
        permuta_equity: number;
      };
      valor_saida: number | null;
      dev_margin: number | null;
      bridge: { passos: { label: string; valor: number }[]; moic: number | null } | null;
      heatmap: EquityExportHeatmap;
      tornado: ExportTornado;
    };
    cri: {
      taxa: { obra_aa: number | null; pos_habite_aa: number | null; habite_se_mes: number | null };
      dscr_min_vida: number | null;
      dscr_medio_vida: number | null;
      break_even: { mes: number | null; anos: number | null };
      cap_por_ano: YearNoi[];
      wal_anos: number | null;
      margem_seguranca: { dscr_min: number; dscr_medio: number | null; headroom_noi_pct: number | null; cobre: boolean } | null;
      casamento_ativo_passivo: AlmMatch;
      reservas: ExportReserves;
      fire_sale: {
        colchao_pct: number;
        ltv_pct: number | null;
        saldo_devedor: number;
        estresses: { queda_pct: number; valor_venda: number; coberto: boolean; diferenca: number }[];
      } | null;
      heatmap: CriExportHeatmap;
      tornado: ExportTornado;
    };
    demonstrativo: { _nota: string; equity: ExportStatementTable; cri: ExportStatementTable };
    funding: {
      _nota: string;
      por_custo: { terreno: FundingSource; itbi: FundingSource; obra: FundingSource; soft: Record<string, FundingSource> };
      cash_por_fonte: { cri_only: number; proporcional: number; equity_only: number };
      cri_fracao_proporcional: number;
    };
  };
  planilha: {
    equity: ExportStatementSheet;
    cri: ExportStatementSheet;
    premissas: {
      noi_valoracoes: {
        yoc: { mes: number; noi_anual: number | null; rs_m2_mes: number | null };
        take_out: { mes: number | null; noi_anual: number | null; rs_m2_mes: number | null } | null;
      };
    };
  };
}

export interface EngineRequests {
  scenario: { data: TeseData; property: PropertyInput | null; macro: MacroSnapshot | null; include?: ResultInclude };
  thesis: {
    tese: TeseInput;
    property: PropertyInput | null;
    macro: MacroSnapshot | null;
    teseIndex?: number;
    include?: ResultInclude;
  };
  irr: { flows: number[] };
  'index-rate': { spec: Indexacao | null; macro: MacroSnapshot | null };
  'index-text': { spec: Indexacao | null };
  'monthly-pct': { annual: number | null };
  's-curve': { n: number };
  normalize: { data: TeseData; property: PropertyInput | null };
  sensitivity: { data: TeseData; property: PropertyInput | null; macro: MacroSnapshot | null };
  ranking: { properties: SavedPropertyEntry[]; macro: MacroSnapshot | null };
  feasibility: {
    viabilidade: JsonObject | null;
    property: PropertyInput | null;
    options?: { considerarPermuta?: boolean; permutaNaVenda?: boolean };
  };
  portfolio: PortfolioRequest;
  'analysis-export': AnalysisExportRequest;
}

export interface EngineResults {
  scenario: ScenarioResult;
  thesis: { scenarios: { id: string; nome: string; result: ScenarioResult }[] };
  irr: { monthly: number | null; annual: number | null; multiple: number | null };
  'index-rate': { annual: number | null };
  /** The written forms: deck figures, the differences table, premises and headlines. */
  'index-text': { full: string; differences: string; short: string };
  'monthly-pct': { monthly: number | null };
  's-curve': { curve: number[] };
  normalize: NormalizedScenario;
  /** The three heat maps and three tornados; `runs` = full engine runs made. */
  sensitivity: { grids: SensitivityGrid[]; tornados: Tornado[]; runs: number };
  /** Every saved property, best TIR first. */
  ranking: { rows: RankingRow[] };
  feasibility: Feasibility;
  portfolio: PortfolioResult;
  'analysis-export': AnalysisExportResult;
}

export type EngineCallName = keyof EngineRequests;

/** A request the engine refused; the message is pt-BR, ready for the user. */
export class EngineError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'EngineError';
  }
}
