// Theses against a real orv-server: a thesis created from the property, opened in the Teses
// mode, given a scenario, kept across a reload and seen by a second browser after its poll.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn, signIn } from './support/signIn.mjs';

const EMAIL = 'teses@orv.test';
const PASSWORD = 'Teses-senha-1';
// No calculation service news feeds behind /api in these runs.
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (404|412|502|503)/];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));

let browser;
let server;
let temporary;
let passwordSet = false;

before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
  temporary = await bootstrapPassword(server);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function signedIn(context) {
  const watched = await watchedPage(context, server.url);
  const { page } = watched;
  await page.goto(`${server.url}/`);
  if (passwordSet) {
    await signIn(page, { email: EMAIL, password: PASSWORD });
  } else {
    await firstSignIn(page, { email: EMAIL, temporary, password: PASSWORD });
    passwordSet = true;
  }
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.locator('.mode-line[data-mode="imoveis"]').waitFor();
  return watched;
}

/** Opens the Teses line and makes it the active mode. */
async function showTeses(page) {
  if ((await page.locator('.mode-line[data-mode="teses"]').count()) === 0) await page.getByTitle('Mostrar linha Teses').click();
  await page.getByTitle('Voltar para a lista de teses').click();
  await page.locator('.mode-content[data-mode-content="teses"]').waitFor();
}

async function serverTheses(page) {
  return page.evaluate(async () => {
    const token = localStorage.getItem('orv.central.access.v1');
    const res = await fetch('/theses', { headers: { Authorization: `Bearer ${token}` } });
    const list = res.ok ? await res.json() : [];
    return list.flatMap((r) => r.scenario?.detalhamento?.teses ?? []);
  });
}

async function waitForServer(page, found, timeout = 15_000) {
  const deadline = Date.now() + timeout;
  while (!found(await serverTheses(page))) {
    if (Date.now() > deadline) throw new Error('o servidor não recebeu a tese a tempo');
    await new Promise((r) => setTimeout(r, 500));
  }
}

async function createProperty(page, name) {
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  await page.getByPlaceholder('ex.: Lote A · Setor 7').fill(name);
  await page.keyboard.press('Control+s');
  await page.locator('.footer-status').getByText(/pronto|salvo automaticamente|adicionado à sua base/).waitFor();
}

/** From the open property: its Teses button, "Adicionar tese", the BTS kind. */
async function addBtsThesis(page) {
  await page.getByTitle('Abrir o modo Teses com este imóvel').click();
  await page.getByText('Nenhuma tese neste imóvel').waitFor();
  await page.getByRole('button', { name: 'Adicionar tese' }).click();
  const dialog = page.getByRole('dialog', { name: 'Nova tese' });
  await dialog.getByText('Escolha o tipo de tese para este imóvel.').waitFor();
  assert.equal(await dialog.getByRole('radio', { name: 'Desenvolvimento Galpão BTS' }).isChecked(), true);
  await dialog.getByRole('button', { name: 'OK' }).click();
  await page.locator('.thesis-frame').waitFor();
}

test('a thesis is created, opened, given a scenario, kept across a reload and seen by a colleague', async () => {
  const contextA = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const contextB = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const a = await signedIn(contextA);
  const b = await signedIn(contextB);
  await showTeses(b.page);
  await b.page.getByText('Nenhuma tese ainda').waitFor();

  const { page } = a;
  await createProperty(page, 'Lote Teses');
  await addBtsThesis(page);
  assert.equal(await page.getByRole('tab', { selected: true, name: 'Terreno' }).count(), 1);
  assert.equal(await page.locator('.thesis-name').textContent(), 'Desenvolvimento Galpão BTS');
  // The engine answered for CB (no inputs yet, so no return).
  await page.locator('[data-figure="capex"]').waitFor();

  await page.getByTitle('adicionar cenário (clona o CB)').click();
  await page.getByRole('button', { name: 'C1', pressed: true }).waitFor();
  await waitForServer(page, (teses) => teses.some((t) => t.name === 'Desenvolvimento Galpão BTS' && t.cenarios?.length === 1));
  await page.screenshot({ path: join(resultsDir, 'theses-frame.png') });

  await page.reload();
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  await page.locator('.thesis-frame').waitFor();
  await page.getByRole('button', { name: 'C1', exact: true }).waitFor();
  assert.deepEqual(
    await page.locator('.scenario-chip-name').allTextContents(),
    ['CB', 'C1'],
  );

  // The colleague's list fills at its next poll (8 s).
  await b.page.locator('.teses-row[data-row-key]', { hasText: 'Lote Teses' }).waitFor({ timeout: 25_000 });
  assert.equal(await b.page.locator('.teses-row[data-row-key]').getByText('Desenvolvimento Galpão BTS').count(), 1);
  await b.page.screenshot({ path: join(resultsDir, 'theses-list.png') });
  // A double click opens it there too.
  await b.page.locator('.teses-row[data-row-key]').first().dblclick();
  await b.page.locator('.thesis-frame').waitFor();
  assert.deepEqual(await b.page.locator('.scenario-chip-name').allTextContents(), ['CB', 'C1']);

  assert.deepEqual(unexpected(a.problems), []);
  assert.deepEqual(unexpected(b.problems), []);
  await contextA.close();
  await contextB.close();
});

