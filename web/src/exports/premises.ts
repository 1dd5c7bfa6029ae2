// The premises list of a scenario: its inputs written as short texts, beside the statement
// and on the workbook's second sheet. Index specs are written by the engine (`index-text`).
import type { createEngineClient } from '../theses/engine/engineClient';
import type { Indexacao, JsonObject, MacroSnapshot, PropertyInput, ScenarioResult } from '../theses/engine/types';

export interface PremisesItem {
  /** Two leading spaces mark a sub-item. */
  label: string;
  valor: string;
}

export interface PremisesSection {
  titulo: string;
  itens: PremisesItem[];
}

/** The short written form of an index spec. */
export type IndexText = (spec: Indexacao) => string;

export type EngineCall = ReturnType<typeof createEngineClient>;

const MISSING = '—';
const whole = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 0 });
const twoDec = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const obj = (v: unknown): JsonObject => (v && typeof v === 'object' && !Array.isArray(v) ? (v as JsonObject) : {});
const list = (v: unknown): JsonObject[] => (Array.isArray(v) ? v.map(obj) : []);
const numOr = (v: unknown, fallback: number | null): number | null => (isNum(v) ? v : fallback);
const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

export const fmt = {
  money: (v: number | null | undefined): string => (isNum(v) ? `R$ ${whole.format(Math.round(v))}` : MISSING),
  moneyM2: (v: number | null | undefined): string => (isNum(v) ? `R$ ${twoDec.format(v)}` : MISSING),
  pct: (v: number | null | undefined): string => (isNum(v) ? `${twoDec.format(v)}%` : MISSING),
  area: (v: number | null | undefined): string => (isNum(v) ? `${whole.format(Math.round(v))} m²` : MISSING),
  int: (v: number | null | undefined): string => (isNum(v) ? whole.format(Math.round(v)) : MISSING),
};

const spec = (v: unknown): Indexacao | null => {
  const s = obj(v);
  return typeof s.indexer === 'string' && s.indexer ? (s as unknown as Indexacao) : null;
};

const ORIGIN: Record<string, string> = { cri: 'CRI', equity: 'equity', hibrido: 'híbrido' };
const PERIOD: Record<string, string> = { mensal: 'mensal', trimestral: 'trimestral', semestral: 'semestral', anual: 'anual' };
const SOFT_BASE: Record<string, string> = {
  terreno_obra: '(terreno+obra)',
  obra: '(obra)',
  cri: '(volume do CRI)',
  capex: '(CAPEX)',
};

function landSection(data: JsonObject, result: ScenarioResult, property: PropertyInput | null, indexText: IndexText): PremisesSection {
  const t = obj(data.terreno);
  const record = obj(obj(property).scenario ?? property);
  const asking = numOr(obj(obj(record.detalhamento).comercial).asking_sale_price, null) ?? numOr(obj(property).askingSalePrice, null);
  const price = numOr(t.valor, asking) ?? 0;
  const swapPct = numOr(t.permuta_pct, 0) ?? 0;
  const itens: PremisesItem[] = [{ label: 'Valor do terreno', valor: fmt.money(price) }];
  if (swapPct > 0) {
    const mode = t.permuta_remun_modo === 'travada' ? 'travada' : 'direta';
    itens.push({ label: 'Permuta', valor: `${fmt.pct(swapPct)} · ${mode}` });
    const idx = spec(t.permuta_indexacao);
    itens.push({ label: '  Índice permuta', valor: idx ? indexText(idx) : MISSING });
  } else {
    itens.push({ label: 'Permuta', valor: MISSING });
  }
  itens.push({ label: 'ITBI', valor: fmt.money(result.cc.itbi) });
  const parcelas = list(t.parcelas);
  itens.push({
    label: 'Parcelamento',
    valor: t.parcelamento_modo === 'parcelado' && parcelas.length > 0 ? `${parcelas.length} parcelas` : 'à vista',
  });
  return { titulo: 'Terreno / Aquisição', itens };
}

