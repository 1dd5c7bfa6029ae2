// Editing a disbursement curve (`Curva`): month 0 is `mes0`, month k ≥ 1 is `meses[k − 1]`.
// The stored `modo` is kept ("pct" or an amount mode); a new curve is "pct".
import { round2 } from '../../../common/round';
import type { JsonObject } from '../../engine/types';

export interface Curva extends JsonObject {
  modo?: string;
  meses?: (number | null)[];
  mes0?: number | null;
}

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function asCurva(stored: unknown): Curva {
  return stored && typeof stored === 'object' && !Array.isArray(stored) ? (stored as Curva) : {};
}

export function isPctCurve(c: Curva): boolean {
  return (c.modo ?? 'pct') === 'pct';
}

/** Filled: `mes0` or any month set. An unfilled curve means linear (cost ÷ term). */
export function curveFilled(c: Curva | null | undefined): boolean {
  if (!c) return false;
  return num(c.mes0) !== null || (c.meses ?? []).some((v) => num(v) !== null);
}

/** The value of month k (0 = closing). */
export function curveMonth(c: Curva, k: number): number | null {
  return k === 0 ? num(c.mes0) : num(c.meses?.[k - 1]);
}

export function setCurveMonth(c: Curva, k: number, value: number | null): Curva {
  if (k === 0) return { ...c, modo: c.modo ?? 'pct', mes0: value };
  const meses = [...(c.meses ?? [])];
  while (meses.length < k) meses.push(null);
  meses[k - 1] = value;
  return { ...c, modo: c.modo ?? 'pct', meses, mes0: num(c.mes0) };
}

/** Percentages written in the curve's own unit: as they are, or as R$ of `total`. */
function fromPercentages(c: Curva, pcts: number[], total: number | null): Curva {
  const pct = isPctCurve(c);
  return {
    ...c,
    modo: c.modo ?? 'pct',
    meses: pcts.map((p) => (pct ? p : round2(((total ?? 0) * p) / 100))),
    mes0: null,
  };
}

/** "Distribuir igual": every month round2(100 ÷ n), month 0 cleared. */
export function distributeEqually(c: Curva, n: number, total: number | null): Curva {
  if (n <= 0) return c;
  return fromPercentages(c, Array.from({ length: n }, () => round2(100 / n)), total);
}

/** "Curva default": the engine's S-curve for the term. */
export function withDefaultCurve(c: Curva, sCurve: number[], total: number | null): Curva {
  return fromPercentages(c, sCurve, total);
}

/** "Limpar": every month and month 0 emptied (the curve reads as linear again). */
export function clearCurve(c: Curva, n: number): Curva {
  return { ...c, modo: c.modo ?? 'pct', meses: Array.from({ length: Math.max(0, n) }, () => null), mes0: null };
}

/** Sum over month 0 and the term's months, in % and in R$ (R$ only with a total). */
export function curveSums(c: Curva, n: number, total: number | null): { pct: number | null; reais: number | null } {
  let sum = num(c.mes0) ?? 0;
  for (let k = 1; k <= n; k += 1) sum += num(c.meses?.[k - 1]) ?? 0;
  const hasTotal = typeof total === 'number' && total > 0;
  if (isPctCurve(c)) return { pct: round2(sum), reais: hasTotal ? round2((sum * total) / 100) : null };
  return { pct: hasTotal ? round2((sum / total) * 100) : null, reais: round2(sum) };
}
