// Memory kept by closed property tabs, in Chromium: 10 cycles of opening 9 property tabs from
// the base list (each open leaves the list and its map, each return brings them back) and
// closing them again. After every step the page is garbage-collected and the JS heap, the
// renderer's RSS, the GPU process's RSS (software WebGL lives there) and the number of WebGL
// contexts the page has created are printed.
// usage: node bench/tabMemory.bench.mjs [cycles] [web dist folder]   (from web/, after a build)
//   BENCH_NO_MAP=1 hides WebGL from the page (the map shows its message instead);
//   BENCH_SNAPSHOTS=folder writes a heap snapshot at every step.
import { readFileSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { startServer } from '../e2e/support/server.mjs';
import { adminSession, signedInContext } from './support/api.mjs';

const CYCLES = Number(process.argv[2] ?? 10);
const webDir = process.argv[3] ? resolve(process.argv[3]) : undefined;
const TABS = 9;
const COUNT = 20;
const EMAIL = 'bench@orv.test';
const PASSWORD = 'Bench-senha-1';

// Software WebGL, so the map is really created under --disable-gpu.
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--use-gl=angle',
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
  ],
});
const server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL], calc: false, ...(webDir ? { webDir } : {}) });

/** Chromium's processes by their type, with the RSS that /proc gives for each. */
async function chromiumProcesses() {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return processInfo.map(({ type, id }) => {
    let rss = 0;
    try {
      rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${id}/status`, 'utf8'))?.[1] ?? 0) * 1024;
    } catch {
      // Gone meanwhile.
    }
    return { type, pid: id, rss };
  });
}
const browserCdp = await browser.newBrowserCDPSession();

const mb = (bytes) => (bytes / 1024 / 1024).toFixed(1).padStart(7);

try {
  const { call, session } = await adminSession(server, EMAIL, PASSWORD);
  for (let i = 0; i < COUNT; i += 1) {
    const stamp = new Date(Date.UTC(2025, 0, 1) + i * 60_000).toISOString();
    const id = `bench-${i}`;
    const lon = -49 + (i % 10) / 5;
    const lat = -27 + Math.floor(i / 10) / 5;
    const ring = [[lon, lat], [lon + 0.01, lat], [lon + 0.01, lat + 0.01], [lon, lat + 0.01], [lon, lat]];
    const scenario = {
      id: `rec-${i}`,
      name: `Imóvel ${i}`,
      detalhamento: {
        terrain_name: `Lote ${i}`,
        region: 'SC',
        municipality: `Município ${i}`,
        tipologia: 'Galpão Logístico',
        area_m2: 10_000 + i * 100,
        centroid_lat: lat + 0.005,
        centroid_lon: lon + 0.005,
        source_kind: 'polygon',
        geojson: { type: 'FeatureCollection', features: [{ type: 'Feature', properties: {}, geometry: { type: 'Polygon', coordinates: [ring] } }] },
        built_areas: [{ id: `g-${i}`, name: 'Galpão 1', area_m2: 5000 }],
      },
    };
    await call(`/theses/${id}`, { method: 'PUT', body: JSON.stringify({ id, name: `Imóvel ${i}`, createdAt: stamp, updatedAt: stamp, scenario }) }, session.accessToken);
  }

  const context = await signedInContext(browser, session);
  // Counts the WebGL contexts the page asks for (the map's and any probe's).
  await context.addInitScript(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    globalThis.__glContexts = 0;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      const made = getContext.call(this, kind, ...rest);
      if (made && /webgl/.test(kind)) globalThis.__glContexts += 1;
      return made;
    };
  });
  if (process.env.BENCH_NO_MAP) {
    await context.addInitScript(() => {
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/.test(kind) ? null : original.call(this, kind, ...rest);
      };
    });
  }
  const page = await context.newPage();
  await page.goto(`${server.url}/`);
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 60_000 });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.waitForFunction((n) => document.querySelector('.base-counts')?.textContent?.startsWith(`${n} cadastrado(s)`), COUNT, {
    timeout: 60_000,
    polling: 100,
  });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const mapState = async () =>
    page.evaluate(() => (document.querySelector('.base-map canvas') ? 'criado' : document.querySelector('.map-message')?.textContent ?? 'ausente'));
  await page.waitForFunction(() => document.querySelector('.base-map canvas') || /WebGL/.test(document.querySelector('.map-message')?.textContent ?? ''), null, { timeout: 60_000, polling: 200 });
  console.log(`map: ${await mapState()}`);

  // BENCH_SNAPSHOTS=folder writes a heap snapshot at every measurement, for finding retainers.
  let snapshots = 0;
  const writeSnapshot = async (file) => {
    const chunks = [];
    const onChunk = ({ chunk }) => chunks.push(chunk);
    cdp.on('HeapProfiler.addHeapSnapshotChunk', onChunk);
    await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
    cdp.off('HeapProfiler.addHeapSnapshotChunk', onChunk);
    writeFileSync(file, chunks.join(''));
  };
  const measure = async () => {
    // Let timers and pending saves settle, then collect until the heap stops shrinking.
    await page.waitForTimeout(1500);
    for (let i = 0; i < 3; i += 1) await cdp.send('HeapProfiler.collectGarbage');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const heap = metrics.find((m) => m.name === 'JSHeapUsedSize')?.value ?? 0;
    const processes = await chromiumProcesses();
    const sum = (type) => processes.filter((p) => p.type === type).reduce((s, p) => s + p.rss, 0);
    if (process.env.BENCH_SNAPSHOTS) await writeSnapshot(`${process.env.BENCH_SNAPSHOTS}/${String(snapshots++).padStart(2, '0')}.heapsnapshot`);
    const contexts = await page.evaluate(() => globalThis.__glContexts);
    return { heap, renderer: sum('renderer'), gpu: sum('GPU'), workers: page.workers().length, contexts };
  };
  const print = (label, m) => console.log(`${label.padEnd(22)} heap ${mb(m.heap)} MB   renderer RSS ${mb(m.renderer)} MB   gpu RSS ${mb(m.gpu)} MB   workers ${m.workers}   WebGL contexts so far ${m.contexts}`);

  const general = page.locator('.tab-cell--fixed', { hasText: 'Imóveis' });
  const start = await measure();
  print('start (list + map)', start);
  let previous = start;
  for (let cycle = 1; cycle <= CYCLES; cycle += 1) {
    for (let i = 0; i < TABS; i += 1) {
      await general.click();
      const row = page.locator(`.base-row[data-row-id="bench-${i}"]`);
      await row.dblclick();
      await page.locator('.property-workspace').waitFor();
    }
    if (cycle === 1) print('9 tabs open', await measure());
    await general.click();
    await page.locator('.base-view').waitFor();
    while ((await page.locator('.ws-tab').count()) > 0) {
      // The close button shows on hover.
      await page.locator('.ws-tab').first().hover();
      await page.locator('.ws-tab .ws-tab-close').first().click();
    }
    const now = await measure();
    print(`cycle ${String(cycle).padStart(2)} closed`, now);
    console.log(`${''.padEnd(22)} Δ heap ${mb(now.heap - previous.heap)} MB   Δ renderer ${mb(now.renderer - previous.renderer)} MB   Δ gpu ${mb(now.gpu - previous.gpu)} MB`);
    previous = now;
  }
  const end = previous;
  console.log(`over ${CYCLES} cycles: heap ${mb(end.heap - start.heap)} MB, renderer RSS ${mb(end.renderer - start.renderer)} MB, gpu RSS ${mb(end.gpu - start.gpu)} MB`);
  console.log(`map at the end: ${await mapState()}`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
