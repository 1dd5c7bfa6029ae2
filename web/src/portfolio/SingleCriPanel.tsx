import { lazy, Suspense } from 'react';
import { MonthCountField, NumberField } from '../common/fields';
import { NUMBER_LIMITS } from '../common/numericTyping';
import { ReserveRows } from '../theses/editors/cri/ReserveRows';
import { IndexEditor, NEW_INDEXACAO, Segmented } from '../theses/editors/kit';
import type { Indexacao, PortfolioResult, SingleCri } from '../theses/engine/types';
import { money, mult, papel, pct } from './model/format';
import type { Portfolio } from './record/shape';
import type { StructurePatch } from './store/multiThesisStore';

const JCurveChart = lazy(() => import('./JCurveChart'));

const UMBRELLA_NOTE =
  'Guarda-chuva: 1 CRI só, mas cada tese vende no SEU take-out e quita a fatia dela. A fatia é por CAPEX (volume × CAPEX da tese ÷ CAPEX total); o papel é juros sobre o saldo e cada venda libera a fatia. O NOI da tese vendida sai do serviço. Como a quitação é por venda (juros-only), carência e amortização não se aplicam aqui — valem só na saída alinhada.';
const TERM_NOTE =
  'A amortização que você digita é o prazo do CONTRATO e roda DEPOIS da carência (obra, só juros) — atrelada ao recebível. Ex.: contrato 240m + obra 18m → total 258.';
const PARKING_NOTE =
  'No fundo único, o equity entra todo no m0; o que ainda não foi consumido pela obra de cada tese fica parado rendendo por este índice até a tese usar. Vazio → usa a indexação da reserva DSRA acima.';

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const PERIODS = [
  { value: 'mensal', label: 'Mensal' },
  { value: 'trimestral', label: 'Trimestral' },
  { value: 'semestral', label: 'Semestral' },
  { value: 'anual', label: 'Anual' },
];
const LIBERACOES = [
  { value: 'conforme_custo', label: 'conforme custo' },
  { value: 'total_inicio', label: 'total no início' },
] as const;
const SAIDAS = [
  { value: 'alinhado', label: 'alinhada (1 take-out)' },
  { value: 'guarda_chuva', label: 'por tese (guarda-chuva)' },
] as const;

function Fig({ label, value, figure }: { label: string; value: string; figure?: string }) {
  return (
    <div className="pf-fig">
      <span className="pf-fig-label">{label}</span>
      <span className="pf-fig-value" data-figure={figure}>
        {value}
      </span>
    </div>
  );
}

