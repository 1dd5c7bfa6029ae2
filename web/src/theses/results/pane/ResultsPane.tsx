// "Resumo da tese": the thesis's figures across its visible scenarios, beside the input tabs.
import { memo, useDeferredValue, useMemo, useState, type ReactNode } from 'react';
import { formatValue, moneyDot } from '../../../common/format';
import { PanelBoundary } from '../../../common/PanelBoundary';
import type { ScenarioSlot } from '../../editors/inputPanel';
import type { ScenarioResult } from '../../engine/types';
import { LazySeriesChart } from '../charts/LazySeriesChart';
import { SOURCE_COLORS } from '../charts/colors';
import type { AnalysisMode } from '../types';
import { capitalRows } from './capitalStructure';
import { comparisonSections } from './comparison';
import { balanceChart, disbursementChart, dscrChart, jCurveChart, ltvChart, type PaneChart } from './series';
import { isLockedVisible, toggleHidden, visibleScenarios } from './visibility';
import './pane.css';

export interface ResultsPaneProps {
  scenarios: ScenarioSlot[];
  /** Index into `scenarios` of the scenario being edited. */
  focus: number;
  onOpenAnalysis(mode: AnalysisMode): void;
}

const ANALYSIS_BUTTONS: { mode: AnalysisMode; label: string }[] = [
  { mode: 'equity', label: 'Equity' },
  { mode: 'cri', label: 'CRI' },
  { mode: 'fluxo', label: 'Fluxo de Caixa' },
];

const LOCKED_TITLE = 'ao menos um cenário deve ficar visível';

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const pct = (v: number | null | undefined) => (finite(v) ? `${formatValue(v)}%` : '—');

function Card({ title, notes, chart, children }: { title: string; notes?: string[]; chart?: string; children: ReactNode }) {
  return (
    <section className="results-card" data-chart={chart} aria-label={title}>
      <header>
        <h3>{title}</h3>
        {notes?.map((n) => (
          <span key={n} className="results-note">
            {n}
          </span>
        ))}
      </header>
      <PanelBoundary>{children}</PanelBoundary>
    </section>
  );
}

function Waiting({ slot }: { slot: ScenarioSlot | undefined }) {
  return <p className="results-empty">{slot?.error ?? 'Calculando…'}</p>;
}

