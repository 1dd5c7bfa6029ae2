// The results charts' drawing (recharts). Imported only through LazySeriesChart, so the chart
// library is a chunk of its own that the first screen does not load.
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
import { tickText, valueText } from './axis';
import type { ChartLine, ChartSpec } from './types';

const TICK = { fontSize: 10.5, fill: 'var(--fg-muted)' };

function series(line: ChartLine) {
  const common = { key: line.key, dataKey: line.key, name: line.label, yAxisId: line.axis ?? 'left', isAnimationActive: false };
  if (line.shape === 'bar') return <Bar {...common} stackId={line.stack} fill={line.color} />;
  if (line.shape === 'area')
    return <Area {...common} type="monotone" stroke={line.color} fill={line.color} fillOpacity={0.18} strokeWidth={1.5} connectNulls={false} />;
  return <Line {...common} type="monotone" stroke={line.color} strokeWidth={1.6} dot={false} connectNulls={false} />;
}

export default function SeriesChart({ spec, height = 180 }: { spec: ChartSpec; height?: number }) {
  const kindOf = (axis: string | undefined) => (axis === 'right' ? (spec.rightKind ?? spec.kind) : spec.kind);
  const byKey = new Map(spec.lines.map((l) => [l.key, l]));
  // Scenario order (CB first), not the alphabetical default.
  const order = (dataKey: unknown) => spec.lines.findIndex((l) => l.key === String(dataKey));
  return (
    <ResponsiveContainer width="100%" height={height}>
      <ComposedChart data={spec.rows} margin={{ top: 6, right: 4, bottom: 0, left: 0 }}>
        <CartesianGrid stroke="var(--border)" strokeDasharray="2 4" vertical={false} />
        <XAxis dataKey="mes" tick={TICK} stroke="var(--border)" minTickGap={18} />
        <YAxis yAxisId="left" tick={TICK} stroke="var(--border)" width={52} tickFormatter={(v: number) => tickText(v, spec.kind)} />
        {spec.lines.some((l) => l.axis === 'right') && (
          <YAxis
            yAxisId="right"
            orientation="right"
            tick={TICK}
            stroke="var(--border)"
            width={52}
            tickFormatter={(v: number) => tickText(v, spec.rightKind ?? spec.kind)}
          />
        )}
        {spec.reference !== undefined && (
          <ReferenceLine yAxisId="left" y={spec.reference} stroke="var(--negative)" strokeDasharray="4 3" ifOverflow="extendDomain" />
        )}
        <Tooltip
          contentStyle={{ background: 'var(--bg-raised)', border: '1px solid var(--border)', borderRadius: 6, fontSize: 11.5, color: 'var(--fg)' }}
          labelStyle={{ color: 'var(--fg-muted)' }}
          labelFormatter={(mes) => `mês ${String(mes)}`}
          itemSorter={(item) => order(item.dataKey)}
          formatter={(value, _name, item) => {
            const line = byKey.get(String(item.dataKey));
            return [valueText(typeof value === 'number' ? value : null, kindOf(line?.axis)), line?.label ?? ''];
          }}
        />
        <Legend wrapperStyle={{ fontSize: 11, color: 'var(--fg-muted)' }} iconSize={8} itemSorter={(item) => order(item.dataKey)} />
        {spec.lines.map(series)}
      </ComposedChart>
    </ResponsiveContainer>
  );
}