export function SingleCriPanel(props: { portfolio: Portfolio; result: PortfolioResult; onChange: (patch: StructurePatch) => void }) {
  const { portfolio: p, result, onChange } = props;
  const cfg = p.criUnico ?? {};
  const single = result.singleCri;
  const umbrella = p.exitModo === 'guarda_chuva';
  const setCri = (patch: Record<string, unknown>) => onChange({ criUnico: patch });
  const carencia = num(cfg.carencia_meses);
  const duration = num(cfg.duration_meses);
  const liberacao = cfg.liberacao_modo === 'total_inicio' ? 'total_inicio' : 'conforme_custo';
  const suggested = result.combined.exitSugeridoMes;

  return (
    <section className="pf-single" aria-label="CRI único">
      <div className="pf-box pf-single-settings">
        <div className="pf-box-head">
          <h3>Estruturar 1 CRI pro projeto todo</h3>
          <button
            type="button"
            className="btn-ghost"
            disabled={!single}
            onClick={() => single && setCri({ carencia_meses: single.sugestao.carencia_meses, duration_meses: single.sugestao.duration_meses })}
          >
            Sugerir prazo
          </button>
        </div>
        <div className="pf-fields">
          <label className="pf-field">
            <span>Volume</span>
            <NumberField label="Volume" value={num(cfg.volume_bruto)} max={NUMBER_LIMITS.money} onChange={(v) => setCri({ volume_bruto: v })} />
          </label>
          <label className="pf-field">
            <span>Fee estrut.</span>
            <NumberField label="Fee estrut." value={num(cfg.fee_estruturacao_pct)} max={100} onChange={(v) => setCri({ fee_estruturacao_pct: v })} />
          </label>
          <label className="pf-field">
            <span>Carência</span>
            <MonthCountField label="Carência" value={carencia} onChange={(v) => setCri({ carencia_meses: v })} />
          </label>
          <label className="pf-field">
            <span>Amortização</span>
            <MonthCountField label="Amortização" value={duration} onChange={(v) => setCri({ duration_meses: v })} />
          </label>
        </div>
        <p className="pf-note">
          Prazo total: {single?.schedule.durationTotal ?? (carencia ?? 0) + (duration ?? 0)} meses (= carência + amortização). {TERM_NOTE}
        </p>
        <div className="pf-field pf-field--wide">
          <span>
            Indexação {single?.schedule.nominalAnnual != null && <em>· ≈ {single.schedule.nominalAnnual.toFixed(2)}%/ano nominal</em>}
          </span>
          <IndexEditor label="Indexação do CRI único" value={cfg.indexacao as Indexacao | undefined} onChange={(v) => setCri({ indexacao: v })} />
        </div>
        <div className="pf-row">
          <span>Liberação:</span>
          <Segmented label="Liberação" value={liberacao} options={LIBERACOES} onChange={(v) => setCri({ liberacao_modo: v })} />
          {liberacao === 'conforme_custo' && (
            <select
              className="field-input"
              aria-label="Periodicidade da chamada"
              value={typeof cfg.periodicidade_chamada === 'string' ? cfg.periodicidade_chamada : 'mensal'}
              onChange={(e) => setCri({ periodicidade_chamada: e.target.value })}
            >
              {PERIODS.map((o) => (
                <option key={o.value} value={o.value}>
                  {o.label}
                </option>
              ))}
            </select>
          )}
          <label className="pf-check">
            <input type="checkbox" checked={cfg.usado_terreno === true} onChange={(e) => setCri({ usado_terreno: e.target.checked })} /> financia terreno
          </label>
          <label className="pf-check">
            <input type="checkbox" checked={cfg.usado_itbi === true} onChange={(e) => setCri({ usado_itbi: e.target.checked })} /> financia ITBI
          </label>
        </div>
        <div className="pf-row">
          <span>Saída:</span>
          <Segmented label="Saída" value={p.exitModo ?? 'alinhado'} options={SAIDAS} onChange={(v) => onChange({ exitModo: v })} />
          {!umbrella && (
            <>
              <span>Take-out (mês):</span>
              <MonthCountField label="Take-out (mês)" value={p.exitMes ?? suggested} onChange={(v) => onChange({ exitMes: v })} />
              <button type="button" className="btn-link" title={`sugestão: mês ${suggested} (último take-out)`} onClick={() => onChange({ exitMes: null })}>
                sugerir {suggested}
              </button>
            </>
          )}
        </div>
        {umbrella && <p className="pf-note">{UMBRELLA_NOTE}</p>}
        <div className="pf-fields">
          <label className="pf-check">
            <input type="checkbox" checked={cfg.zerar_na_venda === true} onChange={(e) => setCri({ zerar_na_venda: e.target.checked })} /> zerar CRI na venda
          </label>
          {cfg.zerar_na_venda === true && (
            <label className="pf-field">
              <span>multa pré-pag:</span>
              <NumberField label="multa pré-pag" value={num(cfg.pre_pagamento_pct)} max={100} onChange={(v) => setCri({ pre_pagamento_pct: v })} />
              <em>% sobre o saldo</em>
            </label>
          )}
        </div>
        <div className="pf-reserve-rows">
          <ReserveRows
            label="CRI único"
            fields={{ stored: (key) => cfg[key], normalized: () => undefined, write: setCri }}
            amounts={{ dsra: money(single?.schedule.reservaDsra), pmts: money(single?.schedule.reservaPmts), carry: money(single?.schedule.reservaDesc) }}
          />
        </div>
        {single && <ReserveSummary single={single} />}
        {umbrella && (
          <div className="pf-field pf-field--wide">
            <span>Caixa parado do fundo · guarda-chuva</span>
            {cfg.parking_equity_indexacao ? (
              <div className="pf-row">
                <IndexEditor
                  label="Caixa parado do fundo"
                  value={cfg.parking_equity_indexacao as Indexacao}
                  onChange={(v) => setCri({ parking_equity_indexacao: v })}
                />
                <button type="button" className="btn-link" onClick={() => setCri({ parking_equity_indexacao: null })}>
                  limpar
                </button>
              </div>
            ) : (
              <div className="pf-row">
                <em>vazio · rende pela indexação da DSRA</em>
                <button type="button" className="btn-link" onClick={() => setCri({ parking_equity_indexacao: NEW_INDEXACAO })}>
                  definir índice
                </button>
              </div>
            )}
            <p className="pf-note">{PARKING_NOTE}</p>
          </div>
        )}
      </div>
      {single ? <SingleCriResults single={single} umbrella={umbrella} /> : <p className="pf-empty">Informe o volume do CRI único.</p>}
    </section>
  );
}

function ReserveSummary({ single }: { single: SingleCri }) {
  const s = single.schedule;
  const exit = single.aligned ?? single.umbrella;
  const yieldGain = exit ? exit.reservasSaida - s.reservaParada : 0;
  return (
    <p className="pf-reserves" data-figure="reservas">
      <span>Reserva parada (garantia): {money(s.reservaParada)}</span>
      <span> · pelo CRI {money(s.reservaParadaCri)}</span>
      <span> · pelo equity {money(s.reservaParadaEquity)}</span>
      {yieldGain > 1 && <span> · rendimento +{money(yieldGain)}</span>}
      {exit && <span> · carrego (equity paga) {money(exit.carry)}</span>}
      <span> · LTC {pct(s.ltc)}</span>
    </p>
  );
}

