// "Diferenças entre cenários": the monitored fields of every scenario, side by side, keeping
// only those whose shown value is not the same in all of them. Pure: the view renders the table.
import { formatCompact, formatValue, moneyDot } from '../../../common/format';
import { round2 } from '../../../common/round';
import type { Indexacao, JsonObject, ScenarioResult } from '../../engine/types';
import { buildingsOf, defaultName, obrasOf, type BuildingKind } from '../../editors/buildings';
import { deltaAgainstBase, type Delta } from '../../editors/kit/delta';
import { curveFilled, asCurva, isPctCurve } from '../../editors/kit/curve';
import { indexerLabel } from '../../editors/kit/indexacao';
import { softCostsForEdit } from '../../editors/obras/obrasOps';

/** One scenario as the table reads it: `data` is the engine's normalised reading when there is
 *  one (so a default typed in one scenario does not show as a difference), else the stored data. */
export interface DiffScenario {
  nome: string;
  data: JsonObject;
  result: ScenarioResult | null;
}

export type DiffKind = 'money' | 'pct' | 'mult' | 'int' | 'num' | 'text';

export interface DiffCell {
  text: string;
  /** The number behind a numeric cell (null for texts and missing values). */
  value: number | null;
  /** Not the same as CB's (always false for CB itself). */
  differs: boolean;
  /** Δ against CB, numeric cells of C1…C3 only. */
  delta: Delta | null;
}

export interface DiffRow {
  label: string;
  kind: DiffKind;
  cells: DiffCell[];
}

export interface DiffGroup {
  title: string;
  rows: DiffRow[];
}

export type DiffTable =
  | { state: 'few'; message: string }
  | { state: 'identical'; message: string }
  | { state: 'rows'; count: number; countText: string; groups: DiffGroup[] };

export const FEW_SCENARIOS =
  'Crie cenários (C1·C2·C3) na barra de cenários das abas financeiras — aqui aparecem só os campos que mudam entre eles.';
export const IDENTICAL = 'Os cenários estão idênticos em todos os campos monitorados.';

// ---- reading ---------------------------------------------------------------------------

const obj = (v: unknown): JsonObject => (v && typeof v === 'object' && !Array.isArray(v) ? (v as JsonObject) : {});
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const str = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);
const group = (s: DiffScenario, name: string): JsonObject => obj(s.data[name]);

const ptMax2 = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 2 });
const ptMax4 = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 4 });
const pt2 = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const pt0 = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 0 });

/** The differences-table form of an index: "IPCA + 6,00%", "IGP-M travado 4,13%", "Fixo 12,00%". */
export function indexDiffText(stored: unknown): string {
  if (!stored || typeof stored !== 'object') return '—';
  const spec = stored as Partial<Indexacao>;
  const label = indexerLabel(typeof spec.indexer === 'string' && spec.indexer ? spec.indexer : 'ipca');
  const rate = (v: unknown) => (num(v) === null ? '—' : pt2.format(num(v)!));
  const spread = num(spec.spread) ? ` + ${pt2.format(num(spec.spread)!)}%` : '';
  if (spec.mode === 'manual') return `Fixo ${rate(spec.manual_rate)}%${spread}`;
  if (spec.mode === 'travado') return `${label} travado ${rate(spec.locked_rate)}%${spread}`;
  return `${label}${spread}`;
}

/** "CRI", "Equity", "Híbrido 40%", "Proporcional" or "—". */
function sourceText(fonte: unknown, criPct: unknown): string {
  switch (fonte) {
    case 'cri':
      return 'CRI';
    case 'equity':
      return 'Equity';
    case 'hibrido':
      return `Híbrido ${ptMax4.format(num(criPct) ?? 50)}%`;
    case 'proporcional':
      return 'Proporcional';
    default:
      return '—';
  }
}

/** "Linear" without any month set, else "%" / "R$" and the months: "% · 10/20/70". */
function curveText(stored: unknown): string {
  const c = asCurva(stored);
  if (!curveFilled(c)) return 'Linear';
  const months = [...(num(c.mes0) !== null ? [c.mes0] : []), ...(c.meses ?? [])];
  while (months.length > 0 && num(months[months.length - 1]) === null) months.pop();
  return `${isPctCurve(c) ? '%' : 'R$'} · ${months.map((v) => ptMax2.format(num(v) ?? 0)).join('/')}`;
}

function landRemuneration(t: JsonObject): string {
  if (!(num(t.permuta_pct) ?? 0)) return '—';
  const index = t.permuta_indexacao ? indexDiffText(t.permuta_indexacao) : 'sem índice';
  if (t.permuta_equity !== true) return `Credor · ${index}`;
  return t.permuta_remun_modo === 'travada' ? `Equity travada · ${index}` : 'Equity direta · TIR';
}

