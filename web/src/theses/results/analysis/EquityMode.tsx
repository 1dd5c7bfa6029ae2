import { useMemo } from 'react';
import { MISSING, formatArea } from '../../../common/format';
import { PanelBoundary } from '../../../common/PanelBoundary';
import type { ScenarioSlot } from '../../editors/inputPanel';
import type { Indexacao } from '../../engine/types';
import { HeatMap } from '../sensitivity/HeatMap';
import { Tornado } from '../sensitivity/Tornado';
import { useSensitivity } from '../sensitivity/useSensitivity';
import { Block, SeriesChart, ValueBars } from './charts';
import { money, mult, num, pct, pp, ratio, years } from './figureText';
import { CapTableView, Chips, Figures, Section, longestLease, propertyFacts, rentPerM2, type ModeProps } from './parts';
import { indexKey, useIndexTexts } from './useIndexTexts';

const EQUITY = 'var(--sky)';
const CRI = 'var(--violet)';
const PERMUTA = 'var(--amber)';
const BRIDGE_SHORT: Record<string, string> = {
  'Crescimento do NOI': 'Cresc. NOI',
  Desalavancagem: 'Desalav.',
  'Fee do CRI': 'Fee CRI',
  'Custos de saída': 'Custos',
  'Saída (líquida)': 'Saída',
  'Aluguel no hold': 'Aluguel',
  'Total devolvido': 'Total',
};
const LINE_COLORS = ['var(--chart-amber, var(--amber))', 'var(--sky)', 'var(--violet)', 'var(--positive)', 'var(--chart-magenta, var(--negative))'];

