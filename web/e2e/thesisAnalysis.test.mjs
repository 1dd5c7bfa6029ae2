// The analysis window against a real orv-server: the rich thesis (scenarios, a CRI, a land swap
// entered as equity, a two-holder cap table), opened in Equity, CRI and Fluxo de Caixa.
import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { formulaResults, recalculateWorkbooks } from './support/libreoffice.mjs';
import { startServer } from './support/server.mjs';
import { openRichThesis, richPropertyEntry, seedRichThesis } from './support/richThesis.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const EMAIL = 'analise@orv.test';
const PASSWORD = 'Analise-senha-1';
// No calculation service behind /api in these runs.
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (404|412|502|503)/];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));

// The shared rich thesis plus a C3 without an exit cap (no valid flow, so no sensitivity).
function entryWithC3() {
  const entry = richPropertyEntry();
  const tese = entry.scenario.detalhamento.teses[0];
  const c3 = structuredClone(tese.data);
  c3.equity.exit_cap_rate = null;
  tese.cenarios.push({ id: '6f1e2d3c-0000-4000-8000-0000000000c3', nome: 'C3', data: c3 });
  return entry;
}

let browser;
let server;
let temporary;

before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
  temporary = await bootstrapPassword(server);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('the analysis window shows Equity, CRI and the statement with their heat maps and tornados', async () => {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: EMAIL, temporary, password: PASSWORD });
  await seedRichThesis(page, entryWithC3());
  await openRichThesis(page);
  await page.waitForFunction(() => /\d/.test(document.querySelector('[data-figure="tirEquity"]')?.textContent ?? ''), null, { timeout: 30_000 });

  await page.locator('.results-pane').getByRole('button', { name: 'Equity', exact: true }).click();
  const win = page.getByRole('dialog', { name: 'Análise da tese' });
  await win.waitFor();
  assert.deepEqual(await win.getByRole('group', { name: 'Cenário' }).getByRole('button').allTextContents(), ['CB', 'C1', 'C2', 'C3']);

  // Equity: the headline, the two TIR heat maps and tornados, the cap table with both kinds of holder.
  const equity = win.locator('[data-mode="equity"]');
  await equity.getByText('Gleba Anhanguera km 31').waitFor();
  const tirGrid = equity.locator('[data-grid="obraCapTirEquity"]');
  await tirGrid.locator('td.is-base').waitFor({ timeout: 30_000 });
  assert.match(await tirGrid.locator('td.is-base').textContent(), /^\d+,\d\d$/);
  assert.equal(await tirGrid.locator('td').count(), 35);
  await equity.locator('[data-grid="obraCapTirSponsor"] td.is-base').waitFor();
  assert.equal(await equity.locator('[data-tornado="tirEquity"] .tornado-row').count(), 4);
  assert.equal(await equity.locator('[data-tornado="tirSponsor"] .tornado-row').count(), 4);
  await equity.getByText(/^Linha = base \(\d+,\d\d%\)\. Vermelho = piora · verde = melhora\.$/).first().waitFor();
  const capTable = equity.getByRole('region', { name: 'Cap table' });
  await capTable.getByText('Trevisan Participações').waitFor();
  await capTable.getByText('Permuta', { exact: true }).waitFor();
  await page.screenshot({ path: join(resultsDir, 'analysis-equity.png') });

  // C3 has no exit cap: its heat maps and tornados say what is missing.
  await win.getByRole('button', { name: 'C3' }).click();
  await equity.getByText('Defina a saída (exit cap · mês · início) p/ ver a sensibilidade.').first().waitFor({ timeout: 30_000 });
  await equity.getByText('Defina a saída p/ ver a sensibilidade.').first().waitFor();
  await win.getByRole('button', { name: 'CB' }).click();

  // CRI: the coverage heat map and tornado.
  await win.getByRole('tab', { name: 'CRI' }).click();
  const cri = win.locator('[data-mode="cri"]');
  await cri.locator('[data-grid="criAluguelDscrMin"] td.is-base').waitFor({ timeout: 30_000 });
  assert.match(await cri.locator('[data-grid="criAluguelDscrMin"] td.is-base').textContent(), /^\d+,\d\d$/);
  assert.equal(await cri.locator('[data-tornado="dscrMin"] .tornado-row').count(), 4);
  await cri.getByRole('region', { name: 'Casamento ativo-passivo' }).waitFor();

  // Fluxo de Caixa: the equity view, then the CRI view over the whole life of the debt.
  await win.getByRole('tab', { name: 'Fluxo de Caixa' }).click();
  const table = win.getByRole('table', { name: 'Fluxo de Caixa' });
  await table.getByRole('columnheader', { name: 'Rubrica · mês →' }).waitFor({ timeout: 30_000 });
  await table.getByRole('rowheader', { name: 'Caixa acumulado' }).waitFor();
  await win.getByText(/^Equity necessário \(caixa\): R\$ /).waitFor();
  await win.getByRole('complementary', { name: 'Premissas' }).getByText('Terreno / Aquisição').waitFor();
  const [workbook] = await Promise.all([page.waitForEvent('download'), win.getByRole('button', { name: 'Exportar Excel (CSV)' }).click()]);
  assert.match(workbook.suggestedFilename(), /^fluxo_caixa_equity_.+\.xlsx$/);
  // The file the browser saved, opened and recalculated by LibreOffice, gives the numbers the
  // application wrote in every formula cell.
  const saved = join(mkdtempSync(join(tmpdir(), 'orv-xlsx-')), 'fluxo.xlsx');
  await workbook.saveAs(saved);
  const written = await formulaResults(saved);
  recalculateWorkbooks([saved], join(saved, '..', 'out'));
  const recalculated = await formulaResults(join(saved, '..', 'out', 'fluxo.xlsx'));
  assert.ok(written.size > 50, `fórmulas: ${written.size}`);
  for (const [address, value] of written) {
    assert.ok(Math.abs(recalculated.get(address) - value) < 0.005, `célula ${address}: ${recalculated.get(address)} ≠ ${value}`);
  }
  await win.getByRole('button', { name: 'Tese CRI' }).click();
  await table.getByRole('rowheader', { name: 'Saldo devedor CRI' }).waitFor({ timeout: 30_000 });
  await win.getByText('168 meses').waitFor();
  // Only the months in view are drawn; scrolling to the end brings the Total column.
  const drawn = await table.locator('[data-line="saldo"] [role="cell"]').count();
  assert.ok(drawn > 5 && drawn < 60, `células desenhadas: ${drawn}`);
  await table.evaluate((el) => el.scrollTo({ left: el.scrollWidth }));
  await table.getByRole('columnheader', { name: 'Total' }).waitFor();

  // Escape closes it; a click outside too.
  await page.keyboard.press('Escape');
  await win.waitFor({ state: 'detached' });
  await page.locator('.results-pane').getByRole('button', { name: 'CRI', exact: true }).click();
  await win.waitFor();
  await page.mouse.click(5, 450);
  await win.waitFor({ state: 'detached' });

  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