function landInstalments(t: JsonObject): string {
  if (t.parcelamento_modo !== 'parcelado') return 'À vista';
  const parcelas = Array.isArray(t.parcelas) ? t.parcelas.map(obj) : [];
  if (t.diluir !== false || parcelas.length === 0) return 'Parcelado';
  return parcelas
    .map((p, k) => {
      const mes = num(p.mes) ?? k;
      const pct = num(p.pct);
      return pct !== null ? `m${mes}:${ptMax2.format(pct)}%` : `m${mes}:R$${formatCompact(num(p.valor) ?? 0)}`;
    })
    .join(' · ');
}

const SOFT_BASE_TEXT: Record<string, string> = { obra: 'da obra', terreno_obra: 'terreno+obra', cri: 'do CRI', capex: 'do Capex' };

function softValue(sc: JsonObject): string {
  const pct = num(sc.pct);
  if (pct !== null) {
    const base = str(sc.base) ?? (sc.id === 'sc-dev' ? 'terreno_obra' : 'obra');
    return `${ptMax4.format(pct)}% ${SOFT_BASE_TEXT[base] ?? 'da obra'}`;
  }
  return moneyDot(num(sc.valor) ?? 0);
}

function softSwap(sc: JsonObject): string {
  if (sc.permuta !== true) return '—';
  const pct = `${ptMax2.format(num(sc.permuta_pct) ?? 100)}%`;
  const index = indexDiffText(sc.permuta_indexacao);
  const travada = (str(sc.permuta_remun_modo) ?? (sc.permuta_indexacao ? 'travada' : 'direta')) === 'travada';
  if (sc.permuta_equity !== true) return `${pct} · credor · ${index}`;
  return travada ? `${pct} · equity travada · ${index}` : `${pct} · equity direta (TIR)`;
}

function reserveText(count: unknown, unit: string, origem: unknown, criPct: unknown): string {
  const n = num(count) ?? 0;
  return n > 0 ? `${pt0.format(n)}${unit} · ${sourceText(origem ?? 'cri', criPct)}` : '—';
}

const PERIODS: Record<string, string> = { mensal: 'Mensal', trimestral: 'Trimestral', semestral: 'Semestral', anual: 'Anual' };

// ---- the monitored fields ----------------------------------------------------------------

type Read = (s: DiffScenario) => number | string | null | undefined;
interface Field {
  label: string;
  kind: DiffKind;
  read: Read;
}

const f = (label: string, kind: DiffKind, read: Read): Field => ({ label, kind, read });
const r = (s: DiffScenario) => s.result;

