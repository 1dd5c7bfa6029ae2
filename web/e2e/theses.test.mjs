// Theses against a real orv-server: a thesis created from the property, opened in the Teses
// mode, given a scenario, kept across a reload and seen by a second browser after its poll.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword } from './support/signIn.mjs';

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

export async function signedIn(context) {
  const watched = await watchedPage(context, server.url);
  const { page } = watched;
  await page.goto(`${server.url}/`);
  await page.getByRole('heading', { name: 'Entrar' }).waitFor();
  await page.getByLabel('E-mail').fill(EMAIL);
  await page.getByLabel('Senha', { exact: true }).fill(passwordSet ? PASSWORD : temporary);
  await page.getByRole('button', { name: 'Entrar', exact: true }).click();
  if (!passwordSet) {
    await page.getByRole('heading', { name: 'Crie a sua senha' }).waitFor();
    await page.getByLabel('Nova senha').fill(PASSWORD);
    await page.getByLabel('Confirmar senha').fill(PASSWORD);
    await page.getByRole('button', { name: 'Salvar e entrar' }).click();
    passwordSet = true;
  }
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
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

export async function createProperty(page, name) {
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  await page.getByPlaceholder('ex.: Lote A · Setor 7').fill(name);
  await page.keyboard.press('Control+s');
  await page.locator('.footer-status').getByText(/pronto|salvo automaticamente|adicionado à sua base/).waitFor();
}

/** From the open property: its Teses button, "Adicionar tese", the BTS kind. */
export async function addBtsThesis(page) {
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
  await page.getByRole('button', { name: 'C1' }).waitFor();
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
