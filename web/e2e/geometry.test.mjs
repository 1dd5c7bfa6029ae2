// Geometry on a new property against a real orv-server: a KMZ imported from the file picker
// shows its area and perimeter in the detail panel, a polygon drawn on the map becomes a built
// area, and both are still there after a reload.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { analysesOffline } from './support/analysisFakes.mjs';
import { kml, square, zip } from './support/geoFixtures.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const EMAIL = 'geometria@orv.test';
const PASSWORD = 'Geometria-senha-1';
// No calculation service runs behind /api in this run.
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (404|503)/];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));

let server;
let browser;
before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

const panel = (page) => page.getByRole('complementary', { name: 'Detalhamento do Imóvel' });

async function showImoveis(page) {
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.locator('.mode-line[data-mode="imoveis"]').waitFor();
}

test('a KMZ and a drawn polygon on a new property survive a reload', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  await analysesOffline(context, server.url);
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: EMAIL, temporary: await bootstrapPassword(server), password: PASSWORD });
  await showImoveis(page);
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  await page.getByPlaceholder('ex.: Lote A · Setor 7').fill('Lote Geometria');
  await page.keyboard.press('Control+s');
  await page.locator('.footer-status').getByText(/pronto|salvo automaticamente|adicionado à sua base/).waitFor();

  // 0.002° × 0.002° near São Paulo; the KML sits in a subfolder of the KMZ.
  const kmz = zip([['arquivos/doc.kml', kml({ polygons: [square(-46.64, -23.55, 0.002)] })]]);
  await panel(page)
    .locator('input[type=file][data-import-target="imovel"]')
    .setInputFiles({ name: 'lote.kmz', mimeType: 'application/vnd.google-earth.kmz', buffer: Buffer.from(kmz) });
  await panel(page).getByText('lote.kmz', { exact: true }).waitFor();
  const metrics = await panel(page).locator('.geo-metrics').first().innerText();
  const [area, perimeter] = [...metrics.matchAll(/([\d.]+,\d+|[\d.]+) m/g)].map((m) => Number(m[1].replace(/\./g, '').replace(',', '.')));
  assert.ok(area > 45_000 && area < 46_000, metrics); // 222.4 m × 203.9 m
  assert.ok(perimeter > 850 && perimeter < 860, metrics);
  await panel(page).getByText(/Usando automático: [\d.,]+ m²/).waitFor();

  // Draw a polygon over the map and keep it as a new built area.
  const map = page.getByTestId('property-map');
  await map.locator('canvas').first().waitFor();
  await page.getByTitle('Desenhar polígono').click();
  const box = await map.boundingBox();
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  for (const [dx, dy] of [[-60, -40], [60, -40], [60, 40], [-60, 40]]) {
    await page.mouse.click(cx + dx, cy + dy);
    await page.waitForTimeout(150);
  }
  await page.mouse.click(cx - 60, cy - 40); // back on the first vertex closes the ring
  await page.locator('.draw-bar select').selectOption('__new__');
  await page.getByRole('button', { name: 'Usar como Nova área construída' }).click();
  await panel(page).getByText('Galpões (1)').waitFor();
  await panel(page).getByText('Desenho no mapa', { exact: true }).waitFor();
  await page.screenshot({ path: join(resultsDir, 'geometry-workspace.png') });

  const onServer = async () => {
    const list = await page.evaluate(async () => {
      const token = localStorage.getItem('orv.central.access.v1');
      const res = await fetch('/theses', { headers: { Authorization: `Bearer ${token}` } });
      return res.ok ? res.json() : [];
    });
    return list.map((r) => r.scenario?.detalhamento).find((x) => x?.terrain_name === 'Lote Geometria');
  };
  // Autosave, then the push a few seconds later.
  for (const deadline = Date.now() + 15_000; !(await onServer())?.built_areas?.[0]?.geojson && Date.now() < deadline; ) {
    await page.waitForTimeout(500);
  }
  await page.reload();
  await showImoveis(page);
  await page.locator('.ws-tab', { hasText: 'Lote Geometria' }).click();
  await panel(page).getByText('lote.kmz', { exact: true }).waitFor();
  await panel(page).getByText('Desenho no mapa', { exact: true }).waitFor();
  const d = await onServer();
  assert.equal(d?.source_filename, 'lote.kmz');
  assert.equal(d?.built_areas?.[0]?.source_filename, 'Desenho no mapa');

  // The point confirmation panel and a refused file, in both themes.
  const terrainInput = panel(page).locator('input[type=file][data-import-target="imovel"]');
  const points = { type: 'MultiPoint', coordinates: [[-46.6, -23.5], [-46.61, -23.51]] };
  await terrainInput.setInputFiles({ name: 'pontos.geojson', mimeType: 'application/geo+json', buffer: Buffer.from(JSON.stringify(points)) });
  await panel(page).getByText('2 pontos · Terreno').waitFor();
  await page.screenshot({ path: join(resultsDir, 'geometry-points-light.png') });
  await page.getByTitle('Mudar para tema escuro').click();
  await page.screenshot({ path: join(resultsDir, 'geometry-points-dark.png') });
  await panel(page).getByRole('button', { name: 'Cancelar' }).click();
  const utm = 'LWPOLYLINE\n8\nLote\n90\n3\n70\n1\n10\n500000\n20\n7400000\n10\n500100\n20\n7400000\n10\n500100\n20\n7400100';
  await terrainInput.setInputFiles({ name: 'utm.dxf', mimeType: 'application/dxf', buffer: Buffer.from(`0\nSECTION\n2\nENTITIES\n0\n${utm}\n0\nENDSEC\n0\nEOF`) });
  await panel(page).getByRole('alert').getByText('Coordenadas fora de WGS84 (graus lon/lat). Exporte em WGS84.').waitFor();
  await page.screenshot({ path: join(resultsDir, 'geometry-error-dark.png') });
  await page.getByTitle('Mudar para tema claro').click();
  await page.screenshot({ path: join(resultsDir, 'geometry-error-light.png') });
  assert.equal((await onServer())?.source_filename, 'lote.kmz');
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
