// Site analyses on a property with a terrain. Overpass (and its mirror), Nominatim and IBGE
// are local stand-ins reached through the analyses' address settings, given as host settings
// before the page loads; the environmental registers are the server's own, imported with
// `orv-server env import` into the test's data directory (one left empty on purpose).
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir } from './support/browser.mjs';
import { startAnalysisFakes } from './support/analysisFakes.mjs';
import { kml, square, zip } from './support/geoFixtures.mjs';
import { runServerCommand, startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const EMAIL = 'analises@orv.test';
const PASSWORD = 'Analises-senha-1';
const [LON, LAT] = [-47.06, -22.9];
// The calculation service is absent; the fakes' failures (429, 400) and the register without
// data (503) are part of the run.
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (400|404|429|503)/, /\[runAnalyses\]/, /GL Driver Message/];

const feature = (properties, geometry) => ({ type: 'Feature', properties, geometry });
const box = (x, y, d) => ({ type: 'Polygon', coordinates: [[[x - d, y - d], [x + d, y - d], [x + d, y + d], [x - d, y + d], [x - d, y - d]]] });
const at = (dx, dy) => ({ type: 'Point', coordinates: [LON + dx, LAT + dy] });
// The conservation unit covers the property and holds every other finding, so the map's
// framing of all findings is centred on the property: a click there lands on the unit.
// `tis` gets no file and answers 503; the two embargo registers only hold data far away.
const REGISTERS = {
  ucs: [feature({ nomeuc: 'APA Campinas', siglacateg: 'APA', esferaadm: 'estadual', ufabrang: 'SP' }, box(LON, LAT, 0.06))],
  alertas: [
    feature({ alert_code: 1234, detected_at: '2024-05-02', biome: 'Mata Atlântica', city: 'Campinas' }, box(LON + 0.03, LAT + 0.03, 0.004)),
    feature({ alert_code: 1235, detected_at: '2024-06-02', biome: 'Mata Atlântica', city: 'Campinas' }, box(LON - 0.03, LAT - 0.03, 0.004)),
  ],
  decea: [feature({ nome: 'Viracopos', localidade_id: 'SBKP', cidade: 'Campinas', uf: 'SP' }, at(0.04, -0.04))],
  iphan: [feature({ nome: 'Sítio Lagoa', ds_classif: 'pré-colonial', municipio: 'Campinas', uf: 'SP' }, at(-0.04, 0.04))],
  emb_icmbio: [feature({ autuado: 'Longe', municipio: 'Manaus', uf: 'AM' }, box(-60, -3, 0.01))],
  emb_ibama: [feature({ description: 'Embargo longe', process_code: '1', source: 'IBAMA' }, box(-60, -3.5, 0.01))],
};

function importRegisters(dataDir) {
  for (const [source, features] of Object.entries(REGISTERS)) {
    const file = join(dataDir, `${source}.geojson`);
    writeFileSync(file, JSON.stringify({ type: 'FeatureCollection', features }));
    runServerCommand(['env', 'import', source, file], dataDir);
  }
}

let server;
let browser;
let fakes;
before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL], prepare: importRegisters });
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
  // The environmental registers come from the page's own server (the default geo base).
  const publicServices = { ...fakes.settings };
  delete publicServices.geoBaseUrl;
  await context.addInitScript((settings) => {
    window.__ORV_HOST__ = { ...(window.__ORV_HOST__ ?? {}), ...settings };
  }, publicServices);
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
  await acc.locator('.an-side').getByText('Mercado Perto').waitFor();
  assert.equal(await acc.getByText('Mercado Longe').count(), 0);
  // Framed on the terrain and the points, the map is past zoom 11 and writes their names.
  await acc.locator('.an-map-label', { hasText: 'Mercado Perto' }).waitFor();
  assert.match(await acc.innerText(), /Rodovia federal · BR-116/);

  await page.locator('.view-bar--others').getByRole('button', { name: 'Ambiental' }).click();
  const env = page.getByTestId('analysis-ambiental');
  await env.locator('[data-source="tis"]').getByText('falhou').waitFor();
  const count = async (source) => (await env.locator(`[data-source="${source}"] .an-source-head .an-row-value`).innerText()).trim();
  assert.deepEqual(
    await Promise.all(['ucs', 'alertas', 'decea', 'iphan', 'emb_icmbio', 'emb_ibama'].map(count)),
    ['1', '2', '1', '1', 'nenhum', 'nenhum'],
  );
  await env.locator('[data-source="tis"] .an-source-head').click();
  await env.getByText(/Não verificado · HTTP 503/).waitFor();
  // The map has framed every finding (800 ms); a click on the property lands on the unit
  // around it, which opens its register and selects its row.
  await page.waitForTimeout(1500);
  const canvas = env.locator('.an-map-canvas canvas');
  const frame = await canvas.boundingBox();
  await canvas.click({ position: { x: frame.width / 2 + 20, y: frame.height / 2 + 20 } });
  const picked = env.locator('[data-source="ucs"] .an-row[aria-current="true"]');
  await picked.waitFor();
  assert.match(await picked.innerText(), /APA Campinas/);
  assert.equal(await env.locator('[data-source="tis"] .an-source-body').count(), 0);
  await page.waitForTimeout(900);
  await page.screenshot({ path: join(resultsDir, 'analyses-ambiental-selected.png') });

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
      // The map's first framing animates (800 ms on the environmental map).
      await page.waitForTimeout(1200);
      await page.screenshot({ path: join(resultsDir, `analyses-${name}-${theme}.png`) });
    }
    await page.getByRole('tab', { name: 'Análise', exact: true }).click();
    await page.getByTestId('analysis-analise').waitFor();
    await page.screenshot({ path: join(resultsDir, `analyses-analise-${theme}.png`) });
    await page.getByRole('tab', { name: 'Mapa', exact: true }).click();
    await page.waitForTimeout(2000);
    await page.screenshot({ path: join(resultsDir, `analyses-mapa-${theme}.png`) });
    await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
    await page.waitForTimeout(2000);
    await page.screenshot({ path: join(resultsDir, `analyses-base-${theme}.png`) });
    await page.getByRole('tab', { name: /Lote Análises/ }).click();
  }

  const unexpected = problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));
  assert.deepEqual(unexpected, []);
  await context.close();
});
