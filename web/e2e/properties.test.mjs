// The property base against a real orv-server: autosave, restored tabs, live sync between two
// signed-in browsers, and no edit lost when the server goes away or the page is closed.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { restartableServer } from './support/server.mjs';
import { adminSignIn } from './support/signIn.mjs';

const ADMIN_EMAIL = 'imoveis@orv.test';
const PASSWORD = 'Imoveis-senha-1';
// Refused connections while the server is down; no calculation service runs behind /api (503);
// a write over a version a colleague replaced is refused (412) and merged.
const EXPECTED_NOISE = [
  /Failed to load resource: net::ERR_CONNECTION_REFUSED/,
  /Failed to load resource: the server responded with a status of (404|412|503)/,
];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));

let browser;
let url;
let server;

// The server is stopped and started again under a running page, on the same port and data.
const startOrv = (extraArgs = []) => server.start(extraArgs);
const stopOrv = () => server.stop();

let signInAdmin;
before(async () => {
  server = await restartableServer({ prefix: 'orv-e2e-props-' });
  url = server.url;
  await startOrv(['--bootstrap-admin', ADMIN_EMAIL]);
  signInAdmin = adminSignIn(server, { email: ADMIN_EMAIL, password: PASSWORD });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.remove();
});

async function signedInPage(context) {
  const watched = await watchedPage(context, url);
  const { page } = watched;
  await page.goto(`${url}/`);
  await signInAdmin(page);
  await showImoveis(page);
  return watched;
}

async function showImoveis(page) {
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  if ((await page.locator('[data-view="home"]').count()) > 0) {
    await page.getByTitle(/linha Imóveis$/).click();
  }
  await page.locator('.mode-line[data-mode="imoveis"]').waitFor();
}

const footer = (page) => page.locator('.footer-status');
const identification = (page) => page.getByPlaceholder('ex.: Lote A · Setor 7');

async function serverRecords(page) {
  return page.evaluate(async () => {
    const token = localStorage.getItem('orv.central.access.v1');
    const res = await fetch('/theses', { headers: { Authorization: `Bearer ${token}` } });
    return res.ok ? res.json() : [];
  });
}

const nameOf = (record) => record.scenario?.detalhamento?.terrain_name ?? null;

// Polled from here: page.waitForFunction takes an async predicate's promise as a truthy answer.
async function waitForServer(page, found, timeout) {
  const deadline = Date.now() + timeout;
  while (!found(await serverRecords(page))) {
    if (Date.now() > deadline) throw new Error('o servidor não recebeu a alteração a tempo');
    await new Promise((r) => setTimeout(r, 500));
  }
}

async function createSaved(page, name) {
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  await footer(page).getByText('imóvel novo — não salvo').waitFor();
  await identification(page).fill(name);
  await page.keyboard.press('Control+s');
  await footer(page).getByText(/pronto|salvo automaticamente|adicionado à sua base/).waitFor();
}

test('a property is created, autosaved, and still open after a reload', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const { page, problems } = await signedInPage(context);
  await page.getByText('Nenhum imóvel cadastrado', { exact: true }).waitFor();
  await createSaved(page, 'Lote Autosave');
  assert.equal(await page.locator('.ws-tab').count(), 1);
  await identification(page).fill('Lote Autosave 2');
  await footer(page).getByText('salvando…').waitFor();
  await footer(page).getByText('salvo automaticamente').waitFor({ timeout: 5000 });
  await page.screenshot({ path: join(resultsDir, 'properties-workspace.png') });
  // The push follows 2.5 s after the save.
  await waitForServer(page, (list) => list.some((r) => nameOf(r) === 'Lote Autosave 2'), 8000);

  await page.reload();
  await showImoveis(page);
  await page.locator('.ws-tab', { hasText: 'Lote Autosave 2' }).waitFor();
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByText('1 cadastrado(s) · 0 no mapa').waitFor();
  await page.locator('.base-row', { hasText: 'Lote Autosave 2' }).waitFor();
  await page.screenshot({ path: join(resultsDir, 'properties-list.png') });
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

test('an edit in one browser reaches the other; two edits of one field converge on one value', async () => {
  const contextA = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const contextB = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const a = await signedInPage(contextA);
  const b = await signedInPage(contextB);
  await createSaved(a.page, 'Compartilhado');
  // Two poll periods of 8 s, plus the autosave and push delays.
  await b.page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await b.page.locator('.base-row', { hasText: 'Compartilhado' }).waitFor({ timeout: 22_000 });

  await b.page.locator('.base-row', { hasText: 'Compartilhado' }).dblclick();
  await identification(b.page).fill('Versão de B');
  await identification(a.page).fill('Versão de A');
  await a.page.waitForTimeout(20_000);
  // The later push merged over the earlier one (its author's value wins and the other stays in
  // the history); each open tab, clean after its autosave, took that version.
  const shown = await identification(b.page).inputValue();
  assert.ok(['Versão de A', 'Versão de B'].includes(shown), shown);
  assert.equal(await identification(a.page).inputValue(), shown);
  assert.ok((await serverRecords(a.page)).some((r) => nameOf(r) === shown));
  assert.deepEqual(unexpected(a.problems), []);
  assert.deepEqual(unexpected(b.problems), []);
  await contextA.close();
  await contextB.close();
});

test('edits made while the server is down are never called saved, and leave by themselves once it is back', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const { page, problems } = await signedInPage(context);
  await createSaved(page, 'Offline 0');
  await stopOrv();
  await identification(page).fill('Offline 1');
  await page.getByRole('tab', { name: 'Comercial' }).click();
  await page.getByPlaceholder('Observações comerciais — texto livre…').fill('anotado sem servidor, de volta');
  await footer(page).getByText('não sincronizado (1) · salvo neste computador').waitFor({ timeout: 10_000 });
  await page.waitForTimeout(4000);
  assert.equal(await footer(page).textContent(), 'não sincronizado (1) · salvo neste computador');
  await startOrv();
  // No further typing: the waiting edit goes at the next poll or retry.
  await waitForServer(
    page,
    (list) =>
      list.some((r) => nameOf(r) === 'Offline 1' && r.scenario?.detalhamento?.comercial?.notes === 'anotado sem servidor, de volta'),
    20_000,
  );
  await footer(page).getByText('salvo automaticamente').waitFor({ timeout: 10_000 });
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

test('closing the page with a push still pending loses nothing', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const first = await signedInPage(context);
  await createSaved(first.page, 'Antes de fechar');
  await first.page.waitForTimeout(3000);
  await identification(first.page).fill('Fechado com push pendente');
  // Saved locally after 1 s, the push still 2.5 s away.
  await first.page.waitForTimeout(1500);
  await first.page.close();

  const { page, problems } = await watchedPage(context, url);
  await page.goto(`${url}/`);
  await showImoveis(page);
  await waitForServer(page, (list) => list.some((r) => nameOf(r) === 'Fechado com push pendente'), 10_000);
  const records = await serverRecords(page);
  assert.equal(records.filter((r) => nameOf(r) === 'Antes de fechar').length, 0);
  assert.deepEqual(unexpected(problems), []);
  assert.deepEqual(unexpected(first.problems), []);
  await context.close();
});
