// The property base list with 10,000 properties in Chromium: time to first show them, and the
// time from a search keystroke or a sort click to the next painted frame.
// usage: node bench/baseList.bench.mjs [count]   (from web/, after `npx vite build`)
import { launchBrowser } from '../e2e/support/browser.mjs';
import { startServer } from '../e2e/support/server.mjs';
import { adminSession, signedInContext } from './support/api.mjs';

const COUNT = Number(process.argv[2] ?? 10_000);
const EMAIL = 'bench@orv.test';
const PASSWORD = 'Bench-senha-1';
const UFS = ['SC', 'PR', 'SP', 'MG', 'RS', 'GO'];

const server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
const browser = await launchBrowser();
try {
  const { call, session } = await adminSession(server, EMAIL, PASSWORD);

  const started = performance.now();
  for (let i = 0; i < COUNT; i += 1) {
    const stamp = new Date(Date.UTC(2025, 0, 1) + i * 60_000).toISOString();
    const id = `bench-${i}`;
    const record = {
      id,
      name: `Imóvel ${i}`,
      createdAt: stamp,
      updatedAt: stamp,
      scenario: {
        id: `rec-${i}`,
        name: `Imóvel ${i}`,
        detalhamento: {
          terrain_name: `Lote ${i} · Setor ${i % 97}`,
          region: UFS[i % UFS.length],
          municipality: `Município ${i % 311}`,
          tipologia: i % 3 === 0 ? 'Terreno' : 'Galpão Logístico',
          area_m2: 1000 + (i % 5000) * 13,
          built_areas: [{ id: `g-${i}`, name: 'Galpão 1', area_m2: 500 + (i % 700) }],
          centroid_lat: -27 + (i % 100) / 50,
          centroid_lon: -49 + (i % 100) / 50,
        },
      },
    };
    await call(`/theses/${id}`, { method: 'PUT', body: JSON.stringify(record) }, session.accessToken);
  }
  console.log(`seeded ${COUNT} properties in ${((performance.now() - started) / 1000).toFixed(1)} s`);
  const listStart = performance.now();
  const listed = await call('/theses', {}, session.accessToken);
  console.log(`GET /theses (${listed.length} records) from node: ${(performance.now() - listStart).toFixed(0)} ms`);

  const context = await signedInContext(browser, session);
  if (process.env.BENCH_NO_MAP) {
    await context.addInitScript(() => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/.test(kind) ? null : original.call(this, kind, ...rest);
      };
    });
  }
  const page = await context.newPage();
  const t0 = performance.now();
  await page.goto(`${server.url}/`);
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 60_000 });
  console.log(`page load to session entered: ${(performance.now() - t0).toFixed(0)} ms`);
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  // Polled on a timer: under software GL the map can hold back animation frames.
  await page.waitForFunction(
    (count) => document.querySelector('.base-counts')?.textContent?.startsWith(`${count} cadastrado(s)`),
    COUNT,
    { timeout: 60_000, polling: 100 },
  );
  console.log(`page load to ${COUNT} rows listed: ${(performance.now() - t0).toFixed(0)} ms (includes sign-in splash)`);
  console.log(`rendered row elements: ${await page.locator('.base-row:not(.base-row--head)').count()}`);

  // From an input event to the frame after React committed it.
  const measure = (action) =>
    page.evaluate(async (what) => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const input = document.querySelector('.base-search');
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      const times = [];
      const queries = ['l', 'lo', 'lot', 'lote 1', 'lote 12', 'sc', 'município 3', ''];
      for (const q of what === 'search' ? queries : [0, 1, 2, 3, 4, 5]) {
        const start = performance.now();
        if (what === 'search') {
          setValue.call(input, q);
          input.dispatchEvent(new Event('input', { bubbles: true }));
        } else {
          const heads = document.querySelectorAll('.base-row--head .base-cell');
          heads[[0, 4, 5, 9, 2, 3][q]].click();
        }
        await frame();
        times.push(performance.now() - start);
      }
      return times;
    }, action);
  const report = (label, times) => {
    const sorted = [...times].sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    console.log(`${label.padEnd(28)} median ${median.toFixed(1)} ms  max ${sorted.at(-1).toFixed(1)} ms  (${times.length} runs)`);
  };
  report('search keystroke → frame', await measure('search'));
  report('sort click → frame', await measure('sort'));
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