const ORV_CALC = process.env.ORV_CALC_BIN ?? join(import.meta.dirname, '../../build/bin/orv-calc');

function orvCalc(name, request) {
  const run = spawnSync(ORV_CALC, [name], { input: JSON.stringify(request), encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`orv-calc ${name}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

/** Types into a grid cell and leaves it, as a user would. */
async function type(page, label, text) {
  const field = page.getByLabel(label, { exact: true });
  await field.click();
  await field.fill(text);
  await field.press('Tab');
}

const pt2 = (v) => `${new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(v)}% a.a.`;

test('a filled thesis shows the TIR equity of orv-calc, a scenario delta, and keeps it all after a reload', async () => {
  const context = await browser.newContext({ viewport: { width: 1500, height: 900 } });
  const { page, problems } = await signedIn(context);
  await createProperty(page, 'Lote Completo');
  await addBtsThesis(page);

  await type(page, 'Valor · CB', '18000000');
  await page.getByRole('tab', { name: 'Obras' }).click();
  await type(page, 'ABL (m²) · CB', '28000');
  await type(page, 'Custo total · CB', '61600000');
  await type(page, 'Prazo (m) · CB', '14');
  await page.getByRole('tab', { name: 'Locação' }).click();
  await type(page, 'Aluguel / m²·mês · CB', '29,5');
  await type(page, 'Início pagamento · CB', '17');
  await type(page, 'Prazo contrato · CB', '180');
  await page.getByRole('tab', { name: 'CRI' }).click();
  await type(page, 'Volume (bruto) · CB', '40000000');
  await type(page, 'Carência · CB', '18');
  await type(page, 'Amortização · CB', '160');
  await page.getByRole('tab', { name: 'Equity' }).click();
  await type(page, 'Exit cap rate · CB', '8,25');
  const exit = page.getByLabel(/Mês de saída$/).first();
  await exit.fill('36');
  await exit.press('Tab');

  const figure = page.locator('[data-figure="tirEquity"]');
  await page.waitForFunction(() => /\d/.test(document.querySelector('[data-figure="tirEquity"]')?.textContent ?? ''), null, { timeout: 30_000 });
  await waitForServer(page, (teses) => teses.some((t) => t.data?.equity?.take_out_mes === 36 && t.data?.equity?.exit_cap_rate === 8.25));

  const saved = await page.evaluate(async () => {
    const token = localStorage.getItem('orv.central.access.v1');
    const list = await (await fetch('/theses', { headers: { Authorization: `Bearer ${token}` } })).json();
    const macro = await fetch('/api/macro/current').then((r) => (r.ok ? r.json() : null), () => null);
    return { record: list.find((r) => r.scenario?.detalhamento?.teses?.[0]?.data?.equity?.take_out_mes === 36)?.scenario, macro };
  });
  const thesis = saved.record.detalhamento.teses[0];
  const expected = orvCalc('scenario', { data: thesis.data, property: saved.record, macro: saved.macro });
  assert.ok(expected.equityReturns.tirEquity !== null, 'orv-calc has a TIR equity');
  await page.waitForFunction((text) => document.querySelector('[data-figure="tirEquity"]')?.textContent === text, pt2(expected.equityReturns.tirEquity), { timeout: 15_000 });
  assert.equal(await figure.textContent(), pt2(expected.equityReturns.tirEquity));

  // C1 with another exit cap: its cell shows the delta against CB.
  await page.getByTitle('adicionar cenário (clona o CB)').click();
  await type(page, 'Exit cap rate · C1', '9');
  await page.getByText('▲ +9,09%').first().waitFor();
  await page.screenshot({ path: join(resultsDir, 'theses-equity.png') });
  await waitForServer(page, (teses) => teses.some((t) => t.cenarios?.[0]?.data?.equity?.exit_cap_rate === 9));

  await page.reload();
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  await page.locator('.thesis-frame').waitFor();
  await page.getByRole('tab', { name: 'Obras' }).click();
  assert.match(await page.getByLabel('Custo total · CB', { exact: true }).inputValue(), /^61\.600\.000/);
  await page.getByRole('tab', { name: 'Equity' }).click();
  assert.match(await page.getByLabel('Exit cap rate · C1', { exact: true }).inputValue(), /^9/);
  await page.getByText('▲ +9,09%').first().waitFor();
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