function retrofitSection(data: JsonObject, result: ScenarioResult, indexText: IndexText): PremisesSection | null {
  const r = obj(data.retrofit);
  const valor = numOr(r.valor_imovel, 0) ?? 0;
  const saldo = numOr(r.cri_saldo, 0) ?? 0;
  if (valor === 0 && saldo === 0) return null;
  const idx = spec(r.cri_indexacao);
  const parcela = numOr(r.cri_parcela_valor, 0) ?? 0;
  const retro = result.flux.retro;
  return {
    titulo: 'Retrofit (imóvel existente)',
    itens: [
      { label: 'Valor atual do imóvel', valor: fmt.money(valor) },
      { label: 'CRI em andamento (hoje)', valor: fmt.money(saldo) },
      { label: '  Indexação do CRI', valor: idx ? indexText(idx) : 'travado (fixo)' },
      {
        label: '  No fluxo',
        valor:
          r.cri_modo === 'parcelas'
            ? `paga parcela ${fmt.money(parcela)}/${r.cri_parcela_periodicidade === 'anual' ? 'ano' : 'mês'}`
            : 'acumula até o take-out',
      },
      {
        label: 'Pagamento ao proprietário',
        valor: r.pagamento_dono_base === 'acumulado' ? 'no take-out' : `${fmt.money(retro.pagamentoDono)} · valor − CRI de hoje`,
      },
      { label: 'Quitação do CRI (take-out)', valor: fmt.money(retro.criPayoff) },
    ],
  };
}

function yardsOf(obras: JsonObject): JsonObject[] {
  const patios = list(obras.patios);
  if (patios.length > 0) return patios;
  if (obras.patio_abl_m2 !== undefined || obras.patio_custo_total !== undefined)
    return [{ nome: 'Pátio', abl_m2: obras.patio_abl_m2, custo_total: obras.patio_custo_total }];
  return [];
}

function worksSection(data: JsonObject, indexText: IndexText): PremisesSection | null {
  const obras = obj(data.obras);
  const locacao = obj(data.locacao);
  const items = [
    ...list(obras.galpoes).map((g, i) => ({ g, name: text(g.nome) || `Galpão ${i + 1}` })),
    ...yardsOf(obras).map((g, i) => ({ g, name: text(g.nome) || `Pátio ${i + 1}` })),
  ];
  if (items.length === 0) return null;
  const thesisTerm = numOr(obras.prazo_meses, null);
  const itens: PremisesItem[] = [];
  for (const { g, name } of items) {
    const abl = numOr(g.abl_m2, null);
    const cost = numOr(g.custo_total, null);
    const perM2 = abl && cost !== null ? ` (${fmt.money(cost / abl)}/m²)` : '';
    itens.push({ label: name, valor: `${fmt.area(abl)} · ${fmt.money(cost)}${perM2}` });
    const term = numOr(g.prazo_meses, thesisTerm);
    itens.push({ label: '  Obra', valor: `${term === null ? MISSING : fmt.int(term)} m · início mês ${fmt.int(numOr(g.inicio_mes, 0))}` });
    const leaseTerm = numOr(g.prazo_contrato_meses, null);
    const leaseStart = numOr(g.pagamento_inicio_mes, null);
    itens.push({
      label: '  Aluguel',
      valor: `${fmt.money(numOr(g.aluguel_m2_mes, null))}/m²·mês · ${leaseTerm === null ? MISSING : fmt.int(leaseTerm)}m · início mês ${leaseStart === null ? MISSING : fmt.int(leaseStart)}`,
    });
    const idx = spec(g.reajuste_indexacao) ?? spec(locacao.reajuste_indexacao);
    const anchor =
      numOr(g.reajuste_inicio_mes, null) ??
      numOr(locacao.reajuste_inicio_mes, null) ??
      leaseStart ??
      numOr(locacao.pagamento_inicio_mes, null) ??
      0;
    itens.push({ label: '  Reajuste', valor: idx ? `${indexText(idx)} · desde mês ${fmt.int(anchor)}` : MISSING });
  }
  return { titulo: 'Obra & Locação', itens };
}

