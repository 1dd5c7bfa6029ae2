// pt-BR typing of areas and money: the field keeps what was typed (cleaned), the record gets
// the number; leaving the field shows the value formatted again.

export interface TypedNumber {
  text: string;
  value: number | null;
}

function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

export function typePtBrNumber(input: string): TypedNumber {
  const clean = input.replace(/[^\d,]/g, '');
  const comma = clean.indexOf(',');
  const intDigits = (comma < 0 ? clean : clean.slice(0, comma)).replace(/^0+(?=\d)/, '');
  const decimals = comma < 0 ? '' : clean.slice(comma + 1).replace(/,/g, '').slice(0, 2);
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

/** The value as shown outside editing: pt-BR with `minDecimals` to 2 decimals; empty when null. */
export function shownPtBrNumber(value: number | null | undefined, minDecimals = 2): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '';
  let format = formats.get(minDecimals);
  if (!format) {
    format = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: minDecimals, maximumFractionDigits: 2 });
    formats.set(minDecimals, format);
  }
  return format.format(value);
}

/** "MM/AAAA" typing: six digits at most, "/" after the month. */
export function typeMonth(input: string): string {
  const digits = input.replace(/\D/g, '').slice(0, 6);
  return digits.length > 2 ? `${digits.slice(0, 2)}/${digits.slice(2)}` : digits;
}
