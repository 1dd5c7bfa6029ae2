// The mark under a scenario's figure that says how far it is from the base scenario (CB).

const pct = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export interface Delta {
  /** "▲ +12,50%" or "▼ 3,20%". */
  text: string;
  up: boolean;
}

/** Nothing when either value is missing, the base is zero or the change rounds below 0,05 %. */
export function deltaAgainstBase(value: number | null | undefined, base: number | null | undefined): Delta | null {
  if (typeof value !== 'number' || typeof base !== 'number' || !Number.isFinite(value) || !Number.isFinite(base)) return null;
  if (base === 0) return null;
  // Rounded far below what is shown, so 100,05 against 100 reads as the 0,05 % it is on screen.
  const change = Math.round(((value - base) / Math.abs(base)) * 100 * 1e9) / 1e9;
  if (Math.abs(change) < 0.05) return null;
  return change > 0 ? { text: `▲ +${pct.format(change)}%`, up: true } : { text: `▼ ${pct.format(change)}%`, up: false };
}