function softSection(data: JsonObject): PremisesSection | null {
  const stored = obj(data.obras).soft_costs;
  if (!Array.isArray(stored)) return null;
  const itens = list(stored).map((sc) => {
    const base = typeof sc.base === 'string' && SOFT_BASE[sc.base] ? sc.base : sc.id === 'sc-dev' ? 'terreno_obra' : 'obra';
    const pct = numOr(sc.pct, null);
    const amount = pct !== null ? `${fmt.pct(pct)} ${SOFT_BASE[base]}` : fmt.money(numOr(sc.valor, null));
    return { label: text(sc.nome) || MISSING, valor: `${amount}${sc.permuta ? ' · permuta' : ''}` };
  });
  return { titulo: 'Soft costs', itens };
}

function reserveParts(c: JsonObject): string {
  const parts: string[] = [];
  const origin = (v: unknown) => ORIGIN[typeof v === 'string' ? v : ''] ?? 'CRI';
  const dsra = numOr(c.dsra_juros_meses, 0) ?? 0;
  if (dsra > 0) parts.push(`DSRA ${fmt.int(dsra)}m de juros (${origin(c.dsra_juros_origem)})`);
  const pmts = numOr(c.pmts_extras_n, 0) ?? 0;
  if (pmts > 0) parts.push(`${fmt.int(pmts)} PMTs extras (${origin(c.pmts_extras_origem)})`);
  if (c.carrego_desc === true) parts.push(`descasamento (${origin(c.carrego_desc_origem)})`);
  return parts.length > 0 ? parts.join(' + ') : 'nenhuma';
}

function criSection(data: JsonObject, result: ScenarioResult, indexText: IndexText): PremisesSection {
  const c = obj(data.cri);
  const cri = result.cri;
  const idx = spec(c.indexacao) ?? cri.indexacao;
  const pos = spec(c.indexacao_pos);
  const approx = (rate: number | null) => (isNum(rate) ? ` (≈ ${twoDec.format(rate)}%/ano)` : '');
  const itens: PremisesItem[] = [
    { label: 'Volume bruto', valor: fmt.money(numOr(c.volume_bruto, null)) },
    { label: 'Fee estruturação', valor: fmt.money(cri.feeValor) },
    { label: pos ? 'Indexação · obra' : 'Indexação', valor: `${indexText(idx)}${approx(cri.nominalAnnual)}` },
  ];
  if (pos)
    itens.push({
      label: 'Indexação · pós-habite-se',
      valor: `${indexText(pos)}${approx(cri.nominalAnnualPos)} · a partir do mês ${fmt.int(cri.habiteSeMes)}`,
    });
  itens.push({
    label: 'Carência · Duration',
    valor: `${fmt.int(numOr(c.carencia_meses, 0))} · ${fmt.int(numOr(c.duration_meses, 0))} meses (SAC)`,
  });
  itens.push({
    label: 'Liberação',
    valor: c.liberacao_modo === 'conforme_custo' ? `conforme custo (${PERIOD[String(c.periodicidade_chamada)] ?? 'mensal'})` : 'total no início',
  });
  itens.push({ label: 'Reserva de serviço', valor: reserveParts(c) });
  if (result.eqc.reservaParada > 0) itens.push({ label: 'Reserva parada', valor: fmt.money(result.eqc.reservaParada) });
  const multa = numOr(c.pre_pagamento_pct, null);
  itens.push({
    label: 'Zerar na venda',
    valor: c.zerar_na_venda === true ? (multa ? `sim · multa ${fmt.pct(multa)}` : 'sim') : 'não',
  });
  return { titulo: 'CRI', itens };
}

