// @vitest-environment node
// The workbooks recalculated by a real spreadsheet (LibreOffice, headless) must give the
// engine's numbers in every formula cell, to the cent.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Workbook } from 'exceljs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { recalculateWorkbooks } from '../../e2e/support/libreoffice.mjs';
import { round2 } from '../common/round';
import type { PortfolioRequest, SavedPropertyEntry, Statement } from '../theses/engine/types';
import { portfolioPremises } from './exports';
import { loadPremises } from './premises';
import { fixture, testEngine } from './testing';
import { cashFlowWorkbook, loadExcel, STATEMENT_SHEET, workbookBytes } from './workbook';

const dir = mkdtempSync(join(tmpdir(), 'orv-recalc-'));

interface Case {
  name: string;
  statement: Statement;
  workbook: Workbook;
  /** Formula cell address → the engine's value. */
  expected: Map<string, number>;
}

const cases: Case[] = [];
const WRONG = 123456.78;
let tampered = '';

function formulaCells(wb: Workbook): Map<string, number> {
  const out = new Map<string, number>();
  wb.getWorksheet(STATEMENT_SHEET)!.eachRow((row) =>
    row.eachCell((cell) => {
      const v = cell.value as { formula?: string; result?: number } | null;
      if (v && typeof v === 'object' && 'formula' in v) out.set(cell.address, v.result ?? Number.NaN);
    }),
  );
  return out;
}

beforeAll(async () => {
  const engine = await testEngine();
  for (const name of ['bts_cri.json', 'condominio_permuta.json', 'retrofit.json']) {
    const f = fixture(name);
    const result = (await engine('thesis', f)).scenarios[0]!.result;
    const premises = await loadPremises(engine, result, f.property, f.macro);
    for (const view of ['equity', 'cri'] as const) {
      const statement = result.statement[view]!;
      const workbook = await cashFlowWorkbook(statement, premises, { imovel: name, cenario: 'CB' });
      cases.push({ name: `${name} ${view}`, statement, workbook, expected: formulaCells(workbook) });
    }
  }

  const bts = fixture('bts_cri.json');
  const entry: SavedPropertyEntry = {
    id: 'p-bts',
    name: 'BTS',
    scenario: { detalhamento: { ...(bts.property as { detalhamento: object }).detalhamento, teses: [bts.tese] } },
  };
  const itens = [
    { savedId: 'p-bts', teseId: String(bts.tese.id), cenarioId: '__cb__', offset: 0 },
    { savedId: 'p-bts', teseId: String(bts.tese.id), cenarioId: 'c1', offset: 12 },
  ];
  const criUnico = {
    volume_bruto: 120000000,
    fee_estruturacao_pct: 2,
    indexacao: { indexer: 'ipca', mode: 'atualizando', spread: 7.5 },
    carencia_meses: 30,
    duration_meses: 150,
    liberacao_modo: 'conforme_custo',
  };
  const requests: [string, PortfolioRequest['portfolio'], 'equity' | 'cri'][] = [
    ['portfólio cri', { itens, criModo: 'portfolio' }, 'cri'],
    ['CRI único equity', { itens, criModo: 'unico', criUnico }, 'equity'],
  ];
  for (const [name, portfolio, view] of requests) {
    const answer = await engine('portfolio', { portfolio, properties: [entry], macro: bts.macro });
    const statement = (portfolio.criModo === 'unico' ? answer.singleCri!.statement[view] : answer.statement[view])!;
    const premises = portfolioPremises(statement, answer.items);
    const workbook = await cashFlowWorkbook(statement, premises, { imovel: name, cenario: 'portfólio' });
    cases.push({ name, statement, workbook, expected: formulaCells(workbook) });
  }

  // A wrong cached value that only a recalculation corrects.
  const first = cases[0]!;
  const ws = first.workbook.getWorksheet(STATEMENT_SHEET)!;
  tampered = [...first.expected.keys()].find((a) => a.startsWith('C'))!;
  const cell = ws.getCell(tampered);
  cell.value = { formula: (cell.value as { formula: string }).formula, result: WRONG };

  const input = join(dir, 'in');
  mkdirSync(input);
  const files = await Promise.all(
    cases.map(async (c, i) => {
      const file = join(input, `w${i}.xlsx`);
      writeFileSync(file, await workbookBytes(c.workbook));
      return file;
    }),
  );
  recalculateWorkbooks(files, join(dir, 'out'));
}, 300_000);

afterAll(() => rmSync(dir, { recursive: true, force: true }));

async function recalculated(index: number): Promise<Workbook> {
  const ExcelJS = await loadExcel();
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load(readFileSync(join(dir, 'out', `w${index}.xlsx`)).buffer as ArrayBuffer);
  return wb;
}

describe('workbooks recalculated by LibreOffice', () => {
  it('recalculates on load: a wrong cached value comes back as the engine computed it', async () => {
    const back = (await recalculated(0)).getWorksheet(STATEMENT_SHEET)!;
    const v = back.getCell(tampered).value as { formula?: string; result?: number };
    expect(v.formula).toBeTruthy();
    expect(v.result).not.toBe(WRONG);
    expect(round2(v.result!)).toBe(cases[0]!.expected.get(tampered));
  });

  it('gives the engine value in every formula cell, to the cent', async () => {
    expect(cases.map((c) => c.name)).toHaveLength(8);
    for (const [i, c] of cases.entries()) {
      const back = (await recalculated(i)).getWorksheet(STATEMENT_SHEET)!;
      const wrong: string[] = [];
      let formulas = 0;
      for (const [address, engineValue] of c.expected) {
        const v = back.getCell(address).value as { formula?: string; result?: number } | null;
        if (v && typeof v === 'object' && v.formula) formulas += 1;
        const got = v && typeof v === 'object' ? Number(v.result ?? 0) : Number(v);
        if (Math.abs(round2(got) - engineValue) > 0.001) wrong.push(`${address}: ${got} ≠ ${engineValue}`);
      }
      expect(formulas, c.name).toBe(c.expected.size);
      expect(wrong.slice(0, 8), c.name).toEqual([]);
      // Every month of the cash line is a formula (the totals too), so the check covered it.
      expect(c.expected.size, c.name).toBeGreaterThan(c.statement.rows.length);
    }
  });
});
