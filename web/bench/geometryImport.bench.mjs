// Importing geometry files in Chromium: two 5 MB KMZ (a drone photo laid over a lot, as most
// KMZ of that size are, and one of 300k vertices of vectors) and a 20,000-vertex zipped
// shapefile, from the file picker's change event to the stored geometry in the detail panel.
// usage: node bench/geometryImport.bench.mjs [runs]   (from web/, after `npx vite build`)
// GEO_BENCH_PROFILE=<dir> also writes a CPU profile of each file's last run (from the change
// event to two seconds after the panel shows it, so the tab's persistence is in it) and prints
// its heaviest functions.
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser } from '../e2e/support/browser.mjs';
import { bigKmz, circleRing, kml, shapefileZip, UTM23S_PRJ, zip } from '../e2e/support/geoFixtures.mjs';
import { startServer } from '../e2e/support/server.mjs';
import { bootstrapPassword, firstSignIn } from '../e2e/support/signIn.mjs';
import { heaviest, startCpuProfile } from './support/cpuProfile.mjs';

const RUNS = Number(process.argv[2] ?? 3);
const EMAIL = 'bench-geo@orv.test';
const PROFILE_DIR = process.env.GEO_BENCH_PROFILE;
const SETTLE_MS = 4000;

const kmz = bigKmz(6 * 1024 * 1024); // about 5 MB once compressed
// A lot of 200 vertices under a 5 MB photo (incompressible bytes stand for the JPEG).
const photo = new Uint8Array(randomBytes(5 * 1024 * 1024));
const overlay =
  '<GroundOverlay><Icon><href>files/voo.jpg</href></Icon><LatLonBox><north>-23.54</north><south>-23.56</south><east>-46.62</east><west>-46.64</west></LatLonBox></GroundOverlay>';
const photoKmz = zip([
  ['doc.kml', kml({ polygons: [circleRing(-46.63, -23.55, 0.004, 199)], extra: overlay })],
  ['files/voo.jpg', photo],
]);
const shp = shapefileZip([circleRing(500000, 7400000, 400, 19_999)], { prj: UTM23S_PRJ });
const FILES = [
  { label: `KMZ ${(photoKmz.length / 1024 / 1024).toFixed(1)} MB (foto + lote)`, name: 'voo.kmz', bytes: photoKmz },
  { label: `KMZ ${(kmz.length / 1024 / 1024).toFixed(1)} MB`, name: 'grande.kmz', bytes: kmz },
  { label: 'shapefile 20.000 vértices (UTM 23S, reprojetado)', name: 'lote20k.zip', bytes: shp },
];

const pickDir = mkdtempSync(join(tmpdir(), 'orv-geo-bench-'));
const server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
const browser = await launchBrowser();
try {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const page = await context.newPage();
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: EMAIL, temporary: await bootstrapPassword(server), password: 'Bench-geo-senha-1' });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  const input = page.locator('input[type=file][data-import-target="imovel"]');
  await input.waitFor({ state: 'attached' });

  for (const file of FILES) {
    const times = [];
    for (let run = 0; run < RUNS + 1; run += 1) {
      const name = `${run}-${file.name}`;
      // What the previous import started (document copy, analyses, the tab's persistence) ends
      // first: each run measures one import, as a user makes them.
      await page.waitForFunction(() => ![...document.querySelectorAll('button')].some((b) => b.textContent === 'Lendo…'), null, { timeout: 120_000 });
      await page.waitForTimeout(SETTLE_MS);
      await page.evaluate((expected) => {
        window.__geoDone = new Promise((done) => {
          const input = document.querySelector('input[type=file][data-import-target="imovel"]');
          input.addEventListener('change', () => (window.__geoT0 = performance.now()), { once: true, capture: true });
          const observer = new MutationObserver(() => {
            const shown = [...document.querySelectorAll('.geo-value')].some((el) => el.textContent === expected);
            if (shown) {
              observer.disconnect();
              done(performance.now() - window.__geoT0);
            }
          });
          observer.observe(document.body, { subtree: true, childList: true, characterData: true });
        });
      }, name);
      const profiler = PROFILE_DIR && run === RUNS ? await startCpuProfile(page) : null;
      // Picked from disk, as a user does: a file given as bytes would pass through the page
      // as a base64 string, whose garbage the import would then collect.
      const path = join(pickDir, name);
      writeFileSync(path, file.bytes);
      await input.setInputFiles(path);
      const ms = await page.evaluate(() => window.__geoDone);
      if (profiler) {
        await page.waitForTimeout(2000);
        const profile = await profiler.stop(join(PROFILE_DIR, `${file.name}.cpuprofile`));
        console.log(`${file.label}, perfil da última execução:\n${heaviest(profile).join('\n')}`);
      }
      if (run > 0) times.push(ms); // the first run also loads the reader chunks
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    console.log(`${file.label}: mediana ${median.toFixed(0)} ms (execuções: ${times.map((t) => t.toFixed(0)).join(', ')})`);
  }
  await context.close();
} finally {
  await browser.close();
  await server.stop();
  rmSync(pickDir, { recursive: true, force: true });
}
