// The Internal environment against a real orv-server: two saved properties ranked by their best
// TIR (one above 200 %), a property walked through its sub-tabs, the per-property memory, and
// nothing written back — no request that changes data, the saved records and their
// `updatedAt` untouched, no workspace tab opened. Screenshots in both themes.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { RICH_PROPERTY_NAME, richBaseData, richPropertyEntry, richThesis, seedRichThesis } from './support/richThesis.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const EMAIL = 'internal@orv.test';
const PASSWORD = 'Internal-senha-1';
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (404|412|502|503)/];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));
const SHOTS = process.env.ORV_SHOTS_DIR ?? '/work/shots';
const HIGH_NAME = 'Condomínio Cajamar Norte';

let browser;
let server;

before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

/** The rich property with a second thesis that shows nothing here, and a note on C1. */
function richWithTwoTheses() {
  const entry = richPropertyEntry();
  const first = entry.scenario.detalhamento.teses[0];
  first.internalNotas = { [first.cenarios[0].id]: 'Rever o cap rate\nantes do comitê.' };
  const hidden = { ...richThesis(), id: 'tese-reserva', name: 'Tese reserva', internalCenarios: [] };
  entry.scenario.detalhamento.teses.push(hidden);
  return entry;
}

/** A small land price and a very high rent: a TIR equity well above 200 %. */
function highReturnEntry() {
  const data = richBaseData();
  data.terreno.valor = 2_000_000;
  for (const g of data.obras.galpoes) g.aluguel_m2_mes = 150;
  const thesis = { ...richThesis(), id: 'tese-cajamar', name: 'BTS Cajamar', data, cenarios: [], internalRoadshow: [] };
  const scenario = { id: 'imovel-cajamar', name: HIGH_NAME, terrain_name: HIGH_NAME, detalhamento: { terrain_name: HIGH_NAME, area_manual_m2: 60000, teses: [thesis] } };
  return { id: 'imovel-cajamar', name: HIGH_NAME, scenario, createdAt: '2026-12-02T12:00:00.000Z', updatedAt: '2026-12-02T12:00:00.000Z' };
}

const savedList = (page) =>
  page.evaluate(async () => {
    const token = localStorage.getItem('orv.central.access.v1');
    const res = await fetch('/theses', { headers: { Authorization: `Bearer ${token}` } });
    return res.json();
  });

const byId = (list) => Object.fromEntries(list.map((e) => [e.id, e]));

