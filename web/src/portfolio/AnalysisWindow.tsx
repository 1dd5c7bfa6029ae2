import { lazy, Suspense, useState } from 'react';
import { Dialog } from '../common/Dialog';
import { round2 } from '../common/round';
import type { SavedProperty } from '../platform/platformApi';
import { Segmented } from '../theses/editors/kit';
import type { MacroSnapshot, PortfolioResult } from '../theses/engine/types';
import { DealAnalysis, DealChips } from './DealAnalysis';
import { money, mult, papel, pct } from './model/format';

const JCurveChart = lazy(() => import('./JCurveChart'));
const SeriesChart = lazy(() => import('./SeriesChart'));

export type AnalysisMode = 'equity' | 'cri';

export const ANALYSIS_MODES: readonly { value: AnalysisMode; label: string }[] = [
  { value: 'equity', label: 'Equity' },
  { value: 'cri', label: 'CRI' },
];
const VISOES = [
  { value: 'deal', label: 'Por deal' },
  { value: 'consolidado', label: 'Consolidado' },
] as const;

function Fig({ label, value }: { label: string; value: string }) {
  return (
    <div className="pf-fig">
      <span className="pf-fig-label">{label}</span>
      <span className="pf-fig-value">{value}</span>
    </div>
  );
}

/** "Análise · <nome>": the consolidated equity and CRI reading of the portfolio. */
export function AnalysisWindow(props: {
  nome: string;
  result: PortfolioResult;
  mode: AnalysisMode;
  onClose: () => void;
  properties: readonly SavedProperty[];
  macro: MacroSnapshot | null;
}) {
  const { nome, result, onClose } = props;
  const [mode, setMode] = useState<AnalysisMode>(props.mode);
  const [byDeal, setByDeal] = useState(false);
  const [dealKey, setDealKey] = useState<string | null>(result.items[0]?.key ?? null);
  const deal = result.items.find((i) => i.key === dealKey) ?? result.items[0] ?? null;
  const c = result.combined;
  const capitalSum = c.empresas.reduce((s, e) => s + e.capital, 0);
  const criRows = result.statement.cri?.rows ?? [];
  return (
    <Dialog label={`Análise · ${nome}`} onCancel={onClose} className="pf-statement-window pf-analysis">
      <div className="pf-window-bar">
        <Segmented label="Análise" value={mode} options={ANALYSIS_MODES} onChange={setMode} />
        <Segmented label="Visão" value={byDeal ? 'deal' : 'consolidado'} options={VISOES} onChange={(v) => setByDeal(v === 'deal')} />
        <button type="button" className="btn-ghost" onClick={onClose}>
          Fechar
        </button>
      </div>
      {byDeal && <DealChips deals={result.items} picked={deal?.key ?? null} onPick={setDealKey} />}
      <div className="pf-analysis-body">
        {byDeal ? (
          deal ? (
            <DealAnalysis deal={deal} mode={mode} properties={props.properties} macro={props.macro} />
          ) : null
        ) : mode === 'equity' ? (
          <>
            <div className="pf-cards">
              <Fig label="TIR equity (blended)" value={pct(c.tirBlended)} />
              <Fig label="TIR sponsor · cash" value={pct(c.tirSponsorBlended)} />
              <Fig label="MOIC" value={mult(c.moicBlended)} />
              <Fig label="Equity necessário" value={money(c.equityNec)} />
              <Fig label="CAPEX total" value={money(c.capexTotal)} />
            </div>
            <div className="pf-boxes">
              <div className="pf-box">
                <h3>Equity por empresa (portfólio)</h3>
                <table className="pf-table">
                  <thead>
                    <tr>
                      <th>Empresa · papel</th>
                      <th className="num">Capital</th>
                      <th className="num">%</th>
                      <th className="num">TIR</th>
                      <th className="num">MOIC</th>
                      <th className="num">Teses</th>
                    </tr>
                  </thead>
                  <tbody>
                    {c.empresas.map((e) => (
                      <tr key={e.key}>
                        <td>
                          {e.nome} · {papel(e.papel)}
                        </td>
                        <td className="num">{money(e.capital)}</td>
                        <td className="num">{capitalSum > 0 ? pct((e.capital / capitalSum) * 100) : '—'}</td>
                        <td className="num">{pct(e.tir)}</td>
                        <td className="num">{mult(e.moic)}</td>
                        <td className="num">{e.teses}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              <div className="pf-box">
                <h3>Fontes &amp; Usos (somados)</h3>
                <Fig label="Equity necessário" value={money(c.equityNec)} />
                <Fig label="CRI líquido" value={money(c.criLiquido)} />
                <Fig label="Permuta" value={money(c.permutaTotal)} />
                <Fig label="= Total de fontes" value={money(round2(c.equityNec + c.criLiquido + c.permutaTotal))} />
                <Fig label="CAPEX total (usos)" value={money(c.capexTotal)} />
                <Fig label="↳ em cash" value={money(c.capexCash)} />
              </div>
            </div>
            <div className="pf-box">
              <h3>Curva-J · por empresa (portfólio)</h3>
              <Suspense fallback={<div className="pf-chart" />}>
                <JCurveChart series={c.empresas} />
              </Suspense>
            </div>
            <div className="pf-box">
              <h3>Retorno por deal</h3>
              <table className="pf-table">
                <thead>
                  <tr>
                    <th>Deal</th>
                    <th className="num">CAPEX</th>
                    <th className="num">Equity nec.</th>
                    <th className="num">TIR</th>
                    <th className="num">MOIC</th>
                  </tr>
                </thead>
                <tbody>
                  {c.porTese.map((t) => (
                    <tr key={t.key}>
                      <td>
                        {t.nome} · m{t.offset}
                      </td>
                      <td className="num">{money(t.capex)}</td>
                      <td className="num">{money(t.equityNec)}</td>
                      <td className="num">{pct(t.tir)}</td>
                      <td className="num">{mult(t.moic)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          </>
        ) : (
          <>
            <div className="pf-cards">
              <Fig label="DSCR mín." value={mult(c.dscrMin)} />
              <Fig label="DSCR médio" value={mult(c.dscrMedio)} />
              <Fig label="CRI volume" value={money(c.criVolume)} />
              <Fig label="CRI líquido" value={money(c.criLiquido)} />
              <Fig label="LTV" value={pct(c.ltv)} />
              <Fig label="LTC" value={pct(c.ltc)} />
            </div>
            <div className="pf-boxes">
              <div className="pf-box">
                <h3>DSCR · NOI ÷ serviço (portfólio)</h3>
                <Suspense fallback={<div className="pf-chart" />}>
                  <SeriesChart values={criRows.filter((r) => (r.v.dscr ?? 0) > 0).map((r) => ({ mes: r.mes, v: r.v.dscr ?? 0 }))} format={(v) => `${v.toFixed(2)}x`} reference={1} />
                </Suspense>
              </div>
              <div className="pf-box">
                <h3>Saldo devedor combinado</h3>
                <Suspense fallback={<div className="pf-chart" />}>
                  <SeriesChart values={c.saldo.map((v, mes) => ({ mes, v }))} format={(v) => money(v)} color="#f59e0b" />
                </Suspense>
              </div>
            </div>
            <div className="pf-box">
              <h3>CRI por deal</h3>
              <table className="pf-table">
                <thead>
                  <tr>
                    <th>Deal</th>
                    <th className="num">Volume</th>
                    <th className="num">Taxa (a.a.)</th>
                    <th className="num">DSCR mín.</th>
                  </tr>
                </thead>
                <tbody>
                  {c.porTese.map((t) => (
                    <tr key={t.key}>
                      <td>
                        {t.nome} · m{t.offset}
                      </td>
                      <td className="num">{money(t.criVolume)}</td>
                      <td className="num">{pct(t.criTaxa)}</td>
                      <td className="num">{mult(t.dscrMin)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          </>
        )}
      </div>
    </Dialog>
  );
}
