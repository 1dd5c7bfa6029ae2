import type { ScenarioSlot } from '../editors/inputPanel';

const pt2 = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const pt1 = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 1 });
const pt0 = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 0 });

const ok = (v: number | null | undefined): v is number => typeof v === 'number' && Number.isFinite(v);
const pct = (v: number | null | undefined) => (ok(v) ? `${pt2.format(v)}%` : '—');
const mult = (v: number | null | undefined) => (ok(v) ? `${pt2.format(v)}x` : '—');
function money(v: number | null | undefined): string {
  if (!ok(v)) return '—';
  const abs = Math.abs(v);
  const sign = v < 0 ? '−' : '';
  if (abs >= 1_000_000) return `${sign}R$ ${pt1.format(abs / 1_000_000)} mi`;
  if (abs >= 1_000) return `${sign}R$ ${pt0.format(abs / 1_000)} mil`;
  return `${sign}R$ ${pt0.format(abs)}`;
}

/** The headline figures of the focused scenario, read from the engine's answer as they are. */
export function SummaryStrip({ slot }: { slot: ScenarioSlot | undefined }) {
  const r = slot?.result ?? null;
  const figures: { key: string; label: string; text: string }[] = [
    { key: 'tirEquity', label: 'TIR equity', text: r ? `${pct(r.equityReturns.tirEquity)}${ok(r.equityReturns.tirEquity) ? ' a.a.' : ''}` : '—' },
    { key: 'moic', label: 'MOIC', text: r ? mult(r.equityReturns.moicEquity) : '—' },
    { key: 'equityNec', label: 'Equity necessário', text: r ? money(r.eqc.equityNec) : '—' },
    { key: 'capex', label: 'CAPEX', text: r ? money(r.cc.capexTotal) : '—' },
    { key: 'ltc', label: 'LTC', text: r ? pct(r.eqc.ltc) : '—' },
    { key: 'dscrMin', label: 'DSCR mín.', text: r ? mult(r.flux.dscrMin) : '—' },
  ];
  return (
    <section className="thesis-summary" aria-label="Resumo do cenário">
      <header>
        <strong>Resumo · {slot?.nome ?? 'CB'}</strong>
        {slot?.error && <span className="thesis-error">{slot.error}</span>}
      </header>
      <dl>
        {figures.map((f) => (
          <div key={f.key} className="thesis-figure">
            <dt>{f.label}</dt>
            <dd data-figure={f.key}>{f.text}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}
