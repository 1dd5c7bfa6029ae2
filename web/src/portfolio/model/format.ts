// The figures of the Multi-teses mode: plain digits with a decimal point, unlike the pt-BR
// figures elsewhere ("R$ -350.0k", "18.25%", "1.85x").
import { compactDotSigned, isMissingNumber, MISSING } from '../../common/format';

export const money = (v: number | null | undefined): string => (isMissingNumber(v) ? MISSING : `R$ ${compactDotSigned(v)}`);
export const pct = (v: number | null | undefined): string => (isMissingNumber(v) ? MISSING : `${v.toFixed(2)}%`);
export const mult = (v: number | null | undefined): string => (isMissingNumber(v) ? MISSING : `${v.toFixed(2)}x`);
/** A statement cell: "—" for 0 too. */
export const cell = (v: number | null | undefined, dscr = false): string => {
  if (isMissingNumber(v) || v === 0) return MISSING;
  return dscr ? `${v.toFixed(2)}x` : money(v);
};

const PAPEIS: Record<string, string> = { sponsor: 'Sponsor', lp: 'LP', permutante: 'Permutante' };
/** A holder's role as the cap table names it. */
export const papel = (v: string): string => PAPEIS[v] ?? v;
