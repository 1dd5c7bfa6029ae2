// Site analyses on a property with a terrain, against local stand-ins for Overpass (and its
// mirror), Nominatim, IBGE and the geo service's environmental proxy. The page reaches them
// through the analyses' address settings, given as host settings before the page loads.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir } from './support/browser.mjs';
import { startAnalysisFakes } from './support/analysisFakes.mjs';
import { kml, square, zip } from './support/geoFixtures.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const EMAIL = 'analises@orv.test';
const PASSWORD = 'Analises-senha-1';
const [LON, LAT] = [-47.06, -22.9];
// The calculation service is absent; the fakes' failures (429, 400, 503) are part of the run.
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (400|404|429|503)/, /\[runAnalyses\]/, /GL Driver Message/];

let server;
let browser;
let fakes;
before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
  browser = await launchBrowser();
  fakes = await startAnalysisFakes({ lon: LON, lat: LAT });
});
after(async () => {
  await browser?.close();
  await server?.stop();
  await fakes?.close();
});

async function openPage() {
  // The fakes listen on plain http on other ports, which the page's content policy refuses.
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, bypassCSP: true });
  await context.addInitScript((settings) => {
    window.__ORV_HOST__ = { ...(window.__ORV_HOST__ ?? {}), ...settings };
  }, fakes.settings);
  const page = await context.newPage();
  const problems = [];
  page.on('console', (msg) => {
    if (msg.type() === 'error' || msg.type() === 'warning') problems.push(msg.text());
  });
  page.on('pageerror', (err) => problems.push(`page: ${err.message}`));
  const local = (url) => url.startsWith(server.url) || url.startsWith('http://127.0.0.1:');
  await page.route((url) => !local(url.href), (route) => {
    problems.push(`outside request: ${route.request().url()}`);
    return route.fulfill({ status: 204, body: '' });
  });
  return { context, page, problems };
}

const panel = (page) => page.getByRole('complementary', { name: 'Detalhamento do Imóvel' });
const freshRow = (page, label) => page.locator(`.fresh-row[data-row="${label}"] .fresh-time`);