test('ranks the saved properties, walks one without writing anything and remembers where each was', async () => {
  const context = await browser.newContext({ viewport: { width: 1500, height: 940 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: EMAIL, temporary: await bootstrapPassword(server), password: PASSWORD });
  await page.getByTitle('Internal · portfólio consolidado (só leitura)').click();
  await page.getByText('Ainda não há imóveis cadastrados. Assim que houver imóveis e teses, o portfólio consolidado aparece aqui.').waitFor();
  await seedRichThesis(page, richWithTwoTheses());
  await seedRichThesis(page, highReturnEntry());
  const before = byId(await savedList(page));
  await page.reload();
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });

  // From here on the environment only reads.
  const writes = [];
  page.on('request', (r) => {
    if (r.method() !== 'GET' && r.method() !== 'OPTIONS' && r.url().startsWith(server.url)) writes.push(`${r.method()} ${r.url()}`);
  });

  await page.getByTitle('Internal · portfólio consolidado (só leitura)').click();
  const rows = page.locator('.int-row');
  await rows.nth(1).waitFor({ timeout: 20_000 });
  assert.deepEqual(await rows.locator('.int-row-name').allTextContents(), [HIGH_NAME, RICH_PROPERTY_NAME]);
  assert.equal(await rows.nth(0).locator('[data-tir]').textContent(), '>200%');
  assert.match(await rows.nth(0).locator('.int-row-tir').getAttribute('class'), /tone-positive/);
  // The hidden thesis adds no scenario: three from the rich thesis only.
  assert.match(await rows.nth(1).textContent(), /2 tese\(s\)3 cenário\(s\)98\.000 m²/);

  await page.getByPlaceholder('Buscar imóvel…').fill('anhanguera');
  assert.equal(await rows.count(), 1);
  await page.getByPlaceholder('Buscar imóvel…').fill('recife');
  await page.getByText('Nenhum imóvel encontrado.').waitFor();
  await page.getByPlaceholder('Buscar imóvel…').fill('');

  // The high-return property: one thesis, no Roadshow sub-tab, no thesis chips.
  const view = page.locator('.int-property');
  await view.locator('.int-name', { hasText: HIGH_NAME }).waitFor();
  assert.equal(await view.getByRole('tab', { name: 'Roadshow' }).count(), 0);
  assert.equal(await view.locator('.int-chips').count(), 0);

  await rows.filter({ hasText: RICH_PROPERTY_NAME }).click();
  await view.locator('.int-name', { hasText: RICH_PROPERTY_NAME }).waitFor();
  await view.getByText('Tese:').waitFor();
  await view.locator('.results-pane').getByRole('heading', { name: /Resumo da tese · 3 cenários/ }).waitFor({ timeout: 20_000 });
  assert.deepEqual(await view.locator('.int-scenarios .int-chip').allTextContents(), ['CB', 'C1', 'C2']);

  await view.getByRole('tab', { name: 'Ativo' }).click();
  await view.getByText('Área do terreno').waitFor();
  await view.locator('.int-table tbody th', { hasText: 'Galpão 1' }).waitFor();
  assert.match(await view.locator('.int-asset').textContent(), /98\.000 m²/);
  assert.match(await view.locator('.int-table tbody tr').first().textContent(), /32\.000 m²R\$ 70,4 MMR\$ 2\.200R\$ 31,0016 m120 m/);

  await view.locator('.int-body').screenshot({ path: join(resultsDir, 'internal-ativo.png') });
  await view.getByRole('tab', { name: 'Premissas' }).click();
  await view.locator('.int-premises h4').first().waitFor({ timeout: 20_000 });
  await view.locator('.int-body').screenshot({ path: join(resultsDir, 'internal-premissas.png') });

  // "Resultados" moves the same scenario focus as the bar of the other sub-tabs.
  await view.getByRole('tab', { name: 'Resultados' }).click();
  await view.getByRole('heading', { name: 'Resultado · CB' }).waitFor();
  await view.locator('.res-chips').getByRole('button', { name: 'C2' }).click();
  await view.getByRole('heading', { name: 'Resultado · C2' }).waitFor();
  await view.getByRole('tab', { name: 'Ativo' }).click();
  assert.equal(await view.locator('.int-scenarios').getByRole('button', { name: 'C2' }).getAttribute('aria-pressed'), 'true');

  await view.getByRole('tab', { name: 'Notas' }).click();
  await view.locator('.int-note', { hasText: 'C1' }).getByText('Rever o cap rate').waitFor();
  await view.locator('.int-body').screenshot({ path: join(resultsDir, 'internal-notas.png') });

  await view.getByRole('tab', { name: 'Diferenças' }).click();
  await view.getByRole('heading', { name: 'Diferenças entre cenários' }).waitFor();
  await view.locator('.diff-table').waitFor({ timeout: 20_000 });
  await view.getByRole('button', { name: 'Tese reserva' }).click();
  await view.getByText('Nenhum cenário desta tese está autorizado no Internal.', { exact: false }).waitFor();
  await page.screenshot({ path: join(resultsDir, 'internal-no-scenario.png') });

  // Away to the other property and back: Diferenças and the second thesis again.
  await rows.filter({ hasText: HIGH_NAME }).click();
  await page.locator('.int-property[data-subtab="overview"] .int-name', { hasText: HIGH_NAME }).waitFor();
  await rows.filter({ hasText: RICH_PROPERTY_NAME }).click();
  await page.locator('.int-property[data-subtab="diferencas"] .int-name', { hasText: RICH_PROPERTY_NAME }).waitFor();
  assert.equal(await view.getByRole('button', { name: 'Tese reserva' }).getAttribute('aria-pressed'), 'true');

  await view.getByRole('button', { name: 'Condomínio Anhanguera' }).click();
  await view.getByRole('tab', { name: 'Imóvel' }).click();
  await view.getByText('Este imóvel ainda não tem geometria salva', { exact: false }).waitFor();
  await page.getByTitle('Buscar no mapa').click();
  await page.getByRole('dialog', { name: 'Buscar imóvel no mapa' }).getByText('com tese').waitFor();
  await page.screenshot({ path: join(resultsDir, 'internal-map.png') });
  await page.keyboard.press('Escape');
  await page.getByRole('dialog', { name: 'Buscar imóvel no mapa' }).waitFor({ state: 'detached' });
  await view.getByRole('tab', { name: 'Overview' }).click();
  await view.locator('.results-pane').waitFor();

  mkdirSync(SHOTS, { recursive: true });
  for (const theme of ['light', 'dark']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.waitForTimeout(300);
    const shot = await page.screenshot({ path: join(resultsDir, `internal-${theme}.png`) });
    writeFileSync(join(SHOTS, `internal-${theme}.png`), shot);
  }

  assert.equal(await page.locator('.property-workspace').count(), 0, 'no property was opened for editing');
  const after = byId(await savedList(page));
  for (const id of Object.keys(before)) {
    assert.equal(after[id].updatedAt, before[id].updatedAt, `${id} was saved again`);
    assert.deepEqual(after[id].scenario, before[id].scenario);
  }
  assert.deepEqual(writes, []);
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