function CapitalStructure({ slot }: { slot: ScenarioSlot | undefined }) {
  const r = slot?.result;
  if (!r) return <Waiting slot={slot} />;
  return (
    <table className="results-table capital-table">
      <thead>
        <tr>
          <th scope="col" />
          <th scope="col">CRI</th>
          <th scope="col">Equity</th>
          <th scope="col">Total</th>
        </tr>
      </thead>
      <tbody>
        {capitalRows(r.eqc.criUso).map((row) => (
          <tr key={row.key} className={`is-${row.kind}`}>
            <th scope="row">{row.label}</th>
            <td>{row.cri === null ? '' : moneyDot(row.cri)}</td>
            <td>{row.equity === null ? '' : moneyDot(row.equity)}</td>
            <td>{row.total === null ? '' : moneyDot(row.total)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

type Answered = ScenarioSlot & { result: ScenarioResult };
const answeredOf = (list: ScenarioSlot[]) => list.filter((s): s is Answered => s.result !== null);

function SourcesUses({ visible }: { visible: ScenarioSlot[] }) {
  const bars = answeredOf(visible).map((s) => {
    const { eqc, cc } = s.result;
    const parts = [
      { key: 'equity', label: 'Equity', value: eqc.equityNec, color: SOURCE_COLORS.equity },
      { key: 'cri', label: 'CRI líq.', value: eqc.criLiquido, color: SOURCE_COLORS.cri },
      { key: 'permuta', label: 'Permuta', value: cc.capexTotal - cc.capexCash, color: SOURCE_COLORS.permuta },
    ];
    return { slot: s, parts, total: parts.reduce((sum, p) => sum + Math.max(0, p.value), 0) };
  });
  const widest = Math.max(0, ...bars.map((b) => b.total));
  if (bars.length === 0) return <Waiting slot={visible[0]} />;
  return (
    <div className="su-list">
      {bars.map(({ slot, parts, total }) => (
        <div key={slot.id} className={`su-row chart-${slot.cor}`} data-scenario={slot.id}>
          <span className="su-name">
            <i className="scenario-dot" />
            {slot.nome}
          </span>
          <div className="su-bar" style={{ width: widest > 0 ? `${(total / widest) * 100}%` : '0' }}>
            {parts.map((p) =>
              p.value > 0 ? <span key={p.key} style={{ flexGrow: p.value, background: p.color }} title={`${p.label} ${moneyDot(p.value)}`} /> : null,
            )}
          </div>
          <span className="su-values">
            {parts.map((p) => (
              <span key={p.key}>
                <i style={{ background: p.color }} />
                {p.label} {moneyDot(p.value)}
              </span>
            ))}
          </span>
        </div>
      ))}
    </div>
  );
}

function YieldVsCap({ visible }: { visible: ScenarioSlot[] }) {
  const rows = answeredOf(visible);
  if (rows.length === 0) return <Waiting slot={visible[0]} />;
  return (
    <ul className="yoc-list">
      {rows.map(({ id, nome, cor, result: { eqc } }) => (
        <li key={id} className={`chart-${cor}`} data-scenario={id}>
          <span className="su-name">
            <i className="scenario-dot" />
            {nome}
          </span>
          <span>
            YoC {pct(eqc.yoc)} · cap {pct(eqc.exitCap)}
          </span>
          <span className={finite(eqc.devSpread) ? (eqc.devSpread >= 0 ? 'is-up' : 'is-down') : ''}>
            spread {finite(eqc.devSpread) ? `${formatValue(eqc.devSpread)}pp` : '—'}
          </span>
        </li>
      ))}
    </ul>
  );
}

interface ChartDef {
  id: string;
  title: string;
  empty: string;
  build: (visible: ScenarioSlot[]) => PaneChart;
}

const CHARTS: ChartDef[] = [
  {
    id: 'desembolso',
    title: 'Desembolso da tese / mês',
    empty: 'Defina o prazo e o custo da obra (aba Obras) para ver a curva.',
    build: disbursementChart,
  },
  {
    id: 'saldo',
    title: 'Saldo devedor do CRI / mês',
    empty: 'Defina o volume e os prazos do CRI (aba CRI) para ver o saldo.',
    build: balanceChart,
  },
  {
    id: 'curvaJ',
    title: 'Curva-J do equity / mês',
    empty:
      'Preencha exit cap, mês de saída, início do aluguel/NOI e o equity necessário (abas Locação · CRI · Equity) para ver a curva-J.',
    build: jCurveChart,
  },
  {
    id: 'dscr',
    title: 'DSCR (cobertura) / mês',
    empty: 'Preencha o NOI (aba Locação) e o serviço do CRI para ver a cobertura mês a mês.',
    build: dscrChart,
  },
  {
    id: 'ltv',
    title: 'LTV (saldo ÷ valor) / mês',
    empty: 'Preencha exit cap, NOI e o volume do CRI para ver o LTV ao longo do tempo.',
    build: ltvChart,
  },
];

function ChartCard({ def, visible }: { def: ChartDef; visible: ScenarioSlot[] }) {
  const chart = useMemo(() => def.build(visible), [def, visible]);
  return (
    <Card title={def.title} notes={chart.notes} chart={def.id}>
      {chart.spec ? <LazySeriesChart spec={chart.spec} /> : <p className="results-empty">{def.empty}</p>}
    </Card>
  );
}

function Comparison({ visible, base }: { visible: ScenarioSlot[]; base: ScenarioSlot | undefined }) {
  const sections = useMemo(
    () => comparisonSections(visible.map((s) => ({ id: s.id, result: s.result })), base?.result ?? null),
    [visible, base],
  );
  return (
    <table className="results-table comparison-table">
      <thead>
        <tr>
          <th scope="col" />
          {visible.map((s) => (
            <th key={s.id} scope="col" className={`chart-${s.cor}`}>
              <i className="scenario-dot" />
              {s.nome}
            </th>
          ))}
        </tr>
      </thead>
      {sections.map((section) => (
        <tbody key={section.title}>
          <tr className="comparison-section">
            <th scope="colgroup" colSpan={visible.length + 1}>
              {section.title}
            </th>
          </tr>
          {section.rows.map((row) => (
            <tr key={row.key} data-row={row.key}>
              <th scope="row">{row.label}</th>
              {row.cells.map((cell, i) => (
                <td key={visible[i]!.id} data-scenario={visible[i]!.id}>
                  <span className="cell-value">{cell.text}</span>
                  {cell.delta && <span className={`scn-delta ${cell.delta.up ? 'is-up' : 'is-down'}`}>{cell.delta.text}</span>}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      ))}
    </table>
  );
}

/** Same scenarios and answers: an edit whose figures have not come back yet changes nothing here. */
function sameFigures(a: ScenarioSlot[], b: ScenarioSlot[]): boolean {
  return (
    a.length === b.length &&
    a.every((x, i) => {
      const y = b[i]!;
      return x.id === y.id && x.nome === y.nome && x.cor === y.cor && x.result === y.result && x.error === y.error;
    })
  );
}

export function ResultsPane({ scenarios, focus, onOpenAnalysis }: ResultsPaneProps) {
  const [stable, setStable] = useState(scenarios);
  if (stable !== scenarios && !sameFigures(stable, scenarios)) setStable(scenarios);
  // Charts and tables redraw behind the typing: a key in an input panel is never held up by them.
  const deferred = useDeferredValue(stable);
  return <PaneBody scenarios={deferred} focus={focus} onOpenAnalysis={onOpenAnalysis} />;
}

const PaneBody = memo(function PaneBody({ scenarios, focus, onOpenAnalysis }: ResultsPaneProps) {
  const [hidden, setHidden] = useState<ReadonlySet<string>>(() => new Set());
  const visible = useMemo(() => visibleScenarios(scenarios, hidden), [scenarios, hidden]);
  const focused = visible.find((s) => s === scenarios[focus]) ?? visible[0];

  return (
    <section className="results-pane" aria-label="Resumo da tese">
      <header className="results-head">
        <h2>
          Resumo da tese
          {visible.length > 1 && <span className="results-count"> · {visible.length} cenários · Δ vs CB</span>}
        </h2>
        <div className="results-open" role="group" aria-label="Análise da tese">
          {ANALYSIS_BUTTONS.map((b) => (
            <button key={b.mode} type="button" className="btn-ghost" onClick={() => onOpenAnalysis(b.mode)}>
              {b.label}
            </button>
          ))}
        </div>
      </header>
      {scenarios.length > 1 && (
        <div className="results-toggles" role="group" aria-label="Cenários visíveis">
          <span>Cenários:</span>
          {scenarios.map((s) => {
            const shown = visible.includes(s);
            const locked = isLockedVisible(scenarios, hidden, s.id);
            return (
              <button
                key={s.id}
                type="button"
                // A switch, so it is not taken for the scenario chip of the same name.
                role="switch"
                className={`results-toggle chart-${s.cor}${shown ? ' is-on' : ''}`}
                aria-checked={shown}
                disabled={locked}
                title={locked ? LOCKED_TITLE : undefined}
                onClick={() => setHidden((h) => toggleHidden(scenarios, h, s.id))}
              >
                <i className="scenario-dot" />
                {s.nome}
              </button>
            );
          })}
        </div>
      )}
      <div className="results-grid">
        <Card title={`Estrutura de capital · ${focused?.nome ?? 'CB'}`}>
          <CapitalStructure slot={focused} />
        </Card>
        <div className="results-stack">
          <Card title="Sources & Uses · estrutura de capital">
            <SourcesUses visible={visible} />
          </Card>
          <Card title="Yield-on-cost vs exit cap · dev spread">
            <YieldVsCap visible={visible} />
          </Card>
        </div>
        {CHARTS.map((def) => (
          // A bad answer breaks one chart, not the pane.
          <PanelBoundary key={def.id}>
            <ChartCard def={def} visible={visible} />
          </PanelBoundary>
        ))}
      </div>
      <Card title="Comparação entre cenários">
        <Comparison visible={visible} base={scenarios[0]} />
      </Card>
    </section>
  );
});