function fixedGroups(): { title: string; fields: Field[] }[] {
  const terreno = (s: DiffScenario) => group(s, 'terreno');
  const obras = (s: DiffScenario) => group(s, 'obras');
  const cri = (s: DiffScenario) => group(s, 'cri');
  const equity = (s: DiffScenario) => group(s, 'equity');
  const retro = (s: DiffScenario) => (s.data.retrofit && typeof s.data.retrofit === 'object' ? obj(s.data.retrofit) : null);
  return [
    {
      title: 'Terreno',
      fields: [
        f('Valor do terreno', 'money', (s) => num(terreno(s).valor)),
        f('ITBI', 'pct', (s) => num(terreno(s).itbi_pct)),
        f('Permuta', 'pct', (s) => num(terreno(s).permuta_pct)),
        f('Permuta · remuneração', 'text', (s) => landRemuneration(terreno(s))),
        f('Parcelamento', 'text', (s) => landInstalments(terreno(s))),
        f('Fonte do terreno', 'text', (s) => sourceText(terreno(s).fonte_financiamento, terreno(s).fonte_cri_pct)),
        f('Fonte do ITBI', 'text', (s) => sourceText(terreno(s).itbi_fonte_financiamento, terreno(s).itbi_fonte_cri_pct)),
      ],
    },
    {
      title: 'Obras',
      fields: [
        f('Prazo da obra', 'int', (s) => r(s)?.cc.prazo ?? num(obras(s).prazo_meses)),
        f('Custo da obra', 'money', (s) => r(s)?.cc.custoObra),
        f('Soft costs', 'money', (s) => r(s)?.cc.softTotal),
        f('ABL galpão (m²)', 'num', (s) => r(s)?.loc.ablGalpao),
        f('ABL pátio (m²)', 'num', (s) => r(s)?.loc.ablPatio),
        f('Fonte da obra', 'text', (s) => sourceText(obras(s).fonte_financiamento ?? 'proporcional', obras(s).fonte_cri_pct)),
      ],
    },
    { title: 'Locação', fields: [f('NOI mensal', 'money', (s) => r(s)?.loc.noiMensal)] },
    {
      title: 'Retrofit',
      fields: [
        f('Valor do imóvel', 'money', (s) => num(retro(s)?.valor_imovel)),
        f('Saldo CRI atual', 'money', (s) => num(retro(s)?.cri_saldo)),
        f('Indexação do CRI', 'text', (s) => {
          const rt = retro(s);
          if (!rt) return '—';
          return rt.cri_indexacao ? indexDiffText(rt.cri_indexacao) : 'travado (fixo)';
        }),
        f('Modo no fluxo', 'text', (s) => {
          const rt = retro(s);
          if (!rt) return '—';
          return rt.cri_modo === 'parcelas' ? 'Parcelas ativas' : 'Acumula até take-out';
        }),
        f('Parcela do CRI', 'text', (s) => {
          const valor = num(retro(s)?.cri_parcela_valor) ?? 0;
          if (!(valor > 0)) return '—';
          return `${moneyDot(valor)} · ${retro(s)?.cri_parcela_periodicidade === 'anual' ? 'anual' : 'mensal'}`;
        }),
        f('Pagamento ao dono', 'text', (s) => {
          const rt = retro(s);
          if (!rt) return '—';
          return rt.pagamento_dono_base === 'acumulado' ? 'Valor acumulado (dono absorve índice)' : 'Valor de hoje (fixo)';
        }),
      ],
    },
    {
      title: 'CRI',
      fields: [
        f('Volume', 'money', (s) => num(cri(s).volume_bruto)),
        f('Taxa nominal (a.a.)', 'pct', (s) => r(s)?.cri.nominalAnnual),
        f('Indexador do CRI', 'text', (s) => indexDiffText(cri(s).indexacao ?? { indexer: 'ipca', mode: 'atualizando' })),
        f('Fee estruturação', 'pct', (s) => num(cri(s).fee_estruturacao_pct)),
        f('Duration (m)', 'int', (s) => num(cri(s).duration_meses)),
        f('Carência (m)', 'int', (s) => num(cri(s).carencia_meses)),
        f('Zerar na venda', 'text', (s) =>
          cri(s).zerar_na_venda === true ? `Sim · pré-pag. ${ptMax2.format(num(cri(s).pre_pagamento_pct) ?? 0)}%` : 'Não',
        ),
        f('Juros carência no take-out', 'text', (s) => (cri(s).juros_carencia_take_out === true ? 'Sim' : 'Não')),
        f('Taxa pós-habite-se', 'text', (s) => (cri(s).indexacao_pos ? indexDiffText(cri(s).indexacao_pos) : 'taxa única')),
        f('Habite-se (mês)', 'int', (s) => num(cri(s).habite_se_mes) ?? r(s)?.cri.habiteSeMes),
        f('Periodicidade', 'text', (s) => PERIODS[String(cri(s).periodicidade_chamada)] ?? 'Mensal'),
        f('Liberação', 'text', (s) => (cri(s).liberacao_modo === 'conforme_custo' ? 'Conforme o desembolso' : 'Total no início')),
        f('Reserva DSRA', 'text', (s) => reserveText(cri(s).dsra_juros_meses, 'm', cri(s).dsra_juros_origem, cri(s).dsra_juros_cri_pct)),
        f('PMTs extras', 'text', (s) => reserveText(cri(s).pmts_extras_n, ' PMTs', cri(s).pmts_extras_origem, cri(s).pmts_extras_cri_pct)),
        f('Carrego descasamento', 'text', (s) =>
          cri(s).carrego_desc === true ? `Sim · ${sourceText(cri(s).carrego_desc_origem ?? 'cri', cri(s).carrego_desc_cri_pct)}` : 'Não',
        ),
      ],
    },
    {
      title: 'Equity',
      fields: [
        f('Aporte', 'text', (s) => (equity(s).aporte_modo === 'conforme_obra' ? 'Conforme a obra' : 'Total no início')),
        f('NOI do YoC (mês)', 'int', (s) => num(equity(s).yoc_noi_mes) ?? r(s)?.eqc.yocNoiMes),
        f('Sponsor (cash)', 'pct', (s) => num(equity(s).sponsor_pct)),
        f('Exit cap', 'pct', (s) => num(equity(s).exit_cap_rate)),
        f('Take-out (mês)', 'int', (s) => num(equity(s).take_out_mes)),
        f('Hurdle (a.a.)', 'pct', (s) => r(s)?.wf.hurdleAnnual),
        f('Promote', 'pct', (s) => num(equity(s).promote_pct)),
        f('Custo transação', 'pct', (s) => num(equity(s).custo_transacao_pct)),
      ],
    },
    {
      title: 'Resultado',
      fields: [
        f('CAPEX total', 'money', (s) => r(s)?.cc.capexTotal),
        f('Equity necessário', 'money', (s) => r(s)?.eqc.equityNec),
        f('YoC', 'pct', (s) => r(s)?.eqc.yoc),
        f('Dev spread', 'pct', (s) => r(s)?.eqc.devSpread),
        f('LTC', 'pct', (s) => r(s)?.eqc.ltc),
        f('LTV', 'pct', (s) => r(s)?.eqc.ltv),
        f('DSCR mín.', 'mult', (s) => r(s)?.flux.dscrMin),
        f('TIR equity (a.a.)', 'pct', (s) => r(s)?.equityReturns.tirEquity),
        f('TIR sponsor · cash (a.a.)', 'pct', (s) => r(s)?.equityReturns.tirSponsor),
        f('MOIC equity', 'mult', (s) => r(s)?.equityReturns.moicEquity),
        f('MOIC sponsor · cash', 'mult', (s) => r(s)?.equityReturns.moicSponsor),
        f('DY médio (a.a.)', 'pct', (s) => r(s)?.flux.dy),
        f('Valor de saída', 'money', (s) => r(s)?.flux.valorSaida),
        f('Margem de dev (R$)', 'money', (s) => r(s)?.eqc.devMargin),
      ],
    },
  ];
}

