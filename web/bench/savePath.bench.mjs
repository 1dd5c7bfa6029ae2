// The save path with a large base, in Chromium: one property edited with 10,000 in the base.
// Counts what one pause in typing writes (IndexedDB and local storage, in bytes) and sends
// (requests to the platform), and the longest main-thread block while it happens.
// usage: node bench/savePath.bench.mjs [count] [web dist folder]   (from web/, after a build)
import { resolve } from 'node:path';
import { launchBrowser } from '../e2e/support/browser.mjs';
import { startServer } from '../e2e/support/server.mjs';
import { adminSession } from './support/api.mjs';

const COUNT = Number(process.argv[2] ?? 10_000);
const webDir = process.argv[3] ? resolve(process.argv[3]) : undefined;
const EMAIL = 'bench@orv.test';
const PASSWORD = 'Bench-senha-1';

const server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL], calc: false, ...(webDir ? { webDir } : {}) });
const browser = await launchBrowser();
try {
  const { call, session } = await adminSession(server, EMAIL, PASSWORD);
  for (let i = 0; i < COUNT; i += 1) {
    const stamp = new Date(Date.UTC(2025, 0, 1) + i * 60_000).toISOString();
    const id = `bench-${i}`;
    const scenario = {
      id: `rec-${i}`,
      name: `Imóvel ${i}`,
      detalhamento: {
        terrain_name: `Lote ${i} · Setor ${i % 97}`,
        region: 'SP',
        municipality: `Município ${i % 311}`,
        area_m2: 1000 + (i % 5000) * 13,
        built_areas: [{ id: `g-${i}`, name: 'Galpão 1', area_m2: 500 + (i % 700) }],
        comercial: { notes: 'x'.repeat(200) },
      },
    };
    await call(`/theses/${id}`, { method: 'PUT', body: JSON.stringify({ id, name: `Imóvel ${i}`, createdAt: stamp, updatedAt: stamp, scenario }) }, session.accessToken);
  }

  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript(
    ([access, refresh]) => {
      if (!localStorage.getItem('orv.central.refresh.v1')) {
        localStorage.setItem('orv.central.access.v1', access);
        localStorage.setItem('orv.central.refresh.v1', refresh);
      }
      // Counters of what the page writes and sends.
      const counts = { idbBytes: 0, idbPuts: 0, lsBytes: 0, lsWrites: 0, requests: [], longest: 0 };
      globalThis.__bench = counts;
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        counts.idbPuts += 1;
        counts.idbBytes += JSON.stringify(value)?.length ?? 0;
        return put.call(this, value, key);
      };
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        counts.lsWrites += 1;
        counts.lsBytes += String(value).length + String(key).length;
        return setItem.call(this, key, value);
      };
      const fetchImpl = globalThis.fetch;
      globalThis.fetch = (input, init) => {
        const url = new URL(typeof input === 'string' ? input : input.url, location.href);
        if (!url.pathname.startsWith('/api')) counts.requests.push(`${init?.method ?? 'GET'} ${url.pathname.replace(/bench-\d+/, '{id}')}`);
        return fetchImpl(input, init);
      };
      let last = performance.now();
      const frame = () => {
        const now = performance.now();
        counts.longest = Math.max(counts.longest, now - last);
        last = now;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    },
    [session.accessToken, session.refreshToken],
  );
  // No map: the bench measures the save path, not WebGL under a headless GPU-less Chromium.
  await context.addInitScript(() => {
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : original.call(this, kind, ...rest);
    };
  });
  const page = await context.newPage();
  await page.goto(`${server.url}/`);
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 60_000 });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.locator('.base-row').first().waitFor({ timeout: 60_000 });
  await page.waitForTimeout(3000); // the list settles after the platform's copy arrives
  await page.getByPlaceholder('Buscar por nome ou município…').fill('Lote 1 · Setor 1');
  await page.locator('.base-row', { hasText: 'Lote 1 · Setor 1' }).first().dblclick();
  const field = page.getByPlaceholder('ex.: Lote A · Setor 7');
  await field.waitFor().catch(async (error) => {
    await page.screenshot({ path: '/tmp/savepath-bench.png' });
    throw error;
  });
  await page.waitForTimeout(12_000); // start-up writes and the first polls settle

  const rounds = 3;
  const results = [];
  for (let round = 0; round < rounds; round += 1) {
    await page.evaluate(() => Object.assign(globalThis.__bench, { idbBytes: 0, idbPuts: 0, lsBytes: 0, lsWrites: 0, requests: [], longest: 0 }));
    await field.fill(`Lote editado ${round}`);
    // Autosave 1 s, push 2.5 s later, then one live-sync poll (8 s).
    await page.waitForTimeout(12_000);
    results.push(await page.evaluate(() => structuredClone(globalThis.__bench)));
  }
  const avg = (key) => results.reduce((sum, r) => sum + r[key], 0) / results.length;
  const requests = results.at(-1).requests.filter((r) => !r.endsWith('/sync/state'));
  console.log(`base of ${COUNT} properties, one edit (a pause in typing), average of ${rounds}:`);
  console.log(`  IndexedDB: ${avg('idbPuts').toFixed(1)} writes, ${(avg('idbBytes') / 1024).toFixed(1)} kB`);
  console.log(`  local storage: ${avg('lsWrites').toFixed(1)} writes, ${(avg('lsBytes') / 1024).toFixed(1)} kB`);
  console.log(`  requests besides /sync/state: ${requests.join(', ') || 'none'}`);
  console.log(`  longest main-thread block: ${avg('longest').toFixed(0)} ms`);
} finally {
  await browser.close();
  await server.stop();
}
