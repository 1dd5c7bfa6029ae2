import { useMemo } from 'react';
import { MISSING } from '../../../common/format';
import { PanelBoundary } from '../../../common/PanelBoundary';
import type { Indexacao } from '../../engine/types';
import { HeatMap } from '../sensitivity/HeatMap';
import { Tornado } from '../sensitivity/Tornado';
import { useSensitivity } from '../sensitivity/useSensitivity';
import { Block, SeriesChart, ValueBars } from './charts';
import { money, mult, num, pct, pp, years } from './figureText';
import { Chips, Figures, Section, propertyFacts, rentPerM2, type ModeProps } from './parts';
import { indexKey, useIndexTexts } from './useIndexTexts';

const dscrTone = (v: number | null) => (v === null ? undefined : v < 1 ? 'neg' : v < 1.2 ? 'warn' : 'pos');

/** "CRI": the debt over its whole life, as if the asset were never sold. */
export default function CriMode({ slot, property, record, macro }: ModeProps) {
  const r = slot.result;
  const sens = useSensitivity(slot.data, property, macro);
  const specs = useMemo(() => {
    const c = r?.cri;
    return c ? [c.indexacao, ...(c.temPosHabite && c.indexacaoPos ? [c.indexacaoPos] : [])] : [];
  }, [r?.cri]);
  const texts = useIndexTexts(specs);
  if (!r) return <p className="analysis-note">{slot.error ?? 'Calculando…'}</p>;

  const f = propertyFacts(record, r);
  const c = r.cri;
  const idx = (spec: Indexacao | null) => (spec ? (texts.get(indexKey(spec)) ?? MISSING) : MISSING);
  const obraIdx = idx(c.indexacao);
  const posIdx = c.temPosHabite ? idx(c.indexacaoPos) : obraIdx;
  const life = r.criLifeSerie;
  const hasBalance = life.some((s) => s.saldo > 0);
  const hasService = life.some((s) => s.ds > 0);
  const breakEven = r.breakEvenMes;
  const sm = r.credit.safetyMargin;
  const col = r.credit.collateral;
  const grid = sens.value?.grids.find((g) => g.id === 'criAluguelDscrMin');
  const tornado = sens.value?.tornados.find((t) => t.id === 'dscrMin');

  return (
    <div className="analysis-mode" data-mode="cri">
      <header className="analysis-headline">
        {r.credit.ltcAcima100 && (
          <p className="analysis-warning" role="alert">
            ⚠ LTC {pct(r.eqc.ltc)} acima de 100%: a dívida (CRI + reserva por cima) passa o CAPEX em {money(r.eqc.ltcExcesso)} — o CRI não pode financiar
            mais que o custo. Esse valor é equity faltando (ou reduza o volume do CRI / mude a reserva pra equity).
          </p>
        )}
        <div className="analysis-property">
          <h3>{f.name}</h3>
          <p>
            {[f.tipologia, f.place].filter(Boolean).join(' · ')}
            {f.owner ? ` · Proprietário ${f.owner}` : ''}
          </p>
        </div>
        <Figures
          big
          label="Dívida"
          items={[
            ...(c.temPosHabite
              ? [
                  { label: 'Taxa nom. · obra (a.a.)', text: pct(c.nominalAnnual) },
                  { label: 'Taxa nom. · pós (a.a.)', text: pct(c.nominalAnnualPos) },
                ]
              : [{ label: 'Taxa nominal (a.a.)', text: pct(c.nominalAnnual) }]),
            { label: 'DSCR mín.', text: mult(r.criLifeDscrMin), tone: dscrTone(r.criLifeDscrMin) },
          ]}
        />
        <p className="analysis-hold">
          {c.durationTotal && c.nominalAnnual !== null
            ? `${obraIdx} → ${posIdx} · duration ${num(c.durationTotal / 12, 1)} anos`
            : 'defina prazo e taxa do CRI'}
        </p>
      </header>
      <Chips
        items={[
          { label: 'Volume', text: money(c.volume) },
          ...(c.temPosHabite
            ? [
                { label: 'Indexador · obra', text: obraIdx },
                { label: 'Indexador · pós-habite', text: `${posIdx} · mês ${c.habiteSeMes}` },
              ]
            : [{ label: 'Indexador', text: obraIdx }]),
          { label: 'Duration', text: years(c.durationTotal) },
          { label: 'Carência', text: c.carencia !== null ? `${c.carencia} meses` : MISSING },
          { label: 'SAC', text: c.prazoSac !== null ? `${c.prazoSac} meses` : MISSING },
          { label: 'LTC', text: `${pct(r.eqc.ltc)}${r.eqc.ltcExcesso > 0 ? ` · +${money(r.eqc.ltcExcesso)} acima do CAPEX` : ''}` },
          { label: 'Liberação', text: c.liberacaoModo === 'total_inicio' ? 'total no início' : 'conforme o custo' },
          { label: 'Reserva parada', text: money(r.eqc.reservaParada) },
          { label: 'Pré-pag.', text: c.zerarNaVenda && c.prePagPct ? `na venda · ${pct(c.prePagPct)}` : MISSING },
        ]}
      />
      <Figures
        label="Figuras"
        items={[
          { label: 'DSCR mín.', text: mult(r.criLifeDscrMin), tone: dscrTone(r.criLifeDscrMin) },
          { label: 'DSCR médio', text: mult(r.criLifeDscrMedio) },
          { label: 'LTC', text: pct(r.eqc.ltc) },
          { label: 'LTV entrada', text: pct(r.eqc.ltv) },
          { label: 'LTV saída', text: pct(r.credit.ltvSaida) },
          { label: 'WAL', text: r.credit.wal !== null ? `${num(r.credit.wal)} anos` : MISSING },
          { label: 'Aluguel R$/m²', text: rentPerM2(r) },
          { label: 'NOI/ano', text: money(r.eqc.noiAnual) },
          { label: 'YoC', text: pct(r.eqc.yoc) },
          { label: 'Dev spread', text: pp(r.eqc.devSpread) },
          { label: 'Fee estrut.', text: money(c.feeValor) },
          { label: 'CAPEX', text: money(r.cc.capexTotal) },
        ]}
      />

      <Section title="Capacidade de pagamento">
        <PanelBoundary>
          <Block
            title="NOI vs serviço da dívida"
            wide
            empty={hasService ? null : 'Defina NOI e o serviço do CRI.'}
            aside={breakEven !== null ? `break-even m${breakEven} (${num(breakEven / 12, 1)} anos)` : undefined}
          >
            <SeriesChart
              rows={life}
              x="mes"
              series={[
                { key: 'noi', name: 'NOI', color: 'var(--positive)', kind: 'area' },
                { key: 'ds', name: 'Serviço', color: 'var(--negative)', kind: 'line' },
              ]}
              refs={breakEven !== null ? [{ x: breakEven, label: `break-even m${breakEven}` }] : []}
            />
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block title="LTV · DSCR" empty={hasService || hasBalance ? null : 'Defina NOI e o serviço do CRI.'}>
            <SeriesChart
              rows={life.map((s) => ({
                mes: s.mes,
                dscr: s.ds > 0 && s.noi > 0 ? s.noi / s.ds : null,
                ltv: s.valorAtivo ? (s.saldo / s.valorAtivo) * 100 : null,
              }))}
              x="mes"
              left={(v) => `${num(v, 0)}%`}
              right={(v) => `${num(v, 2)}x`}
              series={[
                { key: 'ltv', name: 'LTV', color: 'var(--violet)', kind: 'area' },
                { key: 'dscr', name: 'DSCR', color: 'var(--positive)', kind: 'line', axis: 'right' },
              ]}
              refs={[{ y: 1, label: 'DSCR · break-even 1,0x', axis: 'right' }]}
            />
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block title="Margem de segurança" empty={r.criLifeDscrMin !== null ? null : 'Defina NOI e o serviço do CRI.'}>
            {r.criLifeDscrMin !== null && r.criLifeDscrMin < 1 ? (
              <p className="analysis-statement tone-neg">
                <strong>{'< 1,0x'}</strong> DSCR abaixo de 1,0x no pior mês — o NOI não cobre o serviço da dívida.
              </p>
            ) : (
              <p className={`analysis-statement tone-${r.credit.safetyFaixa === 'atencao' ? 'warn' : 'pos'}`}>
                <strong>{pct(sm)}</strong> O NOI pode cair {pct(sm)} até a cobertura bater 1,0x (DSCR mín {mult(r.criLifeDscrMin)}).
              </p>
            )}
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block title="Casamento ativo-passivo">
            <AlmChecks result={r} />
          </Block>
        </PanelBoundary>
      </Section>

      <Section title="Estrutura & amortização">
        <PanelBoundary>
          <Block title="Serviço da dívida / mês" empty={hasService ? null : 'Defina NOI e o serviço do CRI.'}>
            <SeriesChart
              rows={r.criLife.chartData}
              x="mes"
              series={[
                { key: 'juros', name: 'Juros', color: 'var(--amber)', kind: 'bar', stack: 's' },
                { key: 'amort', name: 'Amortização', color: 'var(--violet)', kind: 'bar', stack: 's' },
              ]}
            />
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block title="Saldo devedor · perfil de amortização" empty={hasBalance ? null : 'Defina volume e prazos do CRI.'}>
            <SeriesChart rows={life} x="mes" series={[{ key: 'saldo', name: 'Saldo', color: 'var(--violet)', kind: 'area' }]} />
          </Block>
        </PanelBoundary>
        <PanelBoundary>
          <Block
            title="Cap realizado / ano · NOI ÷ CAPEX"
            empty={r.capPorAno.some((y) => y.noi > 0) ? null : 'Defina aluguel e início de pagamento (aba Locação).'}
          >
            <ValueBars
              items={r.capPorAno.map((y) => ({ label: `Ano ${y.ano}`, value: y.cap, color: 'var(--positive)', text: `${pct(y.cap)} · ${money(y.noi)}` }))}
            />
          </Block>
        </PanelBoundary>
      </Section>

      <Section title="Sensibilidade da cobertura">
        {grid && (
          <PanelBoundary>
            <HeatMap grid={grid} />
          </PanelBoundary>
        )}
        {tornado && (
          <PanelBoundary>
            <Tornado tornado={tornado} />
          </PanelBoundary>
        )}
        {sens.error && <p className="thesis-error">{sens.error}</p>}
        <PanelBoundary>
          <Block title="Fire sale · recuperação" empty={col ? null : 'Defina exit cap, NOI e o volume do CRI.'}>
            {col && (
              <>
                <p className={`analysis-statement tone-${col.faixa === 'positiva' ? 'pos' : col.faixa === 'atencao' ? 'warn' : 'neg'}`}>
                  <strong>Colchão de garantia {pct(col.colchao)}</strong> O ativo pode cair {pct(col.colchao)} até o CRI ficar descoberto (LTV {pct(r.eqc.ltv)}).
                </p>
                <ul className="fire-sale">
                  {col.stress.map((s) => (
                    <li key={s.queda} className={s.coberto ? 'tone-pos' : 'tone-neg'}>
                      <span>Venda −{s.queda}%</span> <span>{money(s.venda)}</span>{' '}
                      <span>{s.coberto ? `coberto · sobra ${money(s.diferenca)}` : `déficit ${money(Math.abs(s.diferenca))}`}</span>
                    </li>
                  ))}
                </ul>
              </>
            )}
          </Block>
        </PanelBoundary>
      </Section>
    </div>
  );
}

