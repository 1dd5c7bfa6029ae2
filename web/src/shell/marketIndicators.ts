import { formatPct } from '../common/format';
import type { MacroSnapshot } from '../platform/calcApi';

type RateKey = 'ipca' | 'igpm' | 'igpdi' | 'incc' | 'inpc' | 'cdi' | 'selic' | 'tr';

export interface IndicatorDef {
  key: RateKey | 'ntn_b';
  label: string;
  source: string;
  /** Series opened by a click: NTN-B opens the IPCA history. */
  historySeries: RateKey;
  /** A thin separator goes before this indicator. */
  separatorBefore?: boolean;
}

export const INDICATORS: readonly IndicatorDef[] = [
  { key: 'ipca', label: 'IPCA', source: 'BCB Olinda · SGS 13522 (12m)', historySeries: 'ipca' },
  { key: 'igpm', label: 'IGP-M', source: 'BCB Olinda · SGS 189 (composto 12m)', historySeries: 'igpm' },
  { key: 'igpdi', label: 'IGP-DI', source: 'BCB Olinda · SGS 190 (composto 12m)', historySeries: 'igpdi' },
  { key: 'incc', label: 'INCC', source: 'BCB Olinda · SGS 192 (composto 12m)', historySeries: 'incc' },
  { key: 'inpc', label: 'INPC', source: 'BCB Olinda · SGS 188 (composto 12m)', historySeries: 'inpc' },
  { key: 'cdi', label: 'CDI', source: 'BCB Olinda · SGS 4389', historySeries: 'cdi', separatorBefore: true },
  { key: 'selic', label: 'SELIC', source: 'BCB Olinda · SGS 432 (meta)', historySeries: 'selic' },
  { key: 'tr', label: 'TR', source: 'BCB Olinda · SGS 226 (composto 12m)', historySeries: 'tr' },
  { key: 'ntn_b', label: 'NTN-B', source: 'ANBIMA · Mercado Secundário', historySeries: 'ipca', separatorBefore: true },
];

export type Trend = 'up' | 'down' | 'flat';

export interface IndicatorView {
  def: IndicatorDef;
  label: string;
  valueText: string;
  mark: '▲' | '▼' | '·' | null;
  trend: Trend | null;
  tooltip: string;
}

const CHANGE_THRESHOLD = 0.00001;

function num(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export function indicatorView(def: IndicatorDef, snapshot: MacroSnapshot | undefined): IndicatorView {
  const value = num(snapshot?.[def.key]);
  const prev = def.key === 'ntn_b' ? null : num(snapshot?.[`${def.key}_prev`]);
  let label = def.label;
  if (def.key === 'ntn_b') {
    const maturity = snapshot?.ntn_b_maturity;
    if (typeof maturity === 'string' && maturity.length > 0) label = `${def.label}·${maturity.slice(0, 4)}`;
  }
  let tooltip = `${def.source} · clique pra ver histórico 5 anos`;
  let mark: IndicatorView['mark'] = null;
  let trend: Trend | null = null;
  if (value !== null && prev !== null) {
    const d = value - prev;
    if (d > CHANGE_THRESHOLD) {
      mark = '▲';
      trend = 'up';
      tooltip += ` · subiu ${formatPct(d)} vs mês anterior (${formatPct(prev)})`;
    } else if (d < -CHANGE_THRESHOLD) {
      mark = '▼';
      trend = 'down';
      tooltip += ` · caiu ${formatPct(Math.abs(d))} vs mês anterior (${formatPct(prev)})`;
    } else {
      mark = '·';
      trend = 'flat';
      tooltip += ' · sem variação vs mês anterior';
    }
  }
  return { def, label, valueText: formatPct(value), mark, trend, tooltip };
}

/** The strip keeps asking, bypassing the service's cache, while these are all missing. */
export function snapshotLacksCore(snapshot: MacroSnapshot | undefined): boolean {
  return !snapshot || (num(snapshot.ipca) === null && num(snapshot.cdi) === null && num(snapshot.selic) === null);
}
