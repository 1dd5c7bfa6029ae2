// Loaded on first show: the chart library is its own chunk.
import { CartesianGrid, Line, LineChart, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';

/** One monthly series; `format` prints the values, `reference` draws a level (DSCR 1.0x). */
export default function SeriesChart(props: { values: { mes: number; v: number }[]; format: (v: number) => string; reference?: number; color?: string }) {
  const { values, format, reference, color = '#22d3ee' } = props;
  return (
    <div className="pf-chart">
      <ResponsiveContainer width="100%" height={200}>
        <LineChart data={values} margin={{ top: 8, right: 16, bottom: 0, left: 8 }}>
          <CartesianGrid stroke="var(--border)" strokeDasharray="3 3" vertical={false} />
          <XAxis dataKey="mes" stroke="var(--fg-muted)" fontSize={11} minTickGap={24} />
          <YAxis stroke="var(--fg-muted)" fontSize={11} tickFormatter={(v: number) => format(v)} width={64} />
          <Tooltip
            formatter={(v) => format(typeof v === 'number' ? v : Number(v))}
            labelFormatter={(m) => `mês ${String(m)}`}
            contentStyle={{ background: 'var(--bg-raised)', border: '1px solid var(--border)', color: 'var(--fg)' }}
          />
          {reference !== undefined && <ReferenceLine y={reference} stroke="var(--negative)" strokeDasharray="4 4" />}
          <Line dataKey="v" dot={false} stroke={color} strokeWidth={1.6} isAnimationActive={false} />
        </LineChart>
      </ResponsiveContainer>
    </div>
  );
}
