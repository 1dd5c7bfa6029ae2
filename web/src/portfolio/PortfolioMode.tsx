import { lazy, Suspense, useEffect, useMemo, useState } from 'react';
import { ConfirmDialog } from '../common/ConfirmDialog';
import { PanelBoundary } from '../common/PanelBoundary';
import { useStore } from '../common/store';
import { ExportError, exportPortfolioJson, useExportAction } from '../exports';
import type { SavedProperty } from '../platform/platformApi';
import { workspaceTabs } from '../properties/store/workspaceTabsStore';
import { Segmented } from '../theses/editors/kit';
import type { MacroSnapshot, PortfolioResult } from '../theses/engine/types';
import { candidateTheses, portfolioProperties, type CandidateThesis } from './model/candidates';
import { money, mult, pct } from './model/format';
import type { Portfolio, PortfolioItem } from './record/shape';
import { ANALYSIS_MODES, AnalysisWindow, type AnalysisMode } from './AnalysisWindow';
import { DealAnalysis, type Deal } from './DealAnalysis';
import { SingleCriPanel } from './SingleCriPanel';
import { StatementWindow } from './StatementWindow';
import { chosenScenario } from './store/multiThesisStore';
import { multiThesisStore } from './store/portfolioRuntime';
import { usePortfolioRun } from './usePortfolioRun';
import './portfolio.css';

const JCurveChart = lazy(() => import('./JCurveChart'));
const SOON = 'Exportação em breve';

