// Axis ticks and tooltip values of the results charts (pt-BR).
import { compactDotSigned, formatValue, moneyDot } from '../../../common/format';
import type { ValueKind } from './types';

/** Short tick: "12.5M", "35%", "1,2x". */
export function tickText(value: number, kind: ValueKind): string {
  if (kind === 'money') return compactDotSigned(value);
  if (kind === 'pct') return `${formatValue(value, 0)}%`;
  return `${formatValue(value, 0)}x`;
}

/** Tooltip value: "R$ 1.50M", "42,19%", "1,35x". */
export function valueText(value: number | null | undefined, kind: ValueKind): string {
  if (kind === 'money') return moneyDot(value);
  const text = formatValue(value);
  return text === '—' ? text : `${text}${kind === 'pct' ? '%' : 'x'}`;
}