/** Items identified by id across the scenarios, in order of first appearance (CB first), named
 *  by the first scenario that gives them a name. */
function itemsAcross(scenarios: DiffScenario[], list: (s: DiffScenario) => JsonObject[]): { id: string; nome: string | null }[] {
  const items = new Map<string, { id: string; nome: string | null }>();
  for (const s of scenarios) {
    for (const it of list(s)) {
      const id = String(it.id);
      const nome = typeof it.nome === 'string' && it.nome.trim() !== '' ? it.nome : null;
      const known = items.get(id);
      if (!known) items.set(id, { id, nome });
      else if (known.nome === null && nome !== null) known.nome = nome;
    }
  }
  return [...items.values()];
}

function buildingFields(scenarios: DiffScenario[], kind: BuildingKind): Field[] {
  const rentKey = kind === 'galpoes' ? 'aluguel_galpao_m2_mes' : 'aluguel_patio_m2_mes';
  const listOf = (s: DiffScenario) => buildingsOf(obrasOf(s.data), kind);
  return itemsAcross(scenarios, listOf).flatMap((item, k) => {
    const name = item.nome ?? defaultName(kind, k + 1);
    const it = (s: DiffScenario) => listOf(s).find((b) => b.id === item.id);
    const loc = (s: DiffScenario) => group(s, 'locacao');
    // A lease field the item leaves empty falls back to the thesis-wide value, then to its default.
    const lease = (s: DiffScenario, field: string, fallback: string, dflt: number | null) => {
      const b = it(s);
      return b ? (num(b[field]) ?? num(loc(s)[fallback]) ?? dflt) : null;
    };
    const present = (s: DiffScenario, text: (b: JsonObject) => string) => {
      const b = it(s);
      return b ? text(b) : '—';
    };
    return [
      f(`${name} · Custo`, 'money', (s) => num(it(s)?.custo_total)),
      f(`${name} · ABL (m²)`, 'num', (s) => num(it(s)?.abl_m2)),
      f(`${name} · Início obra (mês)`, 'int', (s) => (it(s) ? (num(it(s)!.inicio_mes) ?? 0) : null)),
      f(`${name} · Prazo obra (m)`, 'int', (s) => num(it(s)?.prazo_meses)),
      f(`${name} · Curva desembolso`, 'text', (s) => present(s, (b) => curveText(b.curva))),
      f(`${name} · Aluguel (R$/m²)`, 'num', (s) => lease(s, 'aluguel_m2_mes', rentKey, null)),
      f(`${name} · Pagamento início (mês)`, 'int', (s) => lease(s, 'pagamento_inicio_mes', 'pagamento_inicio_mes', 0)),
      f(`${name} · Prazo contrato (m)`, 'int', (s) => lease(s, 'prazo_contrato_meses', 'prazo_contrato_meses', 0)),
      f(`${name} · Indexação aluguel`, 'text', (s) => present(s, (b) => indexDiffText(b.reajuste_indexacao ?? loc(s).reajuste_indexacao))),
      f(`${name} · Carência aluguel (m)`, 'int', (s) => lease(s, 'carencia_aluguel_meses', 'carencia_aluguel_meses', 0)),
    ];
  });
}

