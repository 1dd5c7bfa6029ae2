// The premises beside the statement: the scenario's inputs written as texts, section by section.
import { MISSING, formatArea, isMissingNumber } from '../../../../common/format';
import type { Indexacao, JsonObject, MacroSnapshot, NormalizedScenario, ScenarioResult } from '../../../engine/types';

export interface PremiseSection {
  titulo: string;
  /** A label starting with two spaces is a sub-item. */
  itens: { label: string; valor: string }[];
}

const int = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 0 });
const two = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

const n = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const obj = (v: unknown): JsonObject => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as JsonObject) : {});
const list = (v: unknown): JsonObject[] => (Array.isArray(v) ? v.map(obj) : []);
const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

const reais = (v: number | null): string => (isMissingNumber(v) ? MISSING : `R$ ${int.format(Math.round(v))}`);
const reaisM2 = (v: number | null): string => (isMissingNumber(v) ? MISSING : `R$ ${two.format(v)}`);
const pctText = (v: number | null): string => (isMissingNumber(v) ? MISSING : `${two.format(v)}%`);
const orDash = (v: number | null): string => (v === null ? MISSING : String(v));

const isIndex = (v: unknown): v is Indexacao => typeof v === 'object' && v !== null && typeof (v as Indexacao).indexer === 'string';

/** Every index the premises print, so their short forms can be asked of the engine first. */
export function premiseIndices(data: NormalizedScenario['data']): Indexacao[] {
  const found: Indexacao[] = [];
  const add = (v: unknown) => {
    if (isIndex(v)) found.push(v);
  };
  add(data.terreno.permuta_indexacao);
  for (const item of [...data.obras.galpoes, ...data.obras.patios]) add(item.reajuste_indexacao);
  add(data.locacao.reajuste_indexacao);
  add(data.cri.indexacao);
  add(data.cri.indexacao_pos);
  return found;
}

const SOURCE: Record<string, string> = { cri: 'CRI', equity: 'Equity', hibrido: 'Híbrido' };
const PAPEL: Record<string, string> = { sponsor: 'Sponsor', lp: 'LP', permutante: 'Permutante' };

export interface PremiseInput {
  data: NormalizedScenario['data'];
  /** The scenario as stored: the soft-cost section only lists a list it stores itself. */
  stored: JsonObject;
  result: ScenarioResult;
  macro: MacroSnapshot | null;
  /** Short form of an index ("IPCA + 7,20%"); "—" while unknown. */
  indexText: (spec: Indexacao) => string;
}