test('a property with a terrain gets its analyses from the services and the panels show them', async () => {
  const { context, page, problems } = await openPage();
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: EMAIL, temporary: await bootstrapPassword(server), password: PASSWORD });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.locator('.mode-line[data-mode="imoveis"]').waitFor();
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  await page.getByPlaceholder('ex.: Lote A · Setor 7').fill('Lote Análises');
  await page.keyboard.press('Control+s');

  const kmz = zip([['doc.kml', kml({ polygons: [square(LON - 0.003, LAT - 0.003, 0.006)] })]]);
  await panel(page)
    .locator('input[type=file][data-import-target="imovel"]')
    .setInputFiles({ name: 'lote.kmz', mimeType: 'application/vnd.google-earth.kmz', buffer: Buffer.from(kmz) });
  await panel(page).getByText('lote.kmz', { exact: true }).waitFor();

  // Every data analysis ends with a time; the environmental one with its partial failure.
  const stamped = /^\d\d\/\d\d\/\d\d,? \d\d:\d\d$/;
  for (const label of ['Hidrografia', 'Vizinhança', 'Acessos', 'Análise']) {
    await page.waitForFunction(
      ([l, re]) => new RegExp(re).test(document.querySelector(`.fresh-row[data-row="${l}"] .fresh-time`)?.textContent ?? ''),
      [label, stamped.source],
      { timeout: 30_000 },
    );
  }
  await freshRow(page, 'Ambiental').getByRole('img', { name: 'Erro: 1 de 7 fontes falharam.' }).waitFor();

  // 429 twice then 200 for hydrography; 400 and a remark send the other two to the mirror.
  assert.deepEqual(fakes.hits.primary, ['hidrografia', 'hidrografia', 'hidrografia', 'vizinhanca', 'acessos']);
  assert.deepEqual(fakes.hits.mirror, ['vizinhanca', 'acessos']);
  assert.equal(fakes.hits.nominatim, 1);

  await page.getByRole('button', { name: 'Outros' }).click();
  const hydro = page.getByTestId('analysis-hidrografia');
  await hydro.getByText('Córrego do Lote').waitFor();
  const tiles = await hydro.locator('.an-tile').allInnerTexts();
  assert.deepEqual(tiles.map((t) => t.replace(/\s+/g, ' ').trim()), ["CURSOS D'ÁGUA 23", 'INTERSECTAM 2', 'NASCENTES 1', tiles[3].replace(/\s+/g, ' ').trim()]);
  assert.match(tiles[3], /APP NO IMÓVEL\s+[\d.,]+ (m²|ha)/i);
  await hydro.getByText('Valas sem nome').waitFor();

  await page.locator('.view-bar--others').getByRole('button', { name: 'Vizinhança' }).click();
  const land = page.getByTestId('analysis-vizinhanca');
  await land.getByText('Distribuição por categoria').waitFor();
  assert.match(await land.innerText(), /Industrial \/ Logística/);
  await land.getByRole('button', { name: /Industrial \/ Logística/ }).click();
  await land.getByText('Maiores · Industrial / Logística').waitFor();

  await page.locator('.view-bar--others').getByRole('button', { name: 'Acessos' }).click();
  const acc = page.getByTestId('analysis-acessos');
  await acc.getByText('Mercado Perto').waitFor();
  assert.equal(await acc.getByText('Mercado Longe').count(), 0);
  assert.match(await acc.innerText(), /Rodovia federal · BR-116/);

  await page.locator('.view-bar--others').getByRole('button', { name: 'Ambiental' }).click();
  const env = page.getByTestId('analysis-ambiental');
  await env.locator('[data-source="tis"]').getByText('falhou').waitFor();
  await env.locator('[data-source="tis"] .an-source-head').click();
  await env.getByText(/Não verificado · HTTP 503/).waitFor();
  await env.locator('[data-source="ucs"] .an-source-head').click();
  await env.getByText('APA Campinas').waitFor();
  assert.equal((await env.locator('[data-source="ucs"] .an-row-value').first().innerText()).trim(), '1');

  await page.getByRole('tab', { name: 'Análise', exact: true }).click();
  const facts = page.getByTestId('analysis-analise');
  await facts.getByText('3509502').waitFor();
  const text = await facts.innerText();
  assert.match(text, /1\.139\.047 hab \(2022\)/);
  assert.match(text, /795 km²/);
  assert.match(text, /Mata Atlântica/);
  assert.match(text, /R\$\s?61\.617 \(2021\)/);

  // A forced refresh goes out again even though the memo holds the answer.
  const before = fakes.hits.nominatim;
  await page.getByRole('button', { name: 'Atualizar Análise' }).click();
  await page.waitForFunction(() => !document.querySelector('.fresh-row[data-row="Análise"] .is-spinning'));
  await page.waitForTimeout(300);
  assert.equal(fakes.hits.nominatim, before + 1);

  // Every panel in both themes, for a look.
  for (const theme of ['dark', 'light']) {
    await page.evaluate((t) => (document.documentElement.dataset.theme = t), theme);
    for (const [tab, name] of [['Hidrografia', 'hidrografia'], ['Vizinhança', 'vizinhanca'], ['Acessos', 'acessos'], ['Ambiental', 'ambiental']]) {
      if ((await page.locator('.view-bar--others').count()) === 0) await page.getByRole('button', { name: 'Outros' }).click();
      await page.locator('.view-bar--others').getByRole('button', { name: tab }).click();
      await page.getByTestId(`analysis-${name}`).waitFor();
      await page.screenshot({ path: join(resultsDir, `analyses-${name}-${theme}.png`) });
    }
    await page.getByRole('tab', { name: 'Análise', exact: true }).click();
    await page.getByTestId('analysis-analise').waitFor();
    await page.screenshot({ path: join(resultsDir, `analyses-analise-${theme}.png`) });
  }

  const unexpected = problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));
  assert.deepEqual(unexpected, []);
  await context.close();
});
