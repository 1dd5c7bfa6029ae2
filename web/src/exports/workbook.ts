// The cash-flow workbook: the statement on screen with the month values as numbers and the
// result lines as formulas over them (their computed values cached), so the file stays alive
// when someone edits a cost in a spreadsheet. exceljs is heavy: loaded on the first export.
import type { Workbook, Worksheet } from 'exceljs';
import { round2 } from '../common/round';
import type { Statement } from '../theses/engine/types';
import type { PremisesSection } from './premises';

export const MONEY_FORMAT = '"R$" #,##0;("R$" #,##0);"-"';
export const DSCR_FORMAT = '0.00"x"';
export const STATEMENT_SHEET = 'Fluxo de Caixa';
export const PREMISES_SHEET = 'Premissas';
export const MEMO_TITLE = 'Memorando (totais da tese)';

const VIEW_TITLE = { equity: 'Equity (até a saída)', cri: 'CRI (vida inteira)' } as const;

/** Spreadsheet column letters, 1 → A, 27 → AA, 703 → AAA. */
export function columnLetter(index: number): string {
  let n = index;
  let letters = '';
  while (n > 0) {
    const rest = (n - 1) % 26;
    letters = String.fromCharCode(65 + rest) + letters;
    n = Math.floor((n - 1) / 26);
  }
  return letters;
}

type ExcelModule = typeof import('exceljs');

let excelModule: Promise<ExcelModule> | undefined;

/** exceljs, fetched once. */
export function loadExcel(): Promise<ExcelModule> {
  excelModule ??= import('exceljs').then((m) => ((m as { default?: ExcelModule }).default ?? m) as ExcelModule);
  return excelModule;
}

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

function statementSheet(ws: Worksheet, statement: Statement, imovel: string, cenario: string): void {
  const months = statement.rows.map((r) => r.mes);
  const lastMonthCol = columnLetter(1 + months.length);
  const totalCol = 2 + months.length;
  ws.getColumn(1).width = 26;
  for (let c = 2; c < totalCol; c++) ws.getColumn(c).width = 11;
  ws.getColumn(totalCol).width = 14;

  ws.getCell(1, 1).value = `Fluxo de Caixa — ${imovel} · ${cenario} · visão ${VIEW_TITLE[statement.view]}`;
  ws.getRow(3).values = ['Rubrica · mês →', ...months, 'Total'];

  // Result lines come last; the others occupy rows 4 … 3 + their count.
  const cols = [...statement.cols.filter((c) => c.group !== 'resultado'), ...statement.cols.filter((c) => c.group === 'resultado')];
  const plainCount = cols.filter((c) => c.group !== 'resultado').length;
  const rowOf = new Map(cols.map((c, i) => [c.key, 4 + i]));
  const lastPlain = 3 + plainCount;

  const formulaAt = (key: string, monthIndex: number): string | null => {
    const C = columnLetter(2 + monthIndex);
    const at = (k: string): string | null => (rowOf.has(k) ? `${C}${rowOf.get(k)}` : null);
    const prevAt = (k: string): string => `${columnLetter(1 + monthIndex)}${rowOf.get(k)}`;
    if (statement.view === 'equity') {
      if (key === 'caixa' || key === 'entradas' || key === 'saidas') {
        if (plainCount === 0) return null;
        const range = `${C}4:${C}${lastPlain}`;
        if (key === 'caixa') return `SUM(${range})`;
        if (key === 'entradas') return `SUMIF(${range},">0")`;
        return `-SUMIF(${range},"<0")`;
      }
      if (key === 'acum') {
        const caixa = at('caixa');
        if (!caixa) return null;
        return monthIndex === 0 ? caixa : `${prevAt('acum')}+${caixa}`;
      }
      return null;
    }
    const juros = at('juros');
    const amort = at('amort');
    const noi = at('noi');
    const servico = at('servico');
    const caixaOp = at('caixaOp');
    if (key === 'servico') return juros && amort ? `${juros}+${amort}` : null;
    if (key === 'caixaOp') return noi && servico ? `${noi}+${servico}` : null;
    if (key === 'acumOp') {
      if (!caixaOp) return null;
      return monthIndex === 0 ? caixaOp : `${prevAt('acumOp')}+${caixaOp}`;
    }
    if (key === 'dscr') return noi && servico ? `IF(AND(${servico}<0,${noi}>0),${noi}/-${servico},0)` : null;
    return null;
  };

  cols.forEach((col, i) => {
    const r = 4 + i;
    const row = ws.getRow(r);
    const format = col.key === 'dscr' ? DSCR_FORMAT : MONEY_FORMAT;
    row.getCell(1).value = col.label;
    statement.rows.forEach((monthRow, m) => {
      const value = round2(num(monthRow.v[col.key]));
      const cell = row.getCell(2 + m);
      const formula = formulaAt(col.key, m);
      cell.value = formula ? { formula, result: value } : value;
      cell.numFmt = format;
    });
    const total = row.getCell(totalCol);
    if (col.stock) {
      total.value = '';
    } else {
      const value = round2(num(statement.totals[col.key]));
      total.value = months.length > 0 ? { formula: `SUM(B${r}:${lastMonthCol}${r})`, result: value } : value;
      total.numFmt = format;
    }
  });

  let r = 4 + cols.length + 1;
  ws.getCell(r, 1).value = MEMO_TITLE;
  for (const item of statement.memo) {
    r += 1;
    ws.getCell(r, 1).value = item.label;
    const cell = ws.getCell(r, 2);
    cell.value = round2(num(item.valor));
    cell.numFmt = MONEY_FORMAT;
  }
}

function premisesSheet(ws: Worksheet, premises: PremisesSection[], imovel: string, cenario: string): void {
  ws.getColumn(1).width = 26;
  ws.getColumn(2).width = 34;
  ws.addRow([`Premissas — ${imovel} · ${cenario}`]);
  ws.addRow([]);
  for (const section of premises) {
    ws.addRow([section.titulo, '']);
    for (const item of section.itens) ws.addRow([item.label.trim(), item.valor]);
    ws.addRow([]);
  }
}

export interface WorkbookTitles {
  imovel: string;
  cenario: string;
}

/** The two-sheet workbook of one statement view. */
export async function cashFlowWorkbook(
  statement: Statement,
  premises: PremisesSection[],
  { imovel, cenario }: WorkbookTitles,
): Promise<Workbook> {
  const ExcelJS = await loadExcel();
  const wb = new ExcelJS.Workbook();
  // Spreadsheets recompute the formulas on opening instead of trusting the cached values.
  wb.calcProperties.fullCalcOnLoad = true;
  statementSheet(wb.addWorksheet(STATEMENT_SHEET), statement, imovel, cenario);
  premisesSheet(wb.addWorksheet(PREMISES_SHEET), premises, imovel, cenario);
  return wb;
}

export async function workbookBytes(wb: Workbook): Promise<Uint8Array> {
  const buffer = await wb.xlsx.writeBuffer();
  return new Uint8Array(buffer as ArrayBuffer);
}