function softCostFields(scenarios: DiffScenario[]): Field[] {
  const listOf = (s: DiffScenario) => softCostsForEdit(obrasOf(s.data));
  return itemsAcross(scenarios, listOf).flatMap((item, k) => {
    const name = item.nome ?? `Soft cost ${k + 1}`;
    const present = (s: DiffScenario, text: (sc: JsonObject) => string) => {
      const sc = listOf(s).find((x) => x.id === item.id);
      return sc ? text(sc) : '—';
    };
    return [
      f(`${name} · Valor`, 'text', (s) => present(s, softValue)),
      f(`${name} · Permuta`, 'text', (s) => present(s, softSwap)),
      f(`${name} · Desembolso`, 'text', (s) => present(s, (sc) => (sc.seguir_obra === false ? curveText(sc.curva) : 'Segue a obra'))),
      f(`${name} · Fonte`, 'text', (s) => present(s, (sc) => sourceText(sc.fonte_financiamento ?? 'equity', sc.fonte_cri_pct))),
    ];
  });
}

// ---- the table ---------------------------------------------------------------------------

function printed(kind: DiffKind, v: number | string | null | undefined): string {
  if (typeof v === 'string') return v;
  if (typeof v !== 'number' || !Number.isFinite(v)) return '—';
  switch (kind) {
    case 'money':
      return moneyDot(v);
    case 'pct':
      return `${formatValue(v)}%`;
    case 'mult':
      return `${formatValue(v)}x`;
    case 'int':
      return pt0.format(Math.round(v));
    default:
      return formatValue(v);
  }
}

/** What two cells are compared by: numbers to the cent, texts as printed. */
function compareKey(kind: DiffKind, v: number | string | null | undefined): string {
  if (kind !== 'text' && typeof v === 'number' && Number.isFinite(v)) return `n:${round2(v)}`;
  return `t:${printed(kind, v)}`;
}

function rowOf(field: Field, scenarios: DiffScenario[]): DiffRow | null {
  const raw = scenarios.map((s) => field.read(s));
  const keys = raw.map((v) => compareKey(field.kind, v));
  if (keys.every((k) => k === keys[0])) return null;
  const numeric = field.kind !== 'text';
  const baseValue = typeof raw[0] === 'number' ? raw[0] : null;
  return {
    label: field.label,
    kind: field.kind,
    cells: raw.map((v, i) => {
      const value = numeric && typeof v === 'number' && Number.isFinite(v) ? v : null;
      return {
        text: printed(field.kind, v),
        value,
        differs: i > 0 && keys[i] !== keys[0],
        delta: i > 0 && numeric ? deltaAgainstBase(value, baseValue) : null,
      };
    }),
  };
}

export function differencesTable(scenarios: DiffScenario[]): DiffTable {
  if (scenarios.length < 2) return { state: 'few', message: FEW_SCENARIOS };
  const fixed = fixedGroups();
  const byTitle = new Map(fixed.map((g) => [g.title, g.fields]));
  const order: { title: string; fields: Field[] }[] = [
    { title: 'Terreno', fields: byTitle.get('Terreno')! },
    { title: 'Obras', fields: byTitle.get('Obras')! },
    { title: 'Galpões', fields: buildingFields(scenarios, 'galpoes') },
    { title: 'Pátios', fields: buildingFields(scenarios, 'patios') },
    { title: 'Locação', fields: byTitle.get('Locação')! },
    { title: 'Soft costs', fields: softCostFields(scenarios) },
    { title: 'Retrofit', fields: byTitle.get('Retrofit')! },
    { title: 'CRI', fields: byTitle.get('CRI')! },
    { title: 'Equity', fields: byTitle.get('Equity')! },
    { title: 'Resultado', fields: byTitle.get('Resultado')! },
  ];
  const groups = order
    .map((g) => ({ title: g.title, rows: g.fields.map((fd) => rowOf(fd, scenarios)).filter((row): row is DiffRow => row !== null) }))
    .filter((g) => g.rows.length > 0);
  const count = groups.reduce((n, g) => n + g.rows.length, 0);
  if (count === 0) return { state: 'identical', message: IDENTICAL };
  return { state: 'rows', count, countText: `${count} campo(s) diferem`, groups };
}
