// The Internal environment's ranking in Chromium: 50 saved properties × 2 theses × 4 scenarios
// (CB and three more), every scenario a full engine run. Times from the click on "Internal"
// (engine worker not yet started) to the list painted with every property, and from the page
// load to the same point.
// usage: node bench/internalRanking.bench.mjs [properties]   (from web/, after `npx vite build`)
import { loadavg } from 'node:os';
import { launchBrowser } from '../e2e/support/browser.mjs';
import { richBaseData, richThesis } from '../e2e/support/richThesis.mjs';
import { startServer } from '../e2e/support/server.mjs';
import { adminSession, signedInContext } from './support/api.mjs';

const COUNT = Number(process.argv[2] ?? 50);
const EMAIL = 'bench-internal@orv.test';
const PASSWORD = 'Bench-internal-senha-1';

function thesis(i, k) {
  const scenario = (rent, cap) => {
    const data = richBaseData();
    for (const g of data.obras.galpoes) g.aluguel_m2_mes = rent;
    data.equity.exit_cap_rate = cap;
    return data;
  };
  const base = 24 + ((i * 7 + k * 3) % 12);
  return {
    ...richThesis(),
    id: `tese-${i}-${k}`,
    name: `Tese ${k + 1}`,
    data: scenario(base, 8.5),
    cenarios: [1, 2, 3].map((c) => ({ id: `c-${i}-${k}-${c}`, nome: `C${c}`, data: scenario(base + c, 8 + c * 0.25) })),
  };
}

const server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
const browser = await launchBrowser();
try {
  const { call, session } = await adminSession(server, EMAIL, PASSWORD);
  const stamp = new Date(Date.UTC(2025, 0, 1)).toISOString();
  for (let i = 0; i < COUNT; i += 1) {
    const id = `internal-${i}`;
    const name = `Imóvel ${i}`;
    const scenario = { id, name, detalhamento: { terrain_name: name, area_manual_m2: 50_000 + i * 1000, teses: [thesis(i, 0), thesis(i, 1)] } };
    await call(`/theses/${id}`, { method: 'PUT', body: JSON.stringify({ id, name, scenario, createdAt: stamp, updatedAt: stamp }) }, session.accessToken);
  }
  console.log(`seeded ${COUNT} properties × 2 theses × 4 scenarios (${COUNT * 8} engine runs per ranking)`);

  const runs = [];
  for (let round = 0; round < 3; round += 1) {
    const context = await signedInContext(browser, session);
    const page = await context.newPage();
    const t0 = performance.now();
    await page.goto(`${server.url}/`);
    await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 60_000 });
    // The saved list hydrates first, so the click measures the engine and the list, not the base.
    await page.waitForFunction(() => document.querySelector('.mode-toggle') !== null);
    await page.waitForTimeout(500);
    const painted = await page.evaluate(async (count) => {
      const start = performance.now();
      const button = [...document.querySelectorAll('button')].find((b) => b.title === 'Internal · portfólio consolidado (só leitura)');
      button.click();
      await new Promise((resolve) => {
        const check = () => (document.querySelectorAll('.int-row').length >= count ? resolve() : requestAnimationFrame(check));
        check();
      });
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      return performance.now() - start;
    }, COUNT);
    const fromLoad = performance.now() - t0;
    runs.push(painted);
    console.log(`round ${round + 1}: click on Internal → list of ${COUNT} painted: ${painted.toFixed(0)} ms; page load → list painted: ${fromLoad.toFixed(0)} ms`);
    await context.close();
  }
  runs.sort((a, b) => a - b);
  console.log(`median click → painted list: ${runs[1].toFixed(0)} ms (goal ≤ 1500 ms); load average ${loadavg().map((x) => x.toFixed(2)).join(' ')}`);
} finally {
  await browser.close();
  await server.stop();
}
