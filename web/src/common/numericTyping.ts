// pt-BR typing of areas and money: the field keeps what was typed (cleaned), the record gets
// the number; leaving the field shows the value formatted again.

export interface TypedNumber {
  text: string;
  value: number | null;
}

function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

/** `places`: decimal digits the field keeps (2 by default, 4 for a few percentages). */
export function typePtBrNumber(input: string, places = 2): TypedNumber {
  const clean = input.replace(/[^\d,]/g, '');
  const comma = clean.indexOf(',');
  const intDigits = (comma < 0 ? clean : clean.slice(0, comma)).replace(/^0+(?=\d)/, '');
  const decimals = comma < 0 ? '' : clean.slice(comma + 1).replace(/,/g, '').slice(0, places);
  if (comma < 0) {
    return intDigits ? { text: groupThousands(intDigits), value: Number(intDigits) } : { text: '', value: null };
  }
  const intText = groupThousands(intDigits || '0');
  const typed = intDigits !== '' || decimals !== '';
  return {
    text: `${intText},${decimals}`,
    value: typed && (intDigits !== '' || decimals !== '') ? Number(`${intDigits || '0'}.${decimals || '0'}`) : null,
  };
}

const formats = new Map<number, Intl.NumberFormat>();

/** The value as shown outside editing: pt-BR with `minDecimals` to `maxDecimals` decimals; empty when null. */
export function shownPtBrNumber(value: number | null | undefined, minDecimals = 2, maxDecimals = 2): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '';
  const key = minDecimals * 10 + maxDecimals;
  let format = formats.get(key);
  if (!format) {
    format = new Intl.NumberFormat('pt-BR', {
      minimumFractionDigits: Math.min(minDecimals, maxDecimals),
      maximumFractionDigits: maxDecimals,
    });
    formats.set(key, format);
  }
  return format.format(value);
}

/** "MM/AAAA" typing: six digits at most, "/" after the month. */
export function typeMonth(input: string): string {
  const digits = input.replace(/\D/g, '').slice(0, 6);
  return digits.length > 2 ? `${digits.slice(0, 2)}/${digits.slice(2)}` : digits;
}

/** Largest values a field takes: anything above is a typing or pasting slip. */
export const NUMBER_LIMITS = {
  /** 10.000 ha; the largest sites the team looks at are a tenth of that. */
  areaM2: 100_000_000,
  /** Prices, rents and budgets in R$. */
  money: 100_000_000_000,
  /** R$ per m². */
  perM2: 10_000_000,
} as const;

export const NUMBER_TEXTS = {
  negative: 'Valores negativos não são aceitos aqui — digite só o número.',
  unreadable: 'Número não reconhecido — use o formato 1.234,56.',
  decimalsCut: 'Só duas casas decimais: o restante foi descartado.',
  decimalsCutFour: 'Só quatro casas decimais: o restante foi descartado.',
  monthsAbove: (max: number) => `No máximo ${max} — confira o número.`,
  aboveLimit: (max: string) => `Valor acima do limite de ${max} — confira os dígitos.`,
  converted: (shown: string) => `Convertido para o formato brasileiro: ${shown}.`,
  monthIncomplete: 'Mês incompleto — use MM/AAAA.',
  monthInvalid: 'Mês inválido — use de 01 a 12.',
  yearOutOfRange: (min: number, max: number) => `Ano fora do intervalo ${min}–${max}.`,
} as const;

/**
 * A number field's entry: the text to keep showing, the value to store (null for an empty
 * field), and a message. With an error the value is not stored and the text stays as typed.
 */
export interface NumberEntry {
  text: string;
  value: number | null;
  error: string | null;
  note: string | null;
}

const groupedLimit = (max: number) => groupThousands(String(max));

