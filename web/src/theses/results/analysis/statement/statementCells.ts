import { MISSING, compactMmK, isMissingNumber } from '../../../../common/format';
import type { StatementColumn } from '../../../engine/types';

export type CellTone = 'neg' | 'pos' | 'dim';

const dscrText = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** A statement cell: money in the short "MM"/"k" form, the DSCR line as a multiple. Negative
 *  amounts and coverage below 1 read as negative; what prints "—" is dim. */
export function statementCell(key: string, value: number | null | undefined): { text: string; tone: CellTone } {
  if (key === 'dscr') {
    if (isMissingNumber(value) || value <= 0) return { text: MISSING, tone: 'dim' };
    return { text: `${dscrText.format(value)}x`, tone: value < 1 ? 'neg' : 'pos' };
  }
  const text = compactMmK(value);
  if (text === MISSING || isMissingNumber(value)) return { text: MISSING, tone: 'dim' };
  return { text, tone: value < 0 ? 'neg' : 'pos' };
}

/** The "Total" cell of a line; stock lines (running positions) have none. */
export function statementTotal(col: StatementColumn, totals: Record<string, number>): { text: string; tone: CellTone } | null {
  return col.stock ? null : statementCell(col.key, totals[col.key]);
}
