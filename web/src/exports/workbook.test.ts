// @vitest-environment node
import type { Cell, Workbook } from 'exceljs';
import { describe, expect, it } from 'vitest';
import type { ScenarioResult, Statement } from '../theses/engine/types';
import { fileNames, fileSlug, fileStamp } from './fileNames';
import { loadPremises, premisesList } from './premises';
import { fixture, testEngine, type ThesisFixture } from './testing';
import { cashFlowWorkbook, columnLetter, DSCR_FORMAT, loadExcel, MONEY_FORMAT, workbookBytes } from './workbook';

describe('file names', () => {
  it.each([
    ['Galpão Cajamar / Fase 1', 'galpão_cajamar_fase_1'],
    ['  __Já--existe__  ', 'já--existe'],
    ['#@!  %%', 'arquivo'],
    ['', 'arquivo'],
    ['CB', 'cb'],
  ])('slug of %j is %j', (text, slug) => expect(fileSlug(text)).toBe(slug));

  it('stamps local time and composes every name', () => {
    const stamp = fileStamp(new Date(2026, 0, 5, 9, 7));
    expect(stamp).toBe('2026-01-05_09-07');
    expect(fileNames.thesisStatement('cri', 'imovel', '***', stamp)).toBe('fluxo_caixa_cri_imovel_arquivo_2026-01-05_09-07.xlsx');
    expect(fileNames.portfolioStatement('equity', 'Sul 2027', stamp)).toBe('fluxo_consolidado_equity_sul_2027_2026-01-05_09-07.xlsx');
    expect(fileNames.thesisJson('Lote 4', 'BTS', null, stamp)).toBe('lote_4_tese_bts_TODOS_2026-01-05_09-07.json');
    expect(fileNames.thesisJson('Lote 4', 'BTS', 'C1', stamp)).toBe('lote_4_tese_bts_c1_2026-01-05_09-07.json');
    expect(fileNames.portfolioJson('Sul', stamp)).toBe('multitese_sul_2026-01-05_09-07.json');
  });
});

async function cbResult(f: ThesisFixture): Promise<ScenarioResult> {
  const engine = await testEngine();
  return (await engine('thesis', f)).scenarios[0]!.result;
}

describe('premises list', { timeout: 60_000 }, () => {
  it.each([
    {
      name: 'bts_cri.json',
      titles: ['Terreno / Aquisição', 'Obra & Locação', 'CRI', 'Equity & Saída', 'NOI das valorações', 'Macro (índices a.a.)'],
      items: [
        ['Valor do terreno', 'R$ 18.000.000'],
        ['Permuta', '—'],
        ['Galpão A', '28.000 m² · R$ 61.600.000 (R$ 2.200/m²)'],
        ['  Aluguel', 'R$ 30/m²·mês · 180m · início mês 17'],
        ['  Reajuste', 'IPCA · desde mês 17'],
        ['Indexação', 'IPCA + 7,80% (≈ 12,30%/ano)'],
        ['Liberação', 'conforme custo (trimestral)'],
        ['Reserva de serviço', 'DSRA 3m de juros (CRI)'],
        ['Zerar na venda', 'sim · multa 1,00%'],
        ['  Orv Capital', 'sponsor · 20,00% · R$ 7.388.904'],
        ['  R$/m²·mês', 'R$ 30,83/m²'],
        ['CDI', '10,65%'],
      ],
    },
    {
      name: 'condominio_permuta.json',
      titles: ['Terreno / Aquisição', 'Obra & Locação', 'Soft costs', 'CRI', 'Equity & Saída', 'NOI das valorações', 'Macro (índices a.a.)'],
      items: [
        ['Permuta', '40,00% · travada'],
        ['Parcelamento', '3 parcelas'],
        ['Indexação · obra', 'IPCA + 7,20% (≈ 11,80%/ano)'],
        ['Indexação · pós-habite-se', 'IPCA + 6,40% (≈ 11,00%/ano) · a partir do mês 20'],
        ['Custo de Desenvolvimento', '3,00% (terreno+obra)'],
        ['Novo custo', 'R$ 350.000 · permuta'],
      ],
    },
    { name: 'retrofit.json', titles: ['Terreno / Aquisição', 'Retrofit (imóvel existente)'], items: [] },
  ])('$name', async ({ name, titles, items }) => {
    const f = fixture(name);
    const result = await cbResult(f);
    const sections = await loadPremises(await testEngine(), result, f.property, f.macro);
    expect(sections.map((s) => s.titulo).slice(0, titles.length)).toEqual(titles);
    const all = sections.flatMap((s) => s.itens.map((i) => [i.label, i.valor]));
    for (const item of items) expect(all).toContainEqual(item);
  });

  it('leaves out the macro section without a snapshot and the take-out NOI without a valid flow', async () => {
    const f = fixture('bts_cri.json');
    const broken = { ...f, tese: { ...f.tese, data: { ...f.tese.data!, equity: {} } } };
    const result = await cbResult(broken);
    const sections = premisesList(result, f.property, null, () => 'x');
    expect(sections.map((s) => s.titulo)).not.toContain('Macro (índices a.a.)');
    const noi = sections.find((s) => s.titulo === 'NOI das valorações')!;
    expect(noi.itens.map((i) => i.label)).toEqual(['NOI do YoC · mês', '  NOI anual', '  R$/m²·mês']);
  });
});

