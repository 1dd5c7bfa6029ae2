// Loaded on first show: the chart library is its own chunk.
import { CartesianGrid, Legend, Line, LineChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { compactDotSigned } from '../common/format';
import { money } from './model/format';

const COLORS = ['#22d3ee', '#f59e0b', '#a78bfa', '#34d399', '#f472b6', '#60a5fa'];

/** Cumulative flow of each holder, month by month. */
export default function JCurveChart({ series }: { series: { key: string; nome: string; net: number[] }[] }) {
  const months = Math.max(0, ...series.map((s) => s.net.length));
  const data = Array.from({ length: months }, (_, t) => ({ mes: t }) as Record<string, number>);
  for (const s of series) {
    let acc = 0;
    for (let t = 0; t < months; t++) {
      acc += s.net[t] ?? 0;
      (data[t] as Record<string, number>)[s.key] = Math.round(acc * 100) / 100;
    }
  }
  return (
    <div className="pf-chart">
      <ResponsiveContainer width="100%" height={220}>
        <LineChart data={data} margin={{ top: 8, right: 16, bottom: 0, left: 8 }}>
          <CartesianGrid stroke="var(--border)" strokeDasharray="3 3" vertical={false} />
          <XAxis dataKey="mes" stroke="var(--fg-muted)" fontSize={11} minTickGap={24} />
          <YAxis stroke="var(--fg-muted)" fontSize={11} tickFormatter={(v: number) => compactDotSigned(v)} width={60} />
          <Tooltip
            formatter={(v) => money(typeof v === 'number' ? v : Number(v))}
            labelFormatter={(m) => `mês ${String(m)}`}
            contentStyle={{ background: 'var(--bg-raised)', border: '1px solid var(--border)', color: 'var(--fg)' }}
          />
          <Legend wrapperStyle={{ fontSize: 11 }} />
          {series.map((s, k) => (
            <Line key={s.key} dataKey={s.key} name={s.nome} dot={false} stroke={COLORS[k % COLORS.length]} strokeWidth={1.6} isAnimationActive={false} />
          ))}
        </LineChart>
      </ResponsiveContainer>
    </div>
  );
}