/** Typing in a number field: the pt-BR rules above, plus the sign and the field's upper limit. */
export function readTypedNumber(input: string, max: number, decimals = 2): NumberEntry {
  if (/^\s*(R\$\s*)?[-−(]/.test(input)) return { text: input, value: null, error: NUMBER_TEXTS.negative, note: null };
  const typed = typePtBrNumber(input, decimals);
  const clean = input.replace(/[^\d,]/g, '');
  const comma = clean.indexOf(',');
  const cut = comma >= 0 && clean.slice(comma + 1).replace(/,/g, '').length > decimals;
  if (typed.value !== null && typed.value > max) {
    return { text: typed.text, value: null, error: NUMBER_TEXTS.aboveLimit(groupedLimit(max)), note: null };
  }
  const cutNote = decimals === 4 ? NUMBER_TEXTS.decimalsCutFour : NUMBER_TEXTS.decimalsCut;
  return { ...typed, error: null, note: cut ? cutNote : null };
}

/** A count of months: digits only (anything else is dropped), at most `max` when given. */
export function readMonthCount(input: string, max?: number): NumberEntry {
  const digits = input.replace(/\D/g, '').replace(/^0+(?=\d)/, '').slice(0, 6);
  if (digits === '') return { text: '', value: null, error: null, note: null };
  const value = Number(digits);
  if (max !== undefined && value > max) return { text: digits, value: null, error: NUMBER_TEXTS.monthsAbove(max), note: null };
  return { text: digits, value, error: null, note: null };
}

/**
 * A pasted number, from pt-BR or from an English-language sheet, as pt-BR text without
 * grouping ("1,234,567.89" → "1234567,89"), and whether it had to be converted.
 */
export function readPastedNumber(pasted: string): { text: string; converted: boolean } | { error: string } {
  const raw = pasted.replace(/R\$|m²|m2|[\s\u00a0]/gi, '');
  if (/^[-−(]/.test(raw)) return { error: NUMBER_TEXTS.negative };
  if (raw === '' || !/^[\d.,]+$/.test(raw) || !/\d/.test(raw)) return { error: NUMBER_TEXTS.unreadable };
  const groupsOfThree = (parts: string[]) => parts.slice(1).every((p) => p.length === 3);
  let decimal: '.' | ',' | null;
  if (raw.includes('.') && raw.includes(',')) {
    decimal = raw.lastIndexOf('.') > raw.lastIndexOf(',') ? '.' : ',';
  } else if (raw.includes(',')) {
    const parts = raw.split(',');
    decimal = parts.length > 2 && groupsOfThree(parts) ? null : ',';
  } else if (raw.includes('.')) {
    const parts = raw.split('.');
    // "1.234" and "1.234.567" group thousands; "1234.5" is a decimal point.
    if (!groupsOfThree(parts) && parts.length > 2) return { error: NUMBER_TEXTS.unreadable };
    decimal = groupsOfThree(parts) ? null : '.';
  } else {
    decimal = null;
  }
  const grouping = decimal === '.' || (decimal === null && raw.includes(',')) ? ',' : '.';
  const at = decimal === null ? -1 : raw.lastIndexOf(decimal);
  const intPart = (at < 0 ? raw : raw.slice(0, at)).split(grouping).join('');
  const decPart = at < 0 ? '' : raw.slice(at + 1);
  if (!/^\d*$/.test(intPart) || !/^\d*$/.test(decPart)) return { error: NUMBER_TEXTS.unreadable };
  return { text: decPart ? `${intPart || '0'},${decPart}` : intPart, converted: decimal === '.' || (decimal === null && raw.includes(',')) };
}

/** A month field's entry; `valid` false means the record keeps its last value. */
export interface MonthEntry {
  text: string;
  value: string | null;
  valid: boolean;
  error: string | null;
  /** The only problem is that the month is not typed to the end yet. */
  incomplete: boolean;
}

export const MONTH_YEARS = { min: 1950, max: 2100 } as const;

export function readMonth(input: string): MonthEntry {
  const text = typeMonth(input);
  if (text === '') return { text, value: null, valid: true, error: null, incomplete: false };
  const month = Number(text.slice(0, 2));
  if (text.length >= 2 && (month < 1 || month > 12)) {
    return { text, value: null, valid: false, error: NUMBER_TEXTS.monthInvalid, incomplete: false };
  }
  if (text.length < 7) return { text, value: null, valid: false, error: NUMBER_TEXTS.monthIncomplete, incomplete: true };
  const year = Number(text.slice(3));
  if (year < MONTH_YEARS.min || year > MONTH_YEARS.max) {
    return { text, value: null, valid: false, error: NUMBER_TEXTS.yearOutOfRange(MONTH_YEARS.min, MONTH_YEARS.max), incomplete: false };
  }
  return { text, value: text, valid: true, error: null, incomplete: false };
}
