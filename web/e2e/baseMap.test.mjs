// Properties whose coordinates the map cannot place, arriving through the API as a colleague's
// sync would bring them: the interface still loads, the list shows them and the map the others.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { startServer } from './support/server.mjs';

const ADMIN_EMAIL = 'mapa@orv.test';
const PASSWORD = 'Mapa-senha-1';
const PANEL_FAILURE = 'Não foi possível exibir este painel.';

let server;
let browser;
let firstPassword;

before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', ADMIN_EMAIL] });
  const deadline = Date.now() + 5000;
  for (;;) {
    const match = /senha temporária: (\S+)/.exec(server.output());
    if (match) {
      firstPassword = match[1];
      break;
    }
    if (Date.now() > deadline) throw new Error(`sem a senha do administrador inicial: ${server.output()}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const square = (lon, lat, size = 0.01) => [
  [
    [lon, lat],
    [lon + size, lat],
    [lon + size, lat + size],
    [lon, lat + size],
    [lon, lat],
  ],
];

function record(id, name, detalhamento) {
  const stamp = '2026-01-10T12:00:00.000Z';
  return { id, name, scenario: { id, name, detalhamento: { terrain_name: name, ...detalhamento } }, createdAt: stamp, updatedAt: stamp };
}

const polygonTerrain = (coordinates) => ({
  source_kind: 'polygon',
  geojson: { type: 'FeatureCollection', features: [{ type: 'Feature', properties: {}, geometry: { type: 'Polygon', coordinates } }] },
});

const RECORDS = [
  record('lote-bom', 'Lote Bom', { centroid_lat: -23.55, centroid_lon: -46.63, ...polygonTerrain(square(-46.64, -23.56)) }),
  record('ponto-fora', 'Ponto Fora', { centroid_lat: 200, centroid_lon: -46.6 }),
  record('ponto-texto', 'Ponto Texto', { centroid_lat: '-23,5', centroid_lon: -46.6 }),
  record('poligono-fora', 'Polígono Fora', polygonTerrain([[[-46.6, -23.5], [-46.5, 95], [-46.5, -23.4], [-46.6, -23.5]]])),
  record('poligono-texto', 'Polígono Texto', polygonTerrain([[['-46.6', -23.5], [-46.5, -23.5], [-46.5, -23.4], ['-46.6', -23.5]]])),
];

test('properties with bad coordinates load, are listed, and leave the map to the others', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await page.getByLabel('E-mail').fill(ADMIN_EMAIL);
  await page.getByLabel('Senha', { exact: true }).fill(firstPassword);
  await page.getByRole('button', { name: 'Entrar', exact: true }).click();
  await page.getByLabel('Nova senha').fill(PASSWORD);
  await page.getByLabel('Confirmar senha').fill(PASSWORD);
  await page.getByRole('button', { name: 'Salvar e entrar' }).click();
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });

  const statuses = await page.evaluate(async (records) => {
    const token = localStorage.getItem('orv.central.access.v1');
    const answers = [];
    for (const r of records) {
      const res = await fetch(`/theses/${encodeURIComponent(r.id)}`, {
        method: 'PUT',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify(r),
      });
      answers.push(res.status);
    }
    return answers;
  }, RECORDS);
  assert.ok(statuses.every((s) => s >= 200 && s < 300), String(statuses));

  // A new page hydrates the base from the platform, as a colleague's would.
  await page.reload();
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByText('5 cadastrado(s) · 1 no mapa').waitFor();
  for (const r of RECORDS) await page.locator('.base-row', { hasText: r.name }).waitFor();
  await page.locator('.base-map-target canvas').waitFor();
  // Framing and drawing run after the map's load; give them a moment to fail if they would.
  await page.waitForTimeout(1500);
  await page.screenshot({ path: join(resultsDir, 'base-map-bad-coordinates.png') });
  assert.equal(await page.getByText(PANEL_FAILURE).count(), 0);
  assert.equal(await page.locator('.app-header').count(), 1);
  assert.deepEqual(
    problems.filter((p) => !/status of 404/.test(p)),
    [],
  );
  await context.close();
});
