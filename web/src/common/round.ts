/**
 * round(x × 100) ÷ 100 in double precision with Math.round's halves toward +∞
 * (0.125 → 0.13, −0.125 → −0.12, 1.005 → 1 because 1.005 × 100 is 100.49999…).
 * The C++ engine's round2 gives the same doubles.
 */
export function round2(x: number): number {
  return Math.round(x * 100) / 100;
}
