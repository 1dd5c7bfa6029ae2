// Value texts of the editors: pt-BR, two decimals unless a field says otherwise.
const formats = new Map<number, Intl.NumberFormat>();

function ptBR(decimals: number): Intl.NumberFormat {
  let format = formats.get(decimals);
  if (!format) {
    format = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
    formats.set(decimals, format);
  }
  return format;
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** 1234.5 → "1.234,50"; "—" when missing. */
export function money(value: number | null | undefined, decimals = 2): string {
  return finite(value) ? ptBR(decimals).format(value) : '—';
}

/** Whole months and counts. */
export function whole(value: number | null | undefined): string {
  return finite(value) ? ptBR(0).format(value) : '—';
}

/** A read-only cell: "<prefix> <value> <suffix>", or "—" when missing or zero. */
export function readOnlyText(value: number | null | undefined, decimals: number, prefix?: string, suffix?: string): string {
  if (!finite(value) || value === 0) return '—';
  return [prefix, money(value, decimals), suffix].filter(Boolean).join(' ');
}

/** The compact form of the swap lines: "1.50M", "950". */
export { formatCompact as formatCompactReais } from '../../../common/format';