export function premisesList({ data, stored, result, macro, indexText }: PremiseInput): PremiseSection[] {
  const idx = (v: unknown) => (isIndex(v) ? indexText(v) : MISSING);
  const sections: PremiseSection[] = [];
  const t = data.terreno;
  const permutaPct = n(t.permuta_pct);
  sections.push({
    titulo: 'Terreno / Aquisição',
    itens: [
      { label: 'Valor do terreno', valor: reais(result.cc.terrenoValor ?? 0) },
      {
        label: 'Permuta',
        valor: permutaPct && permutaPct > 0 ? `${two.format(permutaPct)}% · ${t.permuta_remun_modo === 'travada' ? 'travada' : 'direta'}` : MISSING,
      },
      ...(permutaPct && permutaPct > 0 ? [{ label: '  Índice permuta', valor: idx(t.permuta_indexacao) }] : []),
      { label: 'ITBI', valor: pctText(n(t.itbi_pct)) },
      {
        label: 'Parcelamento',
        valor: t.parcelamento_modo === 'parcelado' && list(t.parcelas).length > 0 ? `${list(t.parcelas).length} parcelas` : 'à vista',
      },
    ],
  });

  const retro = data.retrofit;
  if (retro && (n(retro.valor_imovel) || n(result.flux.retro.criSaldoHoje))) {
    sections.push({
      titulo: 'Retrofit (imóvel existente)',
      itens: [
        { label: 'Valor atual do imóvel', valor: reais(result.flux.retro.valorImovel) },
        { label: 'CRI em andamento (hoje)', valor: reais(result.flux.retro.criSaldoHoje) },
        { label: 'Pagamento ao proprietário', valor: reais(result.flux.retro.pagamentoDono) },
        { label: 'Quitação do CRI (take-out)', valor: reais(result.flux.retro.criPayoff) },
      ],
    });
  }

  const obraItens: PremiseSection['itens'] = [];
  const prazoTese = n(data.obras.prazo_meses);
  const anchorTese = n(data.locacao.reajuste_inicio_mes);
  const inicioTese = n(data.locacao.pagamento_inicio_mes);
  const items = [
    ...data.obras.galpoes.map((g, i) => ({ g, name: text(g.nome) || `Galpão ${i + 1}` })),
    ...data.obras.patios.map((g, i) => ({ g, name: text(g.nome) || `Pátio ${i + 1}` })),
  ];
  for (const { g, name } of items) {
    const abl = n(g.abl_m2);
    const custo = n(g.custo_total);
    const perM2 = abl && custo ? ` (R$ ${int.format(Math.round(custo / abl))}/m²)` : '';
    const ini = n(g.pagamento_inicio_mes);
    const anchor = n(g.reajuste_inicio_mes) ?? anchorTese ?? ini ?? inicioTese ?? 0;
    obraItens.push(
      { label: name, valor: `${formatArea(abl)} · ${reais(custo)}${perM2}` },
      { label: '  Obra', valor: `${orDash(n(g.prazo_meses) ?? prazoTese)} m · início mês ${n(g.inicio_mes) ?? 0}` },
      {
        label: '  Aluguel',
        valor: `${reais(n(g.aluguel_m2_mes))}/m²·mês · ${orDash(n(g.prazo_contrato_meses))}m · início mês ${orDash(ini)}`,
      },
      { label: '  Reajuste', valor: isIndex(g.reajuste_indexacao) ? `${idx(g.reajuste_indexacao)} · desde mês ${anchor}` : MISSING },
    );
  }
  if (obraItens.length > 0) sections.push({ titulo: 'Obra & Locação', itens: obraItens });

  if (Array.isArray(obj(stored.obras).soft_costs)) {
    sections.push({
      titulo: 'Soft costs',
      itens: data.obras.soft_costs.map((s) => ({
        label: text(s.nome) || 'Soft cost',
        valor: `${
          n(s.pct) === null && n(s.valor) !== null
            ? reais(n(s.valor))
            : `${pctText(n(s.pct))} (${s.base === 'terreno_obra' ? 'terreno+obra' : s.base === 'cri' ? 'do CRI' : s.base === 'capex' ? 'do Capex' : 'obra'})`
        }${s.permuta ? ' · permuta' : ''}`,
      })),
    });
  }

  const c = data.cri;
  const cri = result.cri;
  const reservas = [
    n(c.dsra_juros_meses) ? `DSRA ${c.dsra_juros_meses}m de juros (${SOURCE[String(c.dsra_juros_origem)] ?? MISSING})` : '',
    n(c.pmts_extras_n) ? `${c.pmts_extras_n} PMTs extras (${SOURCE[String(c.pmts_extras_origem)] ?? MISSING})` : '',
    c.carrego_desc ? `descasamento (${SOURCE[String(c.carrego_desc_origem)] ?? MISSING})` : '',
  ].filter(Boolean);
  const nominal = (rate: number | null) => (rate === null ? '' : ` (≈ ${two.format(rate)}%/ano)`);
  const prePag = n(c.pre_pagamento_pct);
  sections.push({
    titulo: 'CRI',
    itens: [
      { label: 'Volume bruto', valor: reais(n(c.volume_bruto)) },
      { label: 'Fee estruturação', valor: pctText(n(c.fee_estruturacao_pct)) },
      { label: cri.temPosHabite ? 'Indexação · obra' : 'Indexação', valor: `${idx(c.indexacao)}${nominal(cri.nominalAnnual)}` },
      ...(cri.temPosHabite
        ? [{ label: 'Indexação · pós-habite-se', valor: `${idx(c.indexacao_pos)}${nominal(cri.nominalAnnualPos)} · a partir do mês ${cri.habiteSeMes}` }]
        : []),
      { label: 'Carência · Duration', valor: `${n(c.carencia_meses) ?? 0} · ${n(c.duration_meses) ?? 0} meses (SAC)` },
      { label: 'Liberação', valor: c.liberacao_modo === 'total_inicio' ? 'total no início' : `conforme custo (${String(c.periodicidade_chamada ?? 'mensal')})` },
      { label: 'Reserva de serviço', valor: reservas.length > 0 ? reservas.join(' + ') : 'nenhuma' },
      ...(result.eqc.reservaParada > 0 ? [{ label: 'Reserva parada', valor: reais(result.eqc.reservaParada) }] : []),
      { label: 'Zerar na venda', valor: c.zerar_na_venda ? (prePag ? `sim · multa ${two.format(prePag)}%` : 'sim') : 'não' },
    ],
  });

  const e = data.equity;
  sections.push({
    titulo: 'Equity & Saída',
    itens: [
      { label: 'Exit cap rate', valor: pctText(n(e.exit_cap_rate)) },
      { label: 'Take-out', valor: `mês ${orDash(n(e.take_out_mes))} · ${text(e.take_out_forma) || 'venda'}` },
      { label: 'Aporte', valor: e.aporte_modo === 'conforme_obra' ? 'conforme o desembolso' : 'total no início' },
      { label: 'Custo de transação', valor: pctText(n(e.custo_transacao_pct)) },
      ...result.cap.participants.map((p) => ({
        label: `  ${p.nome}`,
        valor: `${PAPEL[p.papel] ?? p.papel} · ${two.format(p.ownershipPct)}% · ${reais(p.capital)}`,
      })),
      ...result.wf.saidaPlan.map((s) => ({
        label: `  ${s.nome} · pagamento mês ${s.mes}`,
        valor:
          s.direcao === 'frente'
            ? `${reais(s.valor)} · reserva VP ${reais(s.reserva)}`
            : s.direcao === 'tras'
              ? `${reais(s.valor)} · antecipado`
              : reais(s.valor),
      })),
    ],
  });

  const abl = result.loc.ablGalpao > 0 ? result.loc.ablGalpao : result.loc.ablTotal;
  const perM2 = (anual: number | null) => (anual && abl > 0 ? `${reaisM2(anual / 12 / abl)}/m²` : MISSING);
  const noiSaida = result.flux.ok && result.flux.noiValuationMensal !== null ? result.flux.noiValuationMensal * 12 : null;
  sections.push({
    titulo: 'NOI das valorações',
    itens: [
      { label: 'NOI do YoC · mês', valor: `mês ${result.eqc.yocNoiMes}` },
      { label: '  NOI anual', valor: reais(result.eqc.noiAnual) },
      { label: '  R$/m²·mês', valor: perM2(result.eqc.noiAnual) },
      ...(result.flux.ok
        ? [
            { label: 'NOI do take-out · mês', valor: `mês ${orDash(result.flux.valMonth)}` },
            { label: '  NOI anual', valor: reais(noiSaida) },
            { label: '  R$/m²·mês', valor: perM2(noiSaida) },
          ]
        : []),
    ],
  });

  if (macro) {
    const rates: [string, string][] = [
      ['IPCA', 'ipca'],
      ['IGP-M', 'igpm'],
      ['INCC', 'incc'],
      ['CDI', 'cdi'],
      ['SELIC', 'selic'],
    ];
    sections.push({
      titulo: 'Macro (índices a.a.)',
      itens: rates.map(([label, key]) => {
        const v = n(macro[key]);
        return { label, valor: v === null ? MISSING : `${two.format(v * 100)}%` };
      }),
    });
  }
  return sections;
}