/** The "Multi-teses" mode: the portfolio list and the theses on the left, the chosen one on the right. */
export function PortfolioMode({ macro }: { macro: MacroSnapshot | null }) {
  const portfolios = useStore(multiThesisStore.store, (s) => s.portfolios);
  const saved = useStore(workspaceTabs.store, (s) => s.savedProperties);
  const tabs = useStore(workspaceTabs.store, (s) => s.tabs);
  const sorted = useMemo(() => [...portfolios].sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0)), [portfolios]);
  // On entry the most recently updated portfolio is selected.
  const [selectedId, setSelectedId] = useState<string | null>(() => sorted[0]?.id ?? null);
  const [removing, setRemoving] = useState<Portfolio | null>(null);
  const selected = portfolios.find((p) => p.id === selectedId);
  const properties = useMemo(() => portfolioProperties(saved, tabs), [saved, tabs]);
  const candidates = useMemo(() => candidateTheses(properties), [properties]);
  const run = usePortfolioRun(selected, properties, macro);

  return (
    <div className="pf-mode">
      <aside className="pf-side">
        <PanelBoundary>
          <section className="pf-side-block" aria-label="Portfólios">
            <header className="pf-side-head">
              <h2>Portfólios</h2>
              <button type="button" className="btn-primary pf-new" onClick={() => setSelectedId(multiThesisStore.create().id)}>
                Novo
              </button>
            </header>
            {sorted.length === 0 ? (
              <p className="pf-empty">Nenhum portfólio ainda. Crie um em &quot;Novo&quot;.</p>
            ) : (
              <ul className="pf-list">
                {sorted.map((p) => (
                  <li key={p.id} className={`pf-list-row${p.id === selectedId ? ' is-selected' : ''}`} data-portfolio={p.nome}>
                    <button type="button" className="pf-list-open" onClick={() => setSelectedId(p.id)}>
                      <span className="pf-list-name">{p.nome}</span>
                      <span className="pf-list-count">{p.itens.length} tese(s)</span>
                    </button>
                    <button type="button" className="pf-remove" title="remover portfólio" aria-label={`remover portfólio ${p.nome}`} onClick={() => setRemoving(p)}>
                      ×
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </section>
          <ThesisPicker portfolio={selected} candidates={candidates} />
        </PanelBoundary>
      </aside>
      <main className="pf-main">
        <PanelBoundary key={selectedId ?? ''}>
          {!selected ? (
            <p className="pf-empty pf-empty--main">Selecione ou crie um portfólio à esquerda.</p>
          ) : (
            <PortfolioView portfolio={selected} run={run} onSelect={setSelectedId} properties={properties} macro={macro} />
          )}
        </PanelBoundary>
      </main>
      {removing && (
        <ConfirmDialog
          title="Remover portfólio"
          confirmLabel="Remover"
          onCancel={() => setRemoving(null)}
          onConfirm={() => {
            multiThesisStore.remove(removing.id);
            if (selectedId === removing.id) setSelectedId(null);
            setRemoving(null);
          }}
        >
          Remover &quot;{removing.nome}&quot;? Os portfólios são compartilhados: ele sai da lista de toda a equipe.
        </ConfirmDialog>
      )}
    </div>
  );
}

function ThesisPicker({ portfolio, candidates }: { portfolio: Portfolio | undefined; candidates: CandidateThesis[] }) {
  return (
    <section className="pf-side-block" aria-label="Teses do portfólio">
      <header className="pf-side-head">
        <h2>Teses do portfólio</h2>
      </header>
      {!portfolio ? (
        <p className="pf-empty">Crie um portfólio e selecione as teses (com cenário e mês de início).</p>
      ) : candidates.length === 0 ? (
        <p className="pf-empty">Nenhuma tese salva. Crie teses na aba Teses primeiro.</p>
      ) : (
        <ul className="pf-cands">
          {candidates.map((c) => {
            const item = portfolio.itens.find((i) => i.savedId === c.savedId && i.teseId === c.teseId);
            const chosen = item ? chosenScenario(item, c.scenarios.map((s) => s.id)) : null;
            return (
              <li key={`${c.savedId}/${c.teseId}`} className={`pf-cand${item ? ' is-in' : ''}`} data-thesis={`${c.property} · ${c.nome}`}>
                <div className="pf-cand-name">{c.nome}</div>
                <div className="pf-cand-prop">{c.property}</div>
                <div className="pf-badges">
                  {c.scenarios.map((s) => (
                    <button
                      key={s.id}
                      type="button"
                      className={`pf-badge${chosen === s.id ? ' is-on' : ''}`}
                      aria-pressed={chosen === s.id}
                      onClick={() => multiThesisStore.toggleScenario(portfolio.id, c.savedId, c.teseId, chosen === s.id && item ? item.cenarioId : s.id)}
                    >
                      {s.nome}
                    </button>
                  ))}
                </div>
                {item && <OffsetField portfolioId={portfolio.id} item={item} label={`início mês · ${c.nome}`} />}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

function OffsetField({ portfolioId, item, label }: { portfolioId: string; item: PortfolioItem; label: string }) {
  // What the user types stays on screen; the stored month is the read value.
  const [text, setText] = useState<string | null>(null);
  return (
    <label className="pf-offset">
      <span>início mês</span>
      <input
        className="field-input field-input--number"
        aria-label={label}
        inputMode="numeric"
        value={text ?? String(item.offset)}
        onChange={(e) => {
          setText(e.target.value);
          multiThesisStore.setOffset(portfolioId, item.savedId, item.teseId, e.target.value);
        }}
        onBlur={() => setText(null)}
      />
    </label>
  );
}

function Card({ label, value, figure }: { label: string; value: string; figure: string }) {
  return (
    <div className="pf-card">
      <span className="pf-card-label">{label}</span>
      <span className="pf-card-value" data-figure={figure}>
        {value}
      </span>
    </div>
  );
}

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div className="pf-fig">
      <span className="pf-fig-label">{label}</span>
      <span className="pf-fig-value">{value}</span>
    </div>
  );
}

function PortfolioView({
  portfolio: p,
  run,
  onSelect,
  properties,
  macro,
}: {
  portfolio: Portfolio;
  run: ReturnType<typeof usePortfolioRun>;
  onSelect: (id: string) => void;
  properties: readonly SavedProperty[];
  macro: MacroSnapshot | null;
}) {
  const json = useExportAction();
  const [savedFlash, setSavedFlash] = useState(false);
  const [statementOpen, setStatementOpen] = useState(false);
  const [analysis, setAnalysis] = useState<AnalysisMode | null>(null);
  const [detailKey, setDetailKey] = useState<string | null>(null);
  useEffect(() => {
    if (!savedFlash) return;
    const timer = setTimeout(() => setSavedFlash(false), 1400);
    return () => clearTimeout(timer);
  }, [savedFlash]);

  const result = run.status === 'done' ? run.result : null;
  const resolved = result !== null && result.items.length > 0;
  // The deal opened from "Por tese"; gone when the portfolio no longer holds it.
  const detail = result?.items.find((i) => i.key === detailKey) ?? null;

  return (
    <div className="pf-view">
      <header className="pf-head">
        <input className="pf-title" aria-label="Nome do portfólio" value={p.nome} onChange={(e) => multiThesisStore.rename(p.id, e.target.value)} />
        <span className="pf-status">
          {result?.items.length ?? 0} tese(s) · {savedFlash ? 'salvo ✓' : 'salvo automaticamente'}
        </span>
        <div className="pf-actions">
          <button
            type="button"
            className="btn-ghost"
            onClick={() => {
              multiThesisStore.save(p);
              setSavedFlash(true);
            }}
          >
            Salvar
          </button>
          <button type="button" className="btn-ghost" title="clonar este portfólio numa nova multi-tese" onClick={() => onSelect(multiThesisStore.duplicate(p).id)}>
            Salvar como
          </button>
          <button type="button" className="btn-ghost" disabled={!resolved} onClick={() => setAnalysis('equity')}>
            Equity
          </button>
          <button type="button" className="btn-ghost" disabled={!resolved} onClick={() => setAnalysis('cri')}>
            CRI
          </button>
          <button type="button" className="btn-ghost" disabled={!resolved} onClick={() => setStatementOpen(true)}>
            Fluxo de Caixa consolidado
          </button>
          <button type="button" className="btn-ghost" disabled title={SOON}>
            Roadshow
          </button>
          <button
            type="button"
            className="btn-ghost"
            disabled={!resolved || json.busy}
            onClick={() =>
              result && json.run(() => exportPortfolioJson({ portfolio: { ...p }, answer: result, properties: properties.map((e) => ({ ...e })), macro }))
            }
          >
            JSON
          </button>
          <ExportError action={json} />
        </div>
      </header>
      {run.status === 'failed' && (
        <p className="pf-error" role="alert">
          {run.message}
        </p>
      )}
      {run.status === 'running' && <p className="pf-empty">Calculando…</p>}
      {result && !resolved && <p className="pf-empty pf-empty--main">Selecione ao menos uma tese (clique num badge de cenário).</p>}
      {run.status === 'idle' && <p className="pf-empty pf-empty--main">Selecione ao menos uma tese (clique num badge de cenário).</p>}
      {result && resolved && (
        <PanelBoundary>
          {detail ? (
            <DealDetail deal={detail} onBack={() => setDetailKey(null)} properties={properties} macro={macro} />
          ) : (
            <PortfolioFigures portfolio={p} result={result} onOpenDeal={setDetailKey} />
          )}
        </PanelBoundary>
      )}
      {analysis && result && <AnalysisWindow nome={p.nome} result={result} mode={analysis} onClose={() => setAnalysis(null)} properties={properties} macro={macro} />}
      {statementOpen && result && <StatementWindow portfolio={p} result={result} onClose={() => setStatementOpen(false)} />}
    </div>
  );
}

/** One deal of the portfolio on its own, opened from a "Por tese" row. */
function DealDetail(props: { deal: Deal; onBack: () => void; properties: readonly SavedProperty[]; macro: MacroSnapshot | null }) {
  const { deal, onBack } = props;
  const [mode, setMode] = useState<AnalysisMode>('equity');
  return (
    <section className="pf-deal-detail" aria-label={`Tese ${deal.nome}`}>
      <div className="pf-window-bar">
        <button type="button" className="btn-ghost" onClick={onBack}>
          ← Portfólio
        </button>
        <h3>{`${deal.nome} · início mês ${deal.offset}`}</h3>
        <Segmented label="Análise da tese" value={mode} options={ANALYSIS_MODES} onChange={setMode} />
      </div>
      <p className="pf-note">Números da tese individual (cenário escolhido), no offset do portfólio.</p>
      <DealAnalysis deal={deal} mode={mode} properties={props.properties} macro={props.macro} />
    </section>
  );
}

function PortfolioFigures({ portfolio: p, result, onOpenDeal }: { portfolio: Portfolio; result: PortfolioResult; onOpenDeal: (key: string) => void }) {
  const c = result.combined;
  const cri = result.statement.cri;
  const fluxo = (cri?.rows ?? []).filter((r) => (r.v.noi ?? 0) !== 0 || (r.v.servico ?? 0) !== 0 || (r.v.saldo ?? 0) !== 0);
  return (
    <>
      <div className="pf-cards">
        <Card label="TIR equity (blended)" value={pct(c.tirBlended)} figure="tirBlended" />
        <Card label="TIR sponsor · cash" value={pct(c.tirSponsorBlended)} figure="tirSponsorBlended" />
        <Card label="MOIC" value={mult(c.moicBlended)} figure="moicBlended" />
        <Card label="DSCR mín." value={mult(c.dscrMin)} figure="dscrMin" />
        <Card label="CAPEX total" value={money(c.capexTotal)} figure="capexTotal" />
        <Card label="Equity necessário" value={money(c.equityNec)} figure="equityNec" />
        <Card label="CRI volume" value={money(c.criVolume)} figure="criVolume" />
      </div>
      <div className="seg pf-structure" role="group" aria-label="Estrutura">
        {(
          [
            ['portfolio', 'Portfólio (CRIs somados)'],
            ['unico', 'CRI único'],
          ] as const
        ).map(([key, label]) => (
          <button
            key={key}
            type="button"
            className={`seg-btn${p.criModo === key ? ' is-on' : ''}`}
            aria-pressed={p.criModo === key}
            onClick={() => multiThesisStore.setStructure(p.id, { criModo: key })}
          >
            {label}
          </button>
        ))}
      </div>
      <div className="pf-boxes">
        <div className="pf-box">
          <h3>Projeto (somado)</h3>
          <Row label="CAPEX total" value={money(c.capexTotal)} />
          <Row label="CAPEX em cash" value={money(c.capexCash)} />
          <Row label="Permuta" value={money(c.permutaTotal)} />
          <Row label="Equity necessário" value={money(c.equityNec)} />
          <Row label="Valor de saída" value={money(c.valorAtivo)} />
        </div>
        <div className="pf-box">
          <h3>Dívida (CRI · portfólio)</h3>
          <Row label="Volume" value={money(c.criVolume)} />
          <Row label="Fee estruturação" value={money(c.feeTotal)} />
          {c.reservaJuros > 0 && <Row label="Reserva parada" value={money(c.reservaJuros)} />}
          <Row label="CRI líquido" value={money(c.criLiquido)} />
          <Row label="LTC" value={pct(c.ltc)} />
          <Row label="LTV" value={pct(c.ltv)} />
        </div>
        <div className="pf-box">
          <h3>Retorno</h3>
          <Row label="TIR equity (blended)" value={pct(c.tirBlended)} />
          <Row label="TIR sponsor · cash" value={pct(c.tirSponsorBlended)} />
          <Row label="MOIC" value={mult(c.moicBlended)} />
          <Row label="DSCR mín." value={mult(c.dscrMin)} />
          <Row label="DSCR médio" value={mult(c.dscrMedio)} />
          <Row label="Horizonte" value={`${c.horizon} meses`} />
        </div>
      </div>
      <div className="pf-box">
        <h3>Por tese · cada projeto com o seu equity e CRI</h3>
        <table className="pf-table" data-table="por-tese">
          <thead>
            <tr>
              <th>Tese</th>
              <th className="num">Início</th>
              <th className="num">CAPEX</th>
              <th className="num">Equity nec.</th>
              <th className="num">TIR</th>
              <th className="num">MOIC</th>
              <th className="num">CRI vol.</th>
              <th className="num">Taxa</th>
              <th className="num">DSCR mín.</th>
            </tr>
          </thead>
          <tbody>
            {c.porTese.map((t, k) => (
              <tr
                key={t.key}
                className="pf-row-open"
                tabIndex={0}
                title="abrir os números desta tese"
                onClick={() => onOpenDeal(result.items[k]?.key ?? t.key)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter') onOpenDeal(result.items[k]?.key ?? t.key);
                }}
              >
                <td>
                  <span className="pf-dot" style={{ background: result.items[k]?.cor }} />
                  {t.nome}
                </td>
                <td className="num">mês {t.offset}</td>
                <td className="num">{money(t.capex)}</td>
                <td className="num">{money(t.equityNec)}</td>
                <td className="num">{pct(t.tir)}</td>
                <td className="num">{mult(t.moic)}</td>
                <td className="num">{money(t.criVolume)}</td>
                <td className="num">{pct(t.criTaxa)}</td>
                <td className="num">{mult(t.dscrMin)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div className="pf-box">
        <h3>Equity por empresa · agregado no portfólio</h3>
        <table className="pf-table" data-table="empresas">
          <thead>
            <tr>
              <th>Empresa</th>
              <th className="num">Capital</th>
              <th className="num">TIR a.a.</th>
              <th className="num">MOIC</th>
              <th className="num">Teses</th>
            </tr>
          </thead>
          <tbody>
            {c.empresas.map((e) => (
              <tr key={e.key}>
                <td>
                  {e.nome} {e.papel === 'permutante' && <span className="pf-tag">Permuta</span>}
                </td>
                <td className="num">{money(e.capital)}</td>
                <td className="num">{pct(e.tir)}</td>
                <td className="num">{mult(e.moic)}</td>
                <td className="num">{e.teses}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p className="pf-note">
          A mesma empresa em várias teses soma capital e fluxo (deslocado pelo mês de início) — a TIR/MOIC é a da posição dela no portfólio.
        </p>
        <h4>Curva-J por empresa · fluxo acumulado (portfólio)</h4>
        <Suspense fallback={<div className="pf-chart" />}>
          <JCurveChart series={c.empresas} />
        </Suspense>
      </div>
      {p.criModo === 'portfolio' ? (
        <div className="pf-box">
          <h3>Fluxo combinado · NOI × serviço do CRI (portfólio)</h3>
          <div className="pf-scroll">
            <table className="pf-table" data-table="fluxo-combinado">
              <thead>
                <tr>
                  <th className="num">Mês</th>
                  <th className="num">NOI</th>
                  <th className="num">Serviço CRI</th>
                  <th className="num">DSCR</th>
                  <th className="num">Saldo devedor</th>
                </tr>
              </thead>
              <tbody>
                {fluxo.map((r) => (
                  <tr key={r.mes}>
                    <td className="num">{r.mes}</td>
                    <td className="num">{money(r.v.noi)}</td>
                    <td className="num">{money(r.v.servico)}</td>
                    <td className="num">{r.v.dscr ? mult(r.v.dscr) : '—'}</td>
                    <td className="num">{money(r.v.saldo)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <p className="pf-note">Cada tese com o seu CRI, somados (portfolio management).</p>
        </div>
      ) : (
        <PanelBoundary>
          <SingleCriPanel portfolio={p} result={result} onChange={(patch) => multiThesisStore.setStructure(p.id, patch)} />
        </PanelBoundary>
      )}
    </>
  );
}
