// The "Viabilidade Brasil" tab against a real orv-server: a filled feasibility shows the engine
// module's own CAPEX, YoC and exit IRR; saved as a document it appears in "Documentos", is
// marked edited after a change, and is reopened from there after a reload. Screenshots in
// both themes.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { restartableServer } from './support/server.mjs';
import { adminSignIn } from './support/signIn.mjs';

const EMAIL = 'viabilidade@orv.test';
const PASSWORD = 'Viabilidade-senha-1';
// No calculation service runs behind /api (503); a blob not on the platform yet is a 404.
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (404|503)/];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));
// The lead's screenshots for review, besides the usual test-results copies.
const SHOTS = process.env.ORV_SHOTS_DIR ?? '/work/shots';

let browser;
let server;
let engine;
let signInAdmin;

before(async () => {
  server = await restartableServer({ prefix: 'orv-e2e-viab-' });
  await server.start(['--bootstrap-admin', EMAIL]);
  signInAdmin = adminSignIn(server, { email: EMAIL, password: PASSWORD });
  browser = await launchBrowser();
  globalThis.window ??= globalThis;
  const { default: createOrvEngine } = await import('../src/generated/orv_engine.mjs');
  engine = await createOrvEngine();
});

after(async () => {
  await browser?.close();
  await server?.remove();
});

async function showImoveis(page) {
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.locator('.mode-line[data-mode="imoveis"]').waitFor();
}

const pt = (decimals) => new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 0, maximumFractionDigits: decimals });
const pct1 = (fraction) => `${new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 1, maximumFractionDigits: 1 }).format(fraction * 100)}%`;
const mi = (value) => `R$ ${pt(1).format(value / 1e6)} mi`;
const tile = async (page, label) => (await page.getByRole('group', { name: label, exact: true }).locator('.feas-tile-value').textContent()).trim();
const header = (page) => page.locator('.feas-head h3');

async function fill(page, label, text) {
  await page.getByLabel(label, { exact: true }).fill(text);
  await page.getByLabel(label, { exact: true }).blur();
}

async function shoot(page, name) {
  for (const theme of ['dark', 'light']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.waitForTimeout(150);
    for (const dir of [resultsDir, SHOTS]) {
      mkdirSync(dir, { recursive: true });
      await page.screenshot({ path: join(dir, `${name}-${theme}.png`), fullPage: true });
    }
  }
}

test('a feasibility shows the engine figures, is saved as a document and reopened after a reload', async () => {
  const context = await browser.newContext({ viewport: { width: 1500, height: 1000 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await signInAdmin(page);
  await showImoveis(page);

  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  await page.getByPlaceholder('ex.: Lote A · Setor 7').fill('Lote Viabilidade');
  await page.keyboard.press('Control+s');
  await page.locator('.footer-status').getByText(/pronto|salvo automaticamente|adicionado à sua base/).waitFor();

  await page.getByRole('tab', { name: 'Viabilidade Brasil', exact: true }).click();
  await page.getByText('· não salvo').waitFor();
  await fill(page, 'Área', '20000');
  await fill(page, 'Valor total', '8000000');
  await fill(page, 'Permuta', '25');
  await fill(page, 'Galpão 1 · ABL', '10000');
  await fill(page, 'Galpão 1 · Obra R$/m²', '2150');
  await fill(page, 'Galpão 1 · Prazo de Obra', '14');
  await fill(page, 'Galpão 1 · Aluguel R$/m²', '29,5');
  await fill(page, 'Galpão 1 · Início aluguel', '15');
  await fill(page, 'Cap rate mín', '8,5');
  await fill(page, 'Cap rate máx', '10');
  await fill(page, 'Tempo de saída', '36');

  const viabilidade = {
    area_terreno_m2: 20000,
    valor_total_terreno: 8_000_000,
    permuta_pct: 25,
    receita_galpoes: [{ abl_m2: 10000, custo_obra_m2: 2150, prazo_obra_meses: 14, aluguel_m2: 29.5, inicio_pagamento_mes: 15 }],
    cap_rate_min: 8.5,
    cap_rate_max: 10,
    tempo_saida_meses: 36,
  };
  const expected = JSON.parse(engine.call('feasibility', JSON.stringify({ viabilidade, property: null })));
  assert.ok(expected.exitIrr > 0);
  await page.getByRole('group', { name: 'TIR saída' }).getByText(pct1(expected.exitIrr)).waitFor();
  assert.equal(await tile(page, 'CAPEX'), mi(expected.capex));
  assert.equal(await tile(page, 'YoC'), pct1(expected.yoc));
  assert.equal(await tile(page, 'Permuta'), mi(2_000_000));
  // Rows 8,50 … 10,00; the base (9,25) is nearest 9,00 and 9,50 alike: the first wins.
  assert.deepEqual(await page.locator('.feas-heat th[scope="row"]').allTextContents(), ['8,50%', '9,00%', '9,50%', '10,00%']);
  assert.equal(await page.locator('.feas-heat tr.is-base th').textContent(), '9,00%');
  assert.equal(await page.locator('.feas-heat td.is-base-cell').textContent(), pct1(expected.heatmap.cells[expected.heatmap.baseRow][2]));
  await shoot(page, 'feasibility');

  await page.getByRole('button', { name: 'Salvar como Documento' }).click();
  const name = (await page.locator('.feas-doc-name').textContent()).replace(' · ', '');
  assert.match(name, /^Viabilidade \d{2}\/\d{2}\/\d{4} \d{2}:\d{2}$/);

  await page.getByRole('tab', { name: 'Documentos', exact: true }).click();
  await page.locator('.docs-folder', { hasText: 'Viabilidade Brasil' }).click();
  await page.locator('.docs-doc', { hasText: name }).waitFor();

  await page.getByRole('tab', { name: 'Viabilidade Brasil', exact: true }).click();
  assert.equal(await header(page).textContent(), `Viabilidade Brasil · ${name}`);
  await fill(page, 'Tempo de saída', '48');
  await header(page).getByText('• editado').waitFor();
  await page.locator('.footer-status').getByText('salvo automaticamente').waitFor({ timeout: 10_000 });

  await page.reload();
  await showImoveis(page);
  await page.locator('.ws-tab', { hasText: 'Lote Viabilidade' }).click();
  await page.getByRole('tab', { name: 'Viabilidade Brasil', exact: true }).click();
  // The tree remembers the snapshot last opened; the inputs still differ from it.
  await header(page).getByText('• editado').waitFor();
  assert.equal(await page.getByLabel('Tempo de saída', { exact: true }).inputValue(), '48');

  await page.getByRole('tab', { name: 'Documentos', exact: true }).click();
  await page.locator('.docs-folder', { hasText: 'Viabilidade Brasil' }).click();
  await page.locator('.docs-doc', { hasText: name }).dblclick();
  await page.getByRole('tab', { name: 'Viabilidade Brasil', exact: true, selected: true }).waitFor();
  assert.equal(await page.getByLabel('Tempo de saída', { exact: true }).inputValue(), '36');
  assert.equal(await header(page).textContent(), `Viabilidade Brasil · ${name}`);
  await page.getByRole('group', { name: 'TIR saída' }).getByText(pct1(expected.exitIrr)).waitFor();
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
