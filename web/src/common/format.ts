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

// Compact money texts. The screens print large amounts in several short forms; each form
// has a name here so a view picks one instead of formatting by hand.

function signed(value: number, magnitude: string, minus: string): string {
  const isZero = /^[^1-9]*$/.test(magnitude);
  return value < 0 && !isZero ? `${minus}${magnitude}` : magnitude;
}

/** "1.50M", "12.3k", "950" with the sign kept ("-350.0k"); "." decimals, no grouping. */
export function compactDotSigned(value: number | null | undefined): string {
  if (isMissingNumber(value)) return MISSING;
  const abs = Math.abs(value);
  let text: string;
  if (abs >= 1e9) text = `${(abs / 1e9).toFixed(2)}B`;
  else if (abs >= 1e6) text = `${(abs / 1e6).toFixed(2)}M`;
  else if (abs >= 1e3) text = `${(abs / 1e3).toFixed(1)}k`;
  else text = abs.toFixed(0);
  return signed(value, text, '-');
}

/** "R$ 12,5 mi", "R$ 850 mil", "R$ 720" (pt-BR, at most one decimal in millions). */
export function compactMiMil(value: number | null | undefined): string {
  if (isMissingNumber(value)) return MISSING;
  const abs = Math.abs(value);
  let text: string;
  if (abs >= 1e6) text = `${ptBR(0, 1).format(abs / 1e6)} mi`;
  else if (abs >= 1e3) text = `${ptBR(0, 0).format(Math.round(abs / 1e3))} mil`;
  else text = ptBR(0, 0).format(Math.round(abs));
  return `R$ ${signed(value, text, '-')}`;
}

/** Statement cells: "−1,23 MM", "950 k", "12"; "—" for zero or missing. */
export function compactMmK(value: number | null | undefined): string {
  if (isMissingNumber(value) || value === 0) return MISSING;
  const abs = Math.abs(value);
  let text: string;
  if (abs >= 1e6) text = `${ptBR(2, 2).format(abs / 1e6)} MM`;
  else if (abs >= 1e3) text = `${ptBR(0, 0).format(Math.round(abs / 1e3))} k`;
  else text = ptBR(0, 0).format(Math.round(abs));
  if (/^[^1-9]*$/.test(text)) return MISSING;
  return signed(value, text, '−');
}

/** Decks: "R$ 1,5 bi", "R$ 12,5 MM", "R$ 850 mil", "R$ 720". */
export function compactBiMmMil(value: number | null | undefined): string {
  if (isMissingNumber(value)) return MISSING;
  const abs = Math.abs(value);
  let text: string;
  if (abs >= 1e9) text = `${ptBR(0, 1).format(abs / 1e9)} bi`;
  else if (abs >= 1e6) text = `${ptBR(0, 1).format(abs / 1e6)} MM`;
  else if (abs >= 1e3) text = `${ptBR(0, 0).format(Math.round(abs / 1e3))} mil`;
  else text = ptBR(0, 0).format(Math.round(abs));
  return `R$ ${signed(value, text, '-')}`;
}

/** Internal views: "R$ 12,5 MM" from a million, else "R$ 850.000". */
export function compactMm(value: number | null | undefined): string {
  if (isMissingNumber(value)) return MISSING;
  const abs = Math.abs(value);
  const text = abs >= 1e6 ? `${ptBR(0, 1).format(abs / 1e6)} MM` : ptBR(0, 0).format(Math.round(abs));
  return `R$ ${signed(value, text, '-')}`;
}

/** "R$ " + the dotted compact form ("R$ 1.50M", "R$ (350.0k)") of the results views. */
export function moneyDot(value: number | null | undefined): string {
  return isMissingNumber(value) ? MISSING : `R$ ${formatCompact(value)}`;
}