async function reopen(statement: Statement): Promise<Workbook> {
  const wb = await cashFlowWorkbook(statement, [{ titulo: 'CRI', itens: [{ label: '  Volume bruto', valor: 'R$ 1' }] }], {
    imovel: 'Lote 4',
    cenario: 'CB',
  });
  const ExcelJS = await loadExcel();
  const back = new ExcelJS.Workbook();
  await back.xlsx.load((await workbookBytes(wb)).buffer as ArrayBuffer);
  return back;
}

const formulaOf = (cell: Cell): string | null => {
  const v = cell.value as { formula?: string } | null;
  return v && typeof v === 'object' && 'formula' in v ? (v.formula ?? null) : null;
};
const resultOf = (cell: Cell): unknown => {
  const v = cell.value as { result?: unknown } | number;
  return typeof v === 'object' && v !== null && 'result' in v ? v.result : v;
};

describe('cash-flow workbook', { timeout: 60_000 }, () => {
  it('lays out the equity view with sums over the lines above and the running cash', async () => {
    const f = fixture('bts_cri.json');
    const statement = (await cbResult(f)).statement.equity!;
    const wb = await reopen(statement);
    expect(wb.worksheets.map((w) => w.name)).toEqual(['Fluxo de Caixa', 'Premissas']);
    const ws = wb.getWorksheet('Fluxo de Caixa')!;
    const months = statement.rows.length;
    const total = columnLetter(2 + months);
    const lastMonth = columnLetter(1 + months);
    expect(ws.getCell('A1').value).toBe('Fluxo de Caixa — Lote 4 · CB · visão Equity (até a saída)');
    expect([ws.getCell('A3').value, ws.getCell('B3').value, ws.getCell(`${lastMonth}3`).value, ws.getCell(`${total}3`).value]).toEqual([
      'Rubrica · mês →',
      0,
      36,
      'Total',
    ]);
    expect([ws.getColumn(1).width, ws.getColumn(2).width, ws.getColumn(1 + months).width, ws.getColumn(2 + months).width]).toEqual([26, 11, 11, 14]);

    const keys = statement.cols.map((c) => c.key);
    const row = (key: string) => 4 + keys.indexOf(key);
    const lastPlain = 3 + statement.cols.filter((c) => c.group !== 'resultado').length;
    expect(lastPlain).toBe(row('entradas') - 1);
    // AA is month 25: a column past Z.
    expect(formulaOf(ws.getCell(`AA${row('caixa')}`))).toBe(`SUM(AA4:AA${lastPlain})`);
    expect(formulaOf(ws.getCell(`AA${row('entradas')}`))).toBe(`SUMIF(AA4:AA${lastPlain},">0")`);
    expect(formulaOf(ws.getCell(`AA${row('saidas')}`))).toBe(`-SUMIF(AA4:AA${lastPlain},"<0")`);
    expect(formulaOf(ws.getCell(`B${row('acum')}`))).toBe(`B${row('caixa')}`);
    expect(formulaOf(ws.getCell(`AA${row('acum')}`))).toBe(`Z${row('acum')}+AA${row('caixa')}`);
    expect(formulaOf(ws.getCell(`AA${row('obra')}`))).toBeNull();
    expect(formulaOf(ws.getCell(`${total}${row('obra')}`))).toBe(`SUM(B${row('obra')}:${lastMonth}${row('obra')})`);
    expect(ws.getCell(`${total}${row('acum')}`).value).toBe('');
    // Cached values are the engine's.
    expect(resultOf(ws.getCell(`${lastMonth}${row('acum')}`))).toBe(statement.rows[months - 1]!.v.acum);
    expect(resultOf(ws.getCell(`${total}${row('obra')}`))).toBe(statement.totals.obra);
    expect(ws.getCell(`AA${row('obra')}`).numFmt).toBe(MONEY_FORMAT);
    expect(ws.getCell(`${total}${row('caixa')}`).numFmt).toBe(MONEY_FORMAT);

    const memoTitle = 4 + keys.length + 1;
    expect(ws.getCell(`A${memoTitle}`).value).toBe('Memorando (totais da tese)');
    expect([ws.getCell(`A${memoTitle + 1}`).value, ws.getCell(`B${memoTitle + 1}`).value]).toEqual(['CAPEX total', 89086000]);
    expect(ws.getCell(`B${memoTitle + 1}`).numFmt).toBe(MONEY_FORMAT);

    const premissas = wb.getWorksheet('Premissas')!;
    expect([premissas.getColumn(1).width, premissas.getColumn(2).width]).toEqual([26, 34]);
    expect(premissas.getRow(1).values).toEqual([undefined, 'Premissas — Lote 4 · CB']);
    expect(premissas.getRow(3).values).toEqual([undefined, 'CRI', '']);
    expect(premissas.getRow(4).values).toEqual([undefined, 'Volume bruto', 'R$ 1']);
  });

  it('writes the cri view over a 240-month horizon from the first to the last month', async () => {
    const f = fixture('bts_cri.json');
    const long = { ...f, tese: { ...f.tese, data: { ...f.tese.data!, cri: { ...(f.tese.data!.cri as object), duration_meses: 240 } } } };
    const statement = (await cbResult(long)).statement.cri!;
    expect(statement.horizon).toBeGreaterThanOrEqual(240);
    const ws = (await reopen(statement)).getWorksheet('Fluxo de Caixa')!;
    const keys = statement.cols.map((c) => c.key);
    const row = (key: string) => 4 + keys.indexOf(key);
    const last = columnLetter(1 + statement.rows.length);
    const prev = columnLetter(statement.rows.length);
    for (const C of ['B', last]) {
      expect(formulaOf(ws.getCell(`${C}${row('servico')}`))).toBe(`${C}${row('juros')}+${C}${row('amort')}`);
      expect(formulaOf(ws.getCell(`${C}${row('caixaOp')}`))).toBe(`${C}${row('noi')}+${C}${row('servico')}`);
      expect(formulaOf(ws.getCell(`${C}${row('dscr')}`))).toBe(
        `IF(AND(${C}${row('servico')}<0,${C}${row('noi')}>0),${C}${row('noi')}/-${C}${row('servico')},0)`,
      );
      expect(ws.getCell(`${C}${row('dscr')}`).numFmt).toBe(DSCR_FORMAT);
      expect(formulaOf(ws.getCell(`${C}${row('saldo')}`))).toBeNull();
    }
    expect(formulaOf(ws.getCell(`B${row('acumOp')}`))).toBe(`B${row('caixaOp')}`);
    expect(formulaOf(ws.getCell(`${last}${row('acumOp')}`))).toBe(`${prev}${row('acumOp')}+${last}${row('caixaOp')}`);
    expect(resultOf(ws.getCell(`${last}${row('acumOp')}`))).toBe(statement.rows.at(-1)!.v.acumOp);
    expect(ws.getCell(`${columnLetter(2 + statement.rows.length)}${row('dscr')}`).value).toBe('');
  });

  it('writes a formula only where the lines it reads exist', async () => {
    const col = (key: string, group: Statement['cols'][number]['group'], stock = false) => ({ key, label: key, group, stock });
    const cri: Statement = {
      view: 'cri',
      horizon: 1,
      cols: [col('juros', 'cri'), col('amort', 'cri'), col('servico', 'resultado'), col('caixaOp', 'resultado'), col('dscr', 'resultado', true)],
      rows: [
        { mes: 0, v: { juros: 0, amort: 0, servico: 0, caixaOp: 0, dscr: 0 } },
        { mes: 1, v: { juros: -3, amort: -5, servico: -8, caixaOp: -8, dscr: 0 } },
      ],
      totals: { juros: -3, amort: -5, servico: -8, caixaOp: -8 },
      memo: [],
    };
    const ws = (await reopen(cri)).getWorksheet('Fluxo de Caixa')!;
    // Without a NOI line the service is still summed; what needs the NOI stays a number.
    expect(['C6', 'C7', 'C8'].map((a) => formulaOf(ws.getCell(a)))).toEqual(['C4+C5', null, null]);
    expect(resultOf(ws.getCell('C7'))).toBe(-8);

    const equity: Statement = {
      view: 'equity',
      horizon: 0,
      cols: [col('caixa', 'resultado'), col('acum', 'resultado', true)],
      rows: [{ mes: 0, v: {} }],
      totals: { caixa: 0 },
      memo: [],
    };
    const eq = (await reopen(equity)).getWorksheet('Fluxo de Caixa')!;
    // No line to sum: the cash is a number, and the running cash still follows it.
    expect([formulaOf(eq.getCell('B4')), formulaOf(eq.getCell('B5')), eq.getCell('B4').value]).toEqual([null, 'B4', 0]);
  });
});
