// What the consolidated cash-flow window shows of a single-CRI statement.
import { round2 } from '../../common/round';
import type { SingleCri, Statement, StatementColumn } from '../../theses/engine/types';

export const RETURNED_RESERVES_KEY = 'reservasDevolvidas';
export const RETURNED_RESERVES_LABEL = 'Reservas devolvidas na saída';
export const RESERVE_DEPOSITS_KEY = 'depositosReserva';
export const RESERVE_DEPOSITS_LABEL = 'Depósitos na conta reserva';

/**
 * The reserve-account movement of the equity view split into lines: the deposits (aligned exit
 * only: the CRI's and the equity's parts of each call) and what comes back at the exit. The
 * aligned exit gets the parked reserves back whole (its payoff repays the CRI's part); the
 * umbrella exit's account already holds only the equity's share plus the parked fund's yield.
 */
export function reserveLines(single: SingleCri): { deposits: number[]; returned: number } {
  const account = single.statement.equity.contaReserva;
  const last = single.statement.equity.horizon;
  if (single.umbrella) return { deposits: account.map(() => 0), returned: account[last] ?? 0 };
  if (!single.aligned) return { deposits: account.map(() => 0), returned: 0 };
  const returned = single.aligned.reservasSaida;
  return { deposits: account.map((v, t) => round2(t === last ? v - returned : v)), returned };
}

/**
 * The single-CRI equity view with the reserve account as lines of their own, counted in the
 * cash: the engine keeps that movement off the lines, so the aligned exit's cash never showed
 * the reserves the umbrella exit counts. Deposits and returns together, so money parked in the
 * reserve is not counted twice (once as the call that funded it, once when it comes back).
 */
export function withReturnedReserves(statement: Statement, single: SingleCri): Statement {
  if (statement.view !== 'equity' || statement.rows.length === 0) return statement;
  const { deposits, returned } = reserveLines(single);
  const hasDeposits = deposits.some((v) => v !== 0);
  if (returned === 0 && !hasDeposits) return statement;
  const added: StatementColumn[] = [
    ...(hasDeposits ? [{ key: RESERVE_DEPOSITS_KEY, label: RESERVE_DEPOSITS_LABEL, group: 'saida' as const, stock: false }] : []),
    { key: RETURNED_RESERVES_KEY, label: RETURNED_RESERVES_LABEL, group: 'saida' as const, stock: false },
  ];
  const at = statement.cols.findIndex((c) => c.group === 'resultado');
  const cols = at < 0 ? [...statement.cols, ...added] : [...statement.cols.slice(0, at), ...added, ...statement.cols.slice(at)];
  const last = statement.rows.length - 1;
  const totals: Record<string, number> = { ...statement.totals, [RETURNED_RESERVES_KEY]: returned };
  if (hasDeposits) totals[RESERVE_DEPOSITS_KEY] = round2(deposits.reduce((a, b) => a + b, 0));
  let shift = 0;
  const rows = statement.rows.map((row, t) => {
    const deposit = hasDeposits ? (deposits[t] ?? 0) : 0;
    const back = t === last ? returned : 0;
    const v: Record<string, number> = { ...row.v, [RETURNED_RESERVES_KEY]: back };
    if (hasDeposits) v[RESERVE_DEPOSITS_KEY] = deposit;
    const moved = round2(deposit + back);
    shift = round2(shift + moved);
    v.caixa = round2((v.caixa ?? 0) + moved);
    v.acum = round2((v.acum ?? 0) + shift);
    for (const x of [deposit, back]) {
      if (x > 0) v.entradas = round2((v.entradas ?? 0) + x);
      else if (x < 0) v.saidas = round2((v.saidas ?? 0) - x);
    }
    return { mes: row.mes, v };
  });
  for (const x of [...deposits.slice(0, rows.length), returned]) {
    if (x > 0) totals.entradas = round2((totals.entradas ?? 0) + x);
    else if (x < 0) totals.saidas = round2((totals.saidas ?? 0) - x);
  }
  totals.caixa = round2((totals.caixa ?? 0) + shift);
  totals.acum = rows[last]!.v.acum!;
  return { ...statement, cols, rows, totals };
}
