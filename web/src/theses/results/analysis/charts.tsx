// The window's charts (recharts; this module is only reached through the lazily loaded modes).
import type { ReactNode } from 'react';
import {
  Area,
  Bar,
  CartesianGrid,
  ComposedChart,
  Legend,
  Line,
  ReferenceLine,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from 'recharts';
import { compactDotSigned } from '../../../common/format';
import { num } from './figureText';

export interface Series {
  key: string;
  name: string;
  /** A CSS colour (theme variables work). */
  color: string;
  kind: 'line' | 'area' | 'bar';
  stack?: string;
  axis?: 'left' | 'right';
}

type Row = object;

const axisTick = { fill: 'var(--fg-muted)', fontSize: 10 };
const tooltipStyle = { background: 'var(--bg-raised)', border: '1px solid var(--border)', color: 'var(--fg)', fontSize: 11 };

/** One chart over monthly (or yearly) rows; the left axis in compact money unless told. */
export function SeriesChart(props: {
  rows: Row[];
  x: string;
  series: Series[];
  height?: number;
  left?: (v: number) => string;
  right?: (v: number) => string;
  refs?: { y?: number; x?: number; label: string; axis?: 'left' | 'right' }[];
  xLabel?: (v: number | string) => string;
  /** Categorical x axis: every label shown. */
  everyTick?: boolean;
  legend?: boolean;
}) {
  const { rows, x, series, everyTick = false, legend = series.length > 1, height = 180, left = compactDotSigned, right = (v: number) => num(v, 2), refs = [], xLabel } = props;
  const hasRight = series.some((s) => s.axis === 'right');
  return (
    <div className="analysis-chart" style={{ height }}>
      <ResponsiveContainer width="100%" height="100%">
        <ComposedChart data={rows} margin={{ top: 6, right: 8, bottom: 0, left: 0 }}>
          <CartesianGrid stroke="var(--border)" strokeDasharray="2 3" vertical={false} />
          <XAxis dataKey={x} tick={axisTick} stroke="var(--border)" tickFormatter={xLabel} minTickGap={16} interval={everyTick ? 0 : 'preserveEnd'} />
          <YAxis yAxisId="left" tick={axisTick} stroke="var(--border)" width={52} tickFormatter={left} />
          {hasRight && <YAxis yAxisId="right" orientation="right" tick={axisTick} stroke="var(--border)" width={40} tickFormatter={right} />}
          <Tooltip
            contentStyle={tooltipStyle}
            labelFormatter={(v) => (xLabel ? xLabel(v as number) : `mês ${String(v)}`)}
            formatter={(v, name, item) => {
              const s = series.find((k) => k.key === item.dataKey);
              const value = typeof v === 'number' ? (s?.axis === 'right' ? right(v) : left(v)) : String(v);
              return [value, name];
            }}
          />
          {legend && <Legend wrapperStyle={{ fontSize: 11, color: 'var(--fg-muted)' }} iconSize={8} />}
          {refs.map((r) => (
            <ReferenceLine
              key={r.label}
              yAxisId={r.axis ?? 'left'}
              {...(r.y !== undefined ? { y: r.y } : { x: r.x })}
              stroke="var(--fg-muted)"
              strokeDasharray="4 3"
              label={{ value: r.label, fill: 'var(--fg-muted)', fontSize: 10, position: 'insideTopRight' }}
            />
          ))}
          {series.map((s) => {
            const common = { dataKey: s.key, name: s.name, yAxisId: s.axis ?? 'left', isAnimationActive: false } as const;
            if (s.kind === 'bar') return <Bar key={s.key} {...common} fill={s.color} stackId={s.stack} />;
            if (s.kind === 'area')
              return <Area key={s.key} {...common} stroke={s.color} fill={s.color} fillOpacity={0.18} stackId={s.stack} dot={false} />;
            return <Line key={s.key} {...common} stroke={s.color} dot={false} strokeWidth={1.6} connectNulls />;
          })}
        </ComposedChart>
      </ResponsiveContainer>
    </div>
  );
}

/** A titled block of the window; `empty` replaces the body with the message of a missing input. */
export function Block(props: { title: string; empty?: string | null; aside?: ReactNode; children?: ReactNode; wide?: boolean }) {
  return (
    <section className={`analysis-block${props.wide ? ' is-wide' : ''}`} aria-label={props.title}>
      <header>
        <h4>{props.title}</h4>
        {props.aside && <span className="analysis-block-aside">{props.aside}</span>}
      </header>
      {props.empty ? <p className="analysis-empty">{props.empty}</p> : props.children}
    </section>
  );
}

/** Proportional horizontal bars with their values (sources, uses, yields). */
export function ValueBars(props: { items: { label: string; value: number | null; color: string; text: string }[] }) {
  const max = Math.max(0, ...props.items.map((i) => Math.abs(i.value ?? 0))) || 1;
  return (
    <ul className="value-bars">
      {props.items.map((i) => (
        <li key={i.label}>
          <span className="value-bars-label">{i.label}</span>
          <span className="value-bars-track">
            <span style={{ width: `${(Math.abs(i.value ?? 0) / max) * 100}%`, background: i.color }} />
          </span>
          <span className="value-bars-text">{i.text}</span>
        </li>
      ))}
    </ul>
  );
}