function AlmChecks({ result }: { result: NonNullable<ModeProps['slot']['result']> }) {
  const { almIndexador: i, almPrazo: p, almCarencia: g } = result.credit;
  const rows: { ok: boolean | null; text: string }[] = [
    {
      ok: i.ok,
      text:
        i.ok === true
          ? `Indexador casado — CRI e aluguel em ${i.cri ?? MISSING}.`
          : i.ok === false
            ? `Descasamento — CRI ${i.cri ?? MISSING} × aluguel ${i.aluguel ?? MISSING} (risco de base).`
            : 'Indexador do aluguel não definido.',
    },
    {
      ok: p.ok,
      text:
        p.ok === true
          ? `Contrato (${p.contrato}m) cobre o CRI (${p.duration}m).`
          : p.ok === false
            ? `Contrato (${p.contrato}m) < CRI (${p.duration}m) — risco de re-leasing/refi no fim.`
            : 'Prazo de contrato ou duration não definidos.',
    },
    {
      ok: g.ok,
      text: g.reserva
        ? 'Reserva de serviço cobre o gap (DSRA/PMTs/descasamento).'
        : g.ok === true
          ? `Carência (${g.carencia}m) cobre o início da receita (mês ${g.inicioReceita}).`
          : g.ok === false
            ? `Receita só no mês ${g.inicioReceita} > carência (${g.carencia}m) — gap de cobertura na obra.`
            : 'Carência ou início da receita não definidos.',
    },
  ];
  return (
    <ul className="alm-checks">
      {rows.map((row) => (
        <li key={row.text} className={row.ok === true ? 'tone-pos' : row.ok === false ? 'tone-neg' : 'tone-dim'}>
          <span aria-hidden="true">{row.ok === true ? '✓' : row.ok === false ? '✗' : '?'}</span> {row.text}
        </li>
      ))}
    </ul>
  );
}
