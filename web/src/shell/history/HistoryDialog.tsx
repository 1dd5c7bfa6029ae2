import { useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { useQuery } from '@tanstack/react-query';
import {
  CartesianGrid,
  Legend,
  Line,
  LineChart,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from 'recharts';
import { formatPct } from '../../common/format';
import type { HistorySeries, MacroHistory } from '../../platform/calcApi';
import { macroHistoryQueryOptions } from '../macroQuery';
import { INDICATORS } from '../marketIndicators';
import './history.css';

const GROUPS: { title: string; keys: HistorySeries[] }[] = [
  { title: 'Inflação', keys: ['ipca', 'igpm', 'igpdi', 'incc', 'inpc'] },
  { title: 'Juros', keys: ['cdi', 'selic', 'tr'] },
];

const labelOf = (key: HistorySeries) => INDICATORS.find((d) => d.key === key)?.label ?? key;

export interface ChartPoint {
  month: string;
  accumulated: number | null;
  monthly: number | null;
}

const percent = (fraction: number | null) => (typeof fraction === 'number' && Number.isFinite(fraction) ? fraction * 100 : null);

/** Chart rows: the month as yyyy-MM and both rates in percent. */
export function chartPoints(history: MacroHistory | undefined): ChartPoint[] {
  return (history?.points ?? []).map((p) => ({
    month: p.date.slice(0, 7),
    accumulated: percent(p.accumulated_12m),
    monthly: percent(p.monthly),
  }));
}

function pt(value: number, decimals: number): string {
  return value.toLocaleString('pt-BR', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
}

function Chart({ points }: { points: ChartPoint[] }) {
  return (
    <ResponsiveContainer width="100%" height={300}>
      <LineChart data={points} margin={{ top: 8, right: 8, bottom: 0, left: 0 }}>
        <CartesianGrid stroke="var(--border)" strokeDasharray="2 4" />
        <XAxis dataKey="month" tick={{ fontSize: 11 }} minTickGap={24} stroke="var(--fg-muted)" />
        <YAxis yAxisId="acc" tickFormatter={(v: number) => pt(v, 1)} tick={{ fontSize: 11 }} stroke="var(--accent)" />
        <YAxis
          yAxisId="monthly"
          orientation="right"
          tickFormatter={(v: number) => pt(v, 2)}
          tick={{ fontSize: 11 }}
          stroke="var(--amber)"
        />
        <Tooltip
          contentStyle={{ background: 'var(--bg-raised)', border: '1px solid var(--border)', fontSize: 12 }}
          formatter={(value, name) =>
            typeof value === 'number' ? `${pt(value, name === 'Mensal' ? 3 : 2)}%` : '—'
          }
        />
        <Legend wrapperStyle={{ fontSize: 12 }} />
        <Line
          yAxisId="acc"
          type="monotone"
          dataKey="accumulated"
          name="Acumulado 12m"
          stroke="var(--accent)"
          dot={false}
          strokeWidth={2}
          isAnimationActive={false}
        />
        <Line
          yAxisId="monthly"
          type="monotone"
          dataKey="monthly"
          name="Mensal"
          stroke="var(--amber)"
          dot={false}
          strokeWidth={1.5}
          isAnimationActive={false}
        />
      </LineChart>
    </ResponsiveContainer>
  );
}

interface Props {
  series: HistorySeries;
  onClose: () => void;
}

/** "Histórico mensal · 5 anos" of one series, with the others one click away. */
export function HistoryDialog({ series: initial, onClose }: Props) {
  const [series, setSeries] = useState(initial);
  const history = useQuery(macroHistoryQueryOptions(series));

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const points = chartPoints(history.data);
  const last = history.data?.points.at(-1);

  let body;
  if (history.isPending) body = <p className="history-state">carregando histórico…</p>;
  else if (history.isError) body = <p className="history-state is-error">Falha ao carregar: {history.error.message}</p>;
  else if (points.length === 0) body = <p className="history-state">sem dados</p>;
  else
    body = (
      <>
        <Chart points={points} />
        <p className="history-window">
          <span>
            Janela: {points[0]!.month} → {points.at(-1)!.month}
          </span>
          <span>{points.length} pontos</span>
        </p>
      </>
    );

  return createPortal(
    <div className="history-overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="history-dialog" role="dialog" aria-modal="true" aria-label="Histórico mensal · 5 anos">
        <nav className="history-series" aria-label="Séries">
          {GROUPS.map((group) => (
            <div key={group.title} className="history-group">
              <h3>{group.title}</h3>
              {group.keys.map((key) => (
                <button
                  key={key}
                  type="button"
                  className={key === series ? 'is-active' : undefined}
                  aria-pressed={key === series}
                  onClick={() => setSeries(key)}
                >
                  {labelOf(key)}
                </button>
              ))}
            </div>
          ))}
        </nav>
        <div className="history-content">
          <header className="history-header">
            <div>
              <p className="history-kicker">Histórico mensal · 5 anos</p>
              <h2 className="history-title">{history.data?.label || '—'}</h2>
              {history.data?.source && <p className="history-source">{history.data.source}</p>}
            </div>
            <div className="history-current">
              <span>12m atual</span>
              <strong>{formatPct(last?.accumulated_12m)}</strong>
            </div>
            <button type="button" className="history-close" title="Fechar (Esc)" aria-label="Fechar (Esc)" onClick={onClose}>
              ×
            </button>
          </header>
          {body}
        </div>
      </div>
    </div>,
    document.body,
  );
}
