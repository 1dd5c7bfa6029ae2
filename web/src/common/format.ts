// pt-BR number texts. "—" stands for a missing value: null, absent or not a finite number.

export const MISSING = '—';

export function isMissingNumber(value: unknown): value is null | undefined {
  return typeof value !== 'number' || !Number.isFinite(value);
}

const fixedFormats = new Map<string, Intl.NumberFormat>();

function ptBR(minDecimals: number, maxDecimals: number): Intl.NumberFormat {
  const key = `${minDecimals}:${maxDecimals}`;
  let format = fixedFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat('pt-BR', {
      minimumFractionDigits: minDecimals,
      maximumFractionDigits: maxDecimals,
    });
    fixedFormats.set(key, format);
  }
  return format;
}

/** Absolute value with "." for thousands and "," for decimals; negatives in parentheses. */
export function formatInt(value: number | null | undefined, decimals = 0): string {
  if (isMissingNumber(value)) return MISSING;
  const text = ptBR(decimals, decimals).format(Math.abs(value));
  // A negative that rounds to zero prints as zero, not "(0)".
  const isZero = /^[0.,]*$/.test(text);
  return value < 0 && !isZero ? `(${text})` : text;
}

/** 1.50M, 12.3k, 950; the abbreviated forms use "." as decimal separator. */
export function formatCompact(value: number | null | undefined): string {
  if (isMissingNumber(value)) return MISSING;
  const abs = Math.abs(value);
  let text: string;
  if (abs >= 1_000_000_000) text = `${(abs / 1_000_000_000).toFixed(2)}B`;
  else if (abs >= 1_000_000) text = `${(abs / 1_000_000).toFixed(2)}M`;
  else if (abs >= 1_000) text = `${(abs / 1_000).toFixed(1)}k`;
  else text = ptBR(0, 0).format(abs);
  const isZero = /^[0.,]*$/.test(text);
  return value < 0 && !isZero ? `(${text})` : text;
}

/** A fraction as a percentage: 0.0453 → "4,53%". */
export function formatPct(fraction: number | null | undefined, decimals = 2): string {
  if (isMissingNumber(fraction)) return MISSING;
  return `${ptBR(decimals, decimals).format(fraction * 100)}%`;
}

/** Whole square metres with pt-BR grouping; missing, zero or negative areas print "—". */
export function formatArea(m2: number | null | undefined): string {
  if (isMissingNumber(m2) || m2 <= 0) return MISSING;
  return `${ptBR(0, 0).format(Math.round(m2))} m²`;
}

/** Value text of the thesis screens: at most two decimals, at least min(2, decimals). */
export function formatValue(value: number | null | undefined, decimals = 2): string {
  if (isMissingNumber(value)) return MISSING;
  const min = Math.max(0, Math.min(2, decimals));
  return ptBR(min, 2).format(value);
}