function equitySection(data: JsonObject, result: ScenarioResult): PremisesSection {
  const e = obj(data.equity);
  const takeOut = numOr(e.take_out_mes, null);
  const itens: PremisesItem[] = [
    { label: 'Exit cap rate', valor: fmt.pct(numOr(e.exit_cap_rate, null)) },
    { label: 'Take-out', valor: `mês ${takeOut === null ? MISSING : fmt.int(takeOut)} · ${text(e.take_out_forma) || 'venda'}` },
    { label: 'Aporte', valor: e.aporte_modo === 'conforme_obra' ? 'conforme o desembolso' : 'total no início' },
    { label: 'Custo de transação', valor: fmt.pct(numOr(e.custo_transacao_pct, 0)) },
  ];
  for (const p of result.cap.participants)
    itens.push({ label: `  ${p.nome}`, valor: `${p.papel} · ${fmt.pct(p.ownershipPct)} · ${fmt.money(p.capital)}` });
  for (const s of result.wf.saidaPlan) {
    const valor =
      s.direcao === 'frente'
        ? `${fmt.money(s.valor)} · reserva VP ${fmt.money(s.reserva)}`
        : s.direcao === 'tras'
          ? `${fmt.money(s.valor)} · antecipado`
          : fmt.money(s.valor);
    itens.push({ label: `  ${s.nome} · pagamento mês ${fmt.int(s.mes)}`, valor });
  }
  return { titulo: 'Equity & Saída', itens };
}

function noiSection(result: ScenarioResult): PremisesSection {
  const abl = result.loc.ablGalpao > 0 ? result.loc.ablGalpao : result.loc.ablTotal;
  const perM2 = (annual: number | null) => (isNum(annual) && annual !== 0 && abl > 0 ? `${fmt.moneyM2(annual / 12 / abl)}/m²` : MISSING);
  const noiYoc = result.eqc.noiAnual;
  const itens: PremisesItem[] = [
    { label: 'NOI do YoC · mês', valor: `mês ${fmt.int(result.eqc.yocNoiMes)}` },
    { label: '  NOI anual', valor: fmt.money(noiYoc) },
    { label: '  R$/m²·mês', valor: perM2(noiYoc) },
  ];
  if (result.flux.ok) {
    const monthly = result.flux.noiValuationMensal;
    const annual = isNum(monthly) ? monthly * 12 : null;
    const mes = result.flux.valMonth;
    itens.push(
      { label: 'NOI do take-out · mês', valor: `mês ${mes === null ? MISSING : fmt.int(mes)}` },
      { label: '  NOI anual', valor: fmt.money(annual) },
      { label: '  R$/m²·mês', valor: perM2(annual) },
    );
  }
  return { titulo: 'NOI das valorações', itens };
}

function macroSection(macro: MacroSnapshot | null): PremisesSection | null {
  if (!macro) return null;
  const pct = (v: unknown) => (isNum(v) ? `${twoDec.format(v * 100)}%` : MISSING);
  return {
    titulo: 'Macro (índices a.a.)',
    itens: [
      { label: 'IPCA', valor: pct(macro.ipca) },
      { label: 'IGP-M', valor: pct(macro.igpm) },
      { label: 'INCC', valor: pct(macro.incc) },
      { label: 'CDI', valor: pct(macro.cdi) },
      { label: 'SELIC', valor: pct(macro.selic) },
    ],
  };
}

/** The sections of a scenario's premises, in their fixed order. */
export function premisesList(
  result: ScenarioResult,
  property: PropertyInput | null,
  macro: MacroSnapshot | null,
  indexText: IndexText,
): PremisesSection[] {
  const data = obj(result.cn.data);
  return [
    landSection(data, result, property, indexText),
    retrofitSection(data, result, indexText),
    worksSection(data, indexText),
    softSection(data),
    criSection(data, result, indexText),
    equitySection(data, result),
    noiSection(result),
    macroSection(macro),
  ].filter((s): s is PremisesSection => s !== null);
}

/** `premisesList` with every index written by the engine: one pass to learn which specs appear. */
export async function loadPremises(
  engineCall: EngineCall,
  result: ScenarioResult,
  property: PropertyInput | null,
  macro: MacroSnapshot | null,
): Promise<PremisesSection[]> {
  const specs = new Map<string, Indexacao>();
  premisesList(result, property, macro, (s) => {
    specs.set(JSON.stringify(s), s);
    return '';
  });
  const texts = new Map<string, string>();
  await Promise.all(
    [...specs].map(async ([key, s]) => texts.set(key, (await engineCall('index-text', { spec: s })).short)),
  );
  return premisesList(result, property, macro, (s) => texts.get(JSON.stringify(s)) ?? MISSING);
}