function SingleCriResults({ single, umbrella }: { single: SingleCri; umbrella: boolean }) {
  const s = single.schedule;
  const exit = single.aligned ?? single.umbrella;
  const returns = { tir: single.returns.tirEquity, moic: single.returns.moicEquity };
  const dscrMin = single.umbrella ? single.umbrella.dscrMin : s.dscrMin;
  const serie = s.serie.filter((r) => r.noi !== 0 || r.ds !== 0 || r.saldo !== 0);
  return (
    <>
      <div className="pf-boxes">
        <div className="pf-box">
          <h3>Equity sob o CRI único</h3>
          <Fig label="CRI líquido" value={money(s.criLiquido)} />
          <Fig label="Reserva parada" value={money(s.reservaParada)} />
          <Fig label="Equity necessário" value={money(exit?.equityNec)} figure="single-equityNec" />
          <Fig label="LTC" value={pct(s.ltc)} />
          {umbrella ? (
            <Fig label="Saída" value={`por tese (até mês ${exit?.exitMes ?? 0})`} figure="single-exit" />
          ) : (
            <Fig label="Take-out (alinhado)" value={`mês ${exit?.exitMes ?? 0}`} figure="single-exit" />
          )}
        </div>
        <div className="pf-box">
          <h3>Retorno sob o CRI único</h3>
          <Fig label="TIR equity (a.a.)" value={pct(returns.tir)} figure="single-tir" />
          <Fig label="MOIC" value={mult(returns.moic)} figure="single-moic" />
          <Fig label="DSCR mín. (CRI)" value={mult(dscrMin)} />
          {umbrella ? <Fig label="Estrutura" value="juros-only · libera por venda" /> : <Fig label="WAL (CRI)" value={s.wal === null ? '—' : `${s.wal.toFixed(2)} anos`} />}
        </div>
      </div>
      {single.umbrella && single.umbrella.releases.length > 0 && (
        <div className="pf-box">
          <h3>Liberações por tese — cada venda quita a fatia por CAPEX</h3>
          <table className="pf-table">
            <thead>
              <tr>
                <th>Tese</th>
                <th className="num">Mês</th>
                <th className="num">CAPEX</th>
                <th className="num">Fatia CRI</th>
                <th className="num">Venda</th>
                <th className="num">Líquido p/ equity</th>
              </tr>
            </thead>
            <tbody>
              {single.umbrella.releases.map((r) => (
                <tr key={r.key}>
                  <td>{r.nome}</td>
                  <td className="num">{r.mes}</td>
                  <td className="num">{money(r.capex)}</td>
                  <td className="num">{money(r.slice)}</td>
                  <td className="num">{money(r.valorAtivo)}</td>
                  <td className="num">{money(r.liquido)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <div className="pf-box">
        <h3>Equity por empresa · sob o CRI único (waterfall)</h3>
        <table className="pf-table">
          <thead>
            <tr>
              <th>Empresa</th>
              <th>Papel</th>
              <th className="num">Capital</th>
              <th className="num">TIR a.a.</th>
              <th className="num">MOIC</th>
            </tr>
          </thead>
          <tbody>
            {single.waterfall.map((c) => (
              <tr key={c.key}>
                <td>{c.nome}</td>
                <td>{papel(c.papel)}</td>
                <td className="num">{money(c.capital)}</td>
                <td className="num">{pct(c.tir)}</td>
                <td className="num">{mult(c.moic)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <h4>Curva-J por participante · sob o CRI único</h4>
        <Suspense fallback={<div className="pf-chart" />}>
          <JCurveChart series={single.waterfall} />
        </Suspense>
      </div>
      <div className="pf-cards">
        <Fig label="Volume" value={money(s.volume)} />
        <Fig label="LTC" value={pct(s.ltc)} />
        <Fig label="LTV" value={pct(s.ltv)} />
        <Fig label="DSCR mín." value={mult(s.dscrMin)} />
        <Fig label="Break-even" value={s.breakEven === null ? '—' : `mês ${s.breakEven}`} />
        <Fig label="WAL" value={s.wal === null ? '—' : `${s.wal.toFixed(2)} anos`} />
      </div>
      <div className="pf-box">
        <h3>CRI único · NOI × serviço × saldo (como se não vendesse)</h3>
        <div className="pf-scroll">
          <table className="pf-table">
            <thead>
              <tr>
                <th className="num">Mês</th>
                <th className="num">NOI</th>
                <th className="num">Serviço</th>
                <th className="num">Juros</th>
                <th className="num">Amort.</th>
                <th className="num">Saldo devedor</th>
              </tr>
            </thead>
            <tbody>
              {serie.map((r) => (
                <tr key={r.mes}>
                  <td className="num">{r.mes}</td>
                  <td className="num">{money(r.noi)}</td>
                  <td className="num">{money(r.ds)}</td>
                  <td className="num">{money(r.juros)}</td>
                  <td className="num">{money(r.amort)}</td>
                  <td className="num">{money(r.saldo)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <p className="pf-note">
          A estrutura é montada sobre os custos e o NOI combinados de todas as teses; as tabelas “Por tese / Por empresa” acima seguem na visão portfólio.
        </p>
      </div>
    </>
  );
}
