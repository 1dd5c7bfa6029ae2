// What the consolidated cash-flow window shows of a single-CRI statement.
import { round2 } from '../../common/round';
import type { SingleCri, Statement, StatementColumn } from '../../theses/engine/types';

export const RETURNED_RESERVES_KEY = 'reservasDevolvidas';
export const RETURNED_RESERVES_LABEL = 'Reservas devolvidas na saída';

/** The equity's part of the reserves handed back at the exit (CRI part and parked yield settled). */
export function returnedReserves(single: SingleCri): number {
  if (single.umbrella) return single.statement.equity.contaReserva[single.statement.equity.horizon] ?? 0;
  if (single.aligned) return round2(single.aligned.reservasSaida - single.schedule.reservaParadaCri);
  return 0;
}

/**
 * The single-CRI equity view with the reserves returned at the exit as a line of its own,
 * counted in the exit month's cash: the engine keeps that movement off the lines, so the
 * aligned exit's cash never showed the reserves the umbrella exit counts.
 */
export function withReturnedReserves(statement: Statement, single: SingleCri): Statement {
  const value = returnedReserves(single);
  if (statement.view !== 'equity' || value === 0 || statement.rows.length === 0) return statement;
  const column: StatementColumn = { key: RETURNED_RESERVES_KEY, label: RETURNED_RESERVES_LABEL, group: 'saida', stock: false };
  const at = statement.cols.findIndex((c) => c.group === 'resultado');
  const cols = at < 0 ? [...statement.cols, column] : [...statement.cols.slice(0, at), column, ...statement.cols.slice(at)];
  const last = statement.rows.length - 1;
  const rows = statement.rows.map((row, t) => {
    if (t !== last) return { mes: row.mes, v: { ...row.v, [RETURNED_RESERVES_KEY]: 0 } };
    const v: Record<string, number> = { ...row.v, [RETURNED_RESERVES_KEY]: value };
    v.caixa = round2((v.caixa ?? 0) + value);
    v.acum = round2((v.acum ?? 0) + value);
    if (value > 0) v.entradas = round2((v.entradas ?? 0) + value);
    else v.saidas = round2((v.saidas ?? 0) - value);
    return { mes: row.mes, v };
  });
  const totals: Record<string, number> = { ...statement.totals, [RETURNED_RESERVES_KEY]: value };
  for (const key of ['caixa', 'acum'] as const) totals[key] = round2((totals[key] ?? 0) + value);
  if (value > 0) totals.entradas = round2((totals.entradas ?? 0) + value);
  else totals.saidas = round2((totals.saidas ?? 0) - value);
  return { ...statement, cols, rows, totals };
}