/** "Equity": the deal as its equity sees it. */
export default function EquityMode({ slot, property, record, macro }: ModeProps) {
  const r = slot.result;
  const sens = useSensitivity(slot.data, property, macro);
  const rentIndex = useMemo(() => {
    const data = slot.normalized?.data;
    const first = data ? [...data.obras.galpoes, ...data.obras.patios].map((g) => g.reajuste_indexacao).find((v) => v && typeof v === 'object') : null;
    return (first as Indexacao | null | undefined) ?? null;
  }, [slot.normalized]);
  const texts = useIndexTexts(useMemo(() => (rentIndex ? [rentIndex] : []), [rentIndex]));
  if (!r) return <p className="analysis-note">{slot.error ?? 'Calculando…'}</p>;

  const f = propertyFacts(record, r);
  const ret = r.equityReturns;
  const takeOut = r.eqc.takeOutE;
  const lease = longestLease(slot);
  const grids = sens.value?.grids ?? [];
  const tornados = sens.value?.tornados ?? [];
  const flowOk = r.flux.ok;

  const jRows = ret.acum.map((v, mes) => {
    const row: Record<string, number> = { mes, sponsor: v };
    for (const [key, curve] of Object.entries(ret.acumByKey)) row[key] = curve[mes] ?? 0;
    return row;
  });
  const holders = r.wf.ok ? r.wf.participants : [];
  const perHolder = holders.length > 1;
  const ltvDscr = r.flux.serie.map((s) => ({
    mes: s.mes,
    dscr: s.ds > 0 && s.noi > 0 ? s.noi / s.ds : null,
    ltv: s.valorAtivo ? (s.saldo / s.valorAtivo) * 100 : r.eqc.valorAtivo ? (s.saldo / r.eqc.valorAtivo) * 100 : null,
  }));
  const hasService = r.flux.serie.some((s) => s.ds > 0 || s.saldo > 0);

  return (
    <div className="analysis-mode" data-mode="equity">
      <header className="analysis-headline">
        <div className="analysis-property">
          <h3>{f.name}</h3>
          <p>{[f.tipologia, f.place].filter(Boolean).join(' · ')}</p>
          <p>
            {f.area} · {f.valor} · Proprietário {f.owner || MISSING}
          </p>
        </div>
        <Figures
          big
          label="Retorno"
          items={[
            { label: 'TIR do equity (a.a.)', text: pct(ret.tirEquity), sub: 'cash + permuta' },
            { label: 'TIR sponsor (a.a.)', text: pct(ret.tirSponsor), sub: 'cash-on-cash' },
            { label: 'MOIC', text: mult(ret.moicEquity), sub: `sponsor ${mult(ret.moicSponsor)}` },
          ]}
        />
        <p className="analysis-hold">
          {takeOut ? `em ${num(takeOut / 12, 1)} anos de hold · saída por venda do ativo` : 'defina o mês de saída (aba Equity)'}
        </p>
      </header>
      <Chips
        items={[
          { label: 'Hold', text: years(takeOut) },
          { label: 'Obra', text: r.cc.prazo > 0 ? `${r.cc.prazo} meses` : MISSING },
          { label: 'Exit cap', text: pct(r.eqc.exitCap) },
          { label: 'CRI', text: pct(r.cri.nominalAnnual) },
          { label: 'LTC', text: pct(r.eqc.ltc) },
          { label: 'Equity', text: pct((ratio(r.eqc.equityNec, r.cc.capexTotal) ?? Number.NaN) * 100) },
          { label: 'Contrato', text: lease ? `${lease} meses` : MISSING },
          { label: 'Indexação', text: rentIndex ? (texts.get(indexKey(rentIndex)) ?? MISSING) : MISSING },
          { label: 'ABL', text: formatArea(r.loc.ablTotal) },
          { label: 'NOI/ano', text: money(r.eqc.noiAnual) },
          { label: 'Margem de dev', text: money(r.eqc.devMargin) },
        ]}
      />
      <Figures
        label="Figuras"
        items={[
          { label: 'Equity nec.', text: money(r.eqc.equityNec) },
          { label: 'Pico de equity', text: money(r.credit.equityPeak) },
          ...(r.eqc.reservaJuros > 0 ? [{ label: 'Reserva de serviço', text: money(r.eqc.reservaJuros) }] : []),
          ...(r.flux.dy !== null ? [{ label: 'DY médio', text: pct(r.flux.dy) }] : []),
          { label: 'Aluguel R$/m²', text: rentPerM2(r) },
          { label: 'YoC', text: pct(r.eqc.yoc) },
          { label: 'Dev spread', text: pp(r.eqc.devSpread) },
          { label: 'DSCR mín.', text: mult(r.flux.dscrMin) },
          { label: 'LTV', text: pct(r.eqc.ltv) },
        ]}
      />

      <Section title="Qualidade do negócio">
        <PanelBoundary>
          <Block title="Sources & Uses">
            <h5>Origens</h5>
            <ValueBars
              items={[
                { label: 'Equity (cash)', value: r.eqc.equityNec, color: EQUITY, text: money(r.eqc.equityNec) },
                { label: 'CRI líquido', value: r.eqc.criLiquido, color: CRI, text: money(r.eqc.criLiquido) },
                { label: 'Permuta', value: r.cc.capexTotal - r.cc.capexCash, color: PERMUTA, text: money(r.cc.capexTotal - r.cc.capexCash) },
              ]}
            />
            <h5>Usos</h5>
            <ValueBars
              items={[
                { label: 'Terreno', value: r.cc.terrenoValor, color: 'var(--fg-muted)', text: money(r.cc.terrenoValor) },
                { label: 'ITBI', value: r.cc.itbi, color: 'var(--fg-muted)', text: money(r.cc.itbi) },
                { label: 'Obra', value: r.cc.custoObra, color: 'var(--fg-muted)', text: money(r.cc.custoObra) },
                { label: 'Soft costs', value: r.cc.softTotal, color: 'var(--fg-muted)', text: money(r.cc.softTotal) },
              ]}
            />
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block title="Yield-on-cost vs exit cap" aside={`Dev spread ${pp(r.eqc.devSpread)} · YoC − CRI ${pp(r.eqc.yoc !== null && r.cri.nominalAnnual !== null ? r.eqc.yoc - r.cri.nominalAnnual : null)}`}>
            <ValueBars
              items={[
                { label: 'YoC', value: r.eqc.yoc, color: 'var(--positive)', text: pct(r.eqc.yoc) },
                { label: 'Cap de saída', value: r.eqc.exitCap, color: PERMUTA, text: pct(r.eqc.exitCap) },
                { label: 'Custo CRI', value: r.cri.nominalAnnual, color: CRI, text: pct(r.cri.nominalAnnual) },
              ]}
            />
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block title="Contrato · locatário" empty={r.loc.noiMensal > 0 ? null : 'Nenhum item de locação preenchido.'}>
            <LeaseCards slot={slot} />
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block
            title="NOI mensal"
            empty={r.criLifeSerie.some((s) => s.noi > 0) ? null : 'Defina aluguel e início de pagamento (aba Locação).'}
          >
            <SeriesChart rows={r.criLifeSerie} x="mes" series={[{ key: 'noi', name: 'NOI', color: 'var(--positive)', kind: 'area' }]} />
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block title="Desembolso da tese / mês · por fonte" empty={r.sourceDisbursement.length > 0 ? null : 'Defina prazo e custo da obra (aba Obras).'}>
            <SeriesChart
              rows={r.sourceDisbursement}
              x="mes"
              series={[
                { key: 'equity', name: 'Equity', color: EQUITY, kind: 'bar', stack: 'f' },
                { key: 'cri', name: 'CRI', color: CRI, kind: 'bar', stack: 'f' },
                { key: 'permuta', name: 'Permuta (espécie)', color: PERMUTA, kind: 'bar', stack: 'f' },
              ]}
            />
          </Block>
        </PanelBoundary>
      </Section>

      <Section title="Qualidade do retorno">
        <PanelBoundary>
          <Block
            title="Bridge de criação de valor"
            wide
            empty={r.credit.bridge.length > 0 ? null : r.eqc.exitCap !== null && r.eqc.exitCap <= 0 ? 'Defina o exit cap.' : 'Defina saída, exit cap e início de pagamento p/ ver a bridge.'}
            aside={`MOIC cash-on-cash ${mult(ret.moicSponsor)} · MOIC cash+permuta ${mult(ret.moicEquity)} · reconciliado (demonstrativo)`}
          >
            <SeriesChart
              rows={r.credit.bridge.map((b) => ({ label: BRIDGE_SHORT[b.label] ?? b.label, pos: b.valor >= 0 ? b.valor : null, neg: b.valor < 0 ? b.valor : null }))}
              x="label"
              xLabel={(v) => String(v)}
              everyTick
              legend={false}
              series={[
                { key: 'pos', name: 'R$', color: 'var(--positive)', kind: 'bar', stack: 'b' },
                { key: 'neg', name: 'R$', color: 'var(--negative)', kind: 'bar', stack: 'b' },
              ]}
            />
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block
            title={perHolder ? 'Curva-J · por participante' : 'Curva-J / cash-on-cash'}
            empty={flowOk && ret.acum.length > 0 ? null : 'Defina saída, exit cap e início de pagamento p/ ver o fluxo do equity.'}
          >
            <SeriesChart
              rows={jRows}
              x="mes"
              series={
                perHolder
                  ? holders.map((h, i) => ({ key: h.key, name: h.nome, color: LINE_COLORS[i % LINE_COLORS.length] ?? 'var(--fg)', kind: 'line' as const }))
                  : [{ key: 'sponsor', name: 'Sponsor', color: 'var(--sky)', kind: 'area' }]
              }
              refs={[{ y: 0, label: '' }]}
            />
          </Block>
        </PanelBoundary>
        {grids
          .filter((g) => g.id !== 'criAluguelDscrMin')
          .map((g) => (
            <PanelBoundary key={g.id}>
              <HeatMap grid={g} />
            </PanelBoundary>
          ))}
        {tornados
          .filter((t) => t.id !== 'dscrMin')
          .map((t) => (
            <PanelBoundary key={t.id}>
              <Tornado tornado={t} />
            </PanelBoundary>
          ))}
        {sens.error && <p className="thesis-error">{sens.error}</p>}
        <PanelBoundary>
          <Block title="Cap table">
            <CapTableView result={r} />
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block
            title="LTV · DSCR"
            empty={!flowOk ? 'Defina saída, NOI e o CRI p/ ver LTV/DSCR.' : hasService ? null : 'Defina NOI e o serviço do CRI.'}
          >
            <SeriesChart
              rows={ltvDscr}
              x="mes"
              left={(v) => `${num(v, 0)}%`}
              right={(v) => `${num(v, 2)}x`}
              series={[
                { key: 'ltv', name: 'LTV', color: CRI, kind: 'area' },
                { key: 'dscr', name: 'DSCR', color: 'var(--positive)', kind: 'line', axis: 'right' },
              ]}
              refs={[{ y: 1, label: 'DSCR · break-even 1,0x', axis: 'right' }]}
            />
          </Block>
        </PanelBoundary>
      </Section>
    </div>
  );
}

function LeaseCards({ slot }: { slot: ScenarioSlot }) {
  const data = slot.normalized?.data;
  if (!data) return null;
  const items = [
    ...data.obras.galpoes.map((g, i) => ({ g, name: typeof g.nome === 'string' && g.nome ? g.nome : `Galpão ${i + 1}` })),
    ...data.obras.patios.map((g, i) => ({ g, name: typeof g.nome === 'string' && g.nome ? g.nome : `Pátio ${i + 1}` })),
  ].filter(({ g }) => typeof g.aluguel_m2_mes === 'number' && g.aluguel_m2_mes > 0);
  const n = (v: unknown) => (typeof v === 'number' ? v : null);
  return (
    <div className="lease-cards">
      {items.map(({ g, name }) => (
        <div key={String(g.id ?? name)} className="lease-card">
          <strong>{name}</strong>
          <span>{formatArea(n(g.abl_m2))}</span>
          <span>R$ {num(n(g.aluguel_m2_mes))}/m²·mês</span>
          <span>{n(g.prazo_contrato_meses) ? `${String(g.prazo_contrato_meses)} meses` : MISSING} · início mês {n(g.pagamento_inicio_mes) ?? MISSING}</span>
        </div>
      ))}
    </div>
  );
}
