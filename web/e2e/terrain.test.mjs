// Terrain against a real orv-server with a small synthetic DEM imported: the "Topografia 3D"
// tab processes the property's terrain and shows its statistics over the 3D model, and the
// "Perfil" tab draws an elevation profile from two clicks.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { analysesOffline } from './support/analysisFakes.mjs';
import { prepareOfflineCalc } from './support/calcFixture.mjs';
import { kml, square, zip } from './support/geoFixtures.mjs';
import { restartableServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const EMAIL = 'terreno@orv.test';
const PASSWORD = 'Terreno-senha-1';
const repo = resolve(import.meta.dirname, '../..');
const serverBin = process.env.ORV_SERVER_BIN ?? join(repo, 'build/bin/orv-server');
const shotsDir = process.env.ORV_SHOTS_DIR ?? resultsDir;
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (404|503)/];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));

// A cone 0.02° wide around (−46.64, −23.55): 800 m at the apex, falling 0.2 m per metre.
function writeCone(dir) {
  const n = 72;
  const cell = 1 / 3600;
  const west = -46.64 - (n / 2) * cell;
  const south = -23.55 - (n / 2) * cell;
  const rows = [];
  for (let r = 0; r < n; r++) {
    const row = [];
    for (let c = 0; c < n; c++) {
      const dx = (c - n / 2 + 0.5) * cell * 102_000;
      const dy = (r - n / 2 + 0.5) * cell * 110_800;
      row.push((800 - 0.2 * Math.hypot(dx, dy)).toFixed(2));
    }
    rows.push(row.join(' '));
  }
  const asc = join(dir, 'cone.asc');
  writeFileSync(asc, `ncols ${n}\nnrows ${n}\nxllcorner ${west}\nyllcorner ${south}\ncellsize ${cell}\nNODATA_value -9999\n${rows.join('\n')}\n`);
  const tif = join(dir, 'cone.tif');
  execFileSync('gdal_translate', ['-q', '-a_srs', 'EPSG:4326', '-of', 'GTiff', asc, tif]);
  return tif;
}

let server;
let browser;
before(async () => {
  server = await restartableServer({ prefix: 'orv-e2e-terreno-' });
  const src = join(server.dataDir, 'fonte');
  mkdirSync(src, { recursive: true });
  execFileSync(serverBin, ['dem', 'import', writeCone(src), '--data-dir', server.dataDir]);
  await server.start([...prepareOfflineCalc(serverBin, server.dataDir, {}), '--bootstrap-admin', EMAIL]);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.remove();
});

const panel = (page) => page.getByRole('complementary', { name: 'Detalhamento do Imóvel' });

test('a property terrain gets its 3D topography and an elevation profile', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  await analysesOffline(context, server.url);
  const { page, problems } = await watchedPage(context, server.url);
  // Satellite tiles come from outside; here every tile is a plain grey square.
  await page.route(/arcgisonline|\/tile\//, (route) => route.fulfill({ status: 204, body: '' }));
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: EMAIL, temporary: await bootstrapPassword(server), password: PASSWORD });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.locator('.mode-line[data-mode="imoveis"]').waitFor();
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  await page.getByPlaceholder('ex.: Lote A · Setor 7').fill('Lote Morro');
  await page.keyboard.press('Control+s');
  await page.locator('.footer-status').getByText(/pronto|salvo automaticamente|adicionado à sua base/).waitFor();
  const kmz = zip([['doc.kml', kml({ polygons: [square(-46.645, -23.555, 0.01)] })]]);
  await panel(page)
    .locator('input[type=file][data-import-target="imovel"]')
    .setInputFiles({ name: 'morro.kmz', mimeType: 'application/vnd.google-earth.kmz', buffer: Buffer.from(kmz) });
  await panel(page).getByText('morro.kmz', { exact: true }).waitFor();

  await page.getByRole('tab', { name: 'Topografia 3D' }).click();
  const start = page.getByRole('button', { name: 'Processar topografia 3D' });
  const stats = page.locator('.terrain-stats');
  // The site analyses may have started the job already.
  await Promise.race([start.waitFor({ timeout: 20_000 }), stats.waitFor({ timeout: 20_000 })]);
  if (await start.isVisible()) await start.click();
  await stats.waitFor({ timeout: 30_000 });
  await stats.getByText(/Relevo/).waitFor();
  await page.waitForFunction(() => !document.querySelector('.terrain-stats')?.textContent?.includes('—'), null, { timeout: 15_000 });
  const text = await stats.innerText();
  const found = /Elevação\s*([\d.]+)\s*–\s*([\d.]+)\s*m/i.exec(text);
  assert.ok(found, text);
  const [lo, hi] = found.slice(1).map((v) => Number(v.replace(/\./g, '')));
  assert.ok(hi >= 795 && hi <= 800, text);
  assert.ok(lo > 600 && lo < hi, text);
  assert.match(text, /Forte ondulado|Ondulado/);
  // The glTF the server wrote was parsed by three.js and is in the scene.
  await page.locator('[data-testid="terrain-canvas"][data-model="carregado"] canvas').waitFor({ timeout: 15_000 });
  await page.waitForTimeout(800);
  await page.screenshot({ path: join(shotsDir, 'terrain-3d-light.png') });

  await page.getByRole('tab', { name: 'Perfil', exact: true }).click();
  await page.getByText('Clique no mapa para o início do perfil').waitFor();
  const map = page.locator('.profile-map');
  await map.locator('canvas').waitFor();
  await page.waitForTimeout(500);
  const box = await map.boundingBox();
  await page.mouse.click(box.x + box.width * 0.3, box.y + box.height * 0.5);
  await page.getByText('Clique no segundo ponto para calcular').waitFor();
  await page.mouse.click(box.x + box.width * 0.7, box.y + box.height * 0.5);
  const chart = page.getByRole('region', { name: 'Perfil altimétrico' });
  await chart.getByText('Distância').waitFor({ timeout: 15_000 });
  await chart.locator('.recharts-area').waitFor();
  const header = await chart.locator('header').innerText();
  assert.match(header, /Elevação\s*[\d.]+–[\d.]+ m/);
  await page.getByText('Clique para começar um novo perfil').waitFor();
  await page.screenshot({ path: join(shotsDir, 'terrain-profile-light.png') });
  await page.getByTitle('Mudar para tema escuro').click();
  await page.screenshot({ path: join(shotsDir, 'terrain-profile-dark.png') });
  await page.getByRole('tab', { name: 'Topografia 3D' }).click();
  await stats.waitFor();
  await page.waitForTimeout(800);
  await page.screenshot({ path: join(shotsDir, 'terrain-3d-dark.png') });

  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
