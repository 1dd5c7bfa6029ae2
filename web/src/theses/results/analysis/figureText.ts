// Texts of the analysis window's figures (pt-BR). Money uses the named compact forms.
import { MISSING, isMissingNumber, moneyDot } from '../../../common/format';

const fixed = new Map<number, Intl.NumberFormat>();
function exactly(decimals: number): Intl.NumberFormat {
  let f = fixed.get(decimals);
  if (!f) {
    f = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
    fixed.set(decimals, f);
  }
  return f;
}

/** A number with exactly `decimals` decimals, sign kept; "—" when missing. */
export const num = (v: number | null | undefined, decimals = 2): string => (isMissingNumber(v) ? MISSING : exactly(decimals).format(v));
/** A value already in percent ("12,34%"). */
export const pct = (v: number | null | undefined, decimals = 2): string => (isMissingNumber(v) ? MISSING : `${num(v, decimals)}%`);
/** A multiple ("1,85x"). */
export const mult = (v: number | null | undefined, decimals = 2): string => (isMissingNumber(v) ? MISSING : `${num(v, decimals)}x`);
/** Percentage points ("+1,25 pp"). */
export const pp = (v: number | null | undefined): string => (isMissingNumber(v) ? MISSING : `${v > 0 ? '+' : ''}${num(v)} pp`);
export const money = moneyDot;
/** Years from months, one decimal ("3,5 anos"). */
export const years = (months: number | null | undefined): string =>
  isMissingNumber(months) ? MISSING : `${num(months / 12, 1)} anos`;
/** A ratio of two figures when both exist and the divisor is not 0. */
export const ratio = (a: number | null | undefined, b: number | null | undefined): number | null =>
  isMissingNumber(a) || isMissingNumber(b) || b === 0 ? null : a / b;
