// The statement of the analysis window in Chromium: the CRI view over a 240-month debt life
// (BTS fixture, grace 18 + amortisation 222 months), drawn in "Fluxo de Caixa". Measures the
// time from the "Tese CRI" click to the painted table — first with the engine's answer to
// compute, then with it memoised (toggling the views back and forth) — and the frames of a
// horizontal scroll across the months.
// usage: node bench/statementRender.bench.mjs [rounds]   (from web/, after `npx vite build`)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser } from '../e2e/support/browser.mjs';
import { startServer } from '../e2e/support/server.mjs';
import { adminSession, signedInContext } from './support/api.mjs';

const ROUNDS = Number(process.argv[2] ?? 20);
const EMAIL = 'bench@orv.test';
const PASSWORD = 'Bench-senha-1';
const fixture = JSON.parse(readFileSync(join(import.meta.dirname, '../../engine/tests/fixtures/bts_cri.json'), 'utf8'));
const data = { ...fixture.tese.data, cri: { ...fixture.tese.data.cri, duration_meses: 222 } };
const tese = { ...fixture.tese, data, cenarios: [], created_at: '2026-01-01T00:00:00Z' };

const server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
const browser = await launchBrowser();
try {
  const { call, session } = await adminSession(server, EMAIL, PASSWORD);
  const stamp = new Date().toISOString();
  const scenario = { id: 'rec-bench', name: 'Lote Benchmark', detalhamento: { ...fixture.property.detalhamento, terrain_name: 'Lote Benchmark', teses: [tese] } };
  await call('/theses/bench-1', { method: 'PUT', body: JSON.stringify({ id: 'bench-1', name: 'Lote Benchmark', createdAt: stamp, updatedAt: stamp, scenario }) }, session.accessToken);

  const context = await signedInContext(browser, session);
  const page = await context.newPage();
  await page.goto(`${server.url}/`);
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 60_000 });
  if ((await page.locator('.mode-line[data-mode="teses"]').count()) === 0) await page.getByTitle('Mostrar linha Teses').click();
  await page.getByTitle('Voltar para a lista de teses').click();
  await page.locator('.teses-row[data-row-key]').first().dblclick();
  await page.waitForFunction(() => /\d/.test(document.querySelector('[data-figure="tirEquity"]')?.textContent ?? ''), null, { timeout: 30_000 });
  await page.getByRole('button', { name: 'Abrir análise · Fluxo de Caixa' }).click();
  await page.locator('[data-line="acum"]').waitFor({ timeout: 30_000 });

  // Click a view button; the clock stops on the frame after its last line is on screen.
  const toggle = (label, line) =>
    page.evaluate(
      async ([label, line]) => {
        const button = [...document.querySelectorAll('.fluxo-top button')].find((b) => b.textContent === label);
        const drawn = () => document.querySelector(`[data-line="${line}"] [role="cell"]`);
        const start = performance.now();
        button.click();
        await new Promise((resolve) => {
          const check = () => (drawn() ? resolve() : requestAnimationFrame(check));
          check();
        });
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        return performance.now() - start;
      },
      [label, line],
    );

  const first = await toggle('Tese CRI', 'dscr');
  const months = await page.locator('.stmt-head [role="columnheader"]').evaluateAll((h) => h.length);
  const horizon = await page.evaluate(() => document.querySelector('.fluxo-figures')?.textContent ?? '');
  console.log(`CRI view: ${horizon.replace(/\s+/g, ' ')}; header cells drawn ${months}`);

  const memoised = [];
  for (let i = 0; i < ROUNDS; i += 1) {
    await toggle('Tese Equity', 'acum');
    memoised.push(await toggle('Tese CRI', 'dscr'));
  }

  const scroll = await page.evaluate(async (rounds) => {
    const el = document.querySelector('.stmt-scroll');
    const times = [];
    for (let i = 0; i < rounds * 2; i += 1) {
      const start = performance.now();
      el.scrollLeft = (i % 2 === 0 ? el.scrollLeft + 900 : el.scrollLeft - 300) % el.scrollWidth;
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      times.push(performance.now() - start);
    }
    return times;
  }, ROUNDS);
  const cells = await page.locator('.stmt-scroll [role="cell"]').count();

  const report = (label, times) => {
    const sorted = [...times].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
    console.log(
      `${label.padEnd(48)} median ${at(0.5).toFixed(1)} ms  p90 ${at(0.9).toFixed(1)} ms  max ${sorted.at(-1).toFixed(1)} ms  (${times.length} runs)`,
    );
  };
  console.log(`"Tese CRI" first time (engine call + parse + draw)  ${first.toFixed(1)} ms`);
  report('"Tese CRI" again (memoised answer, draw only)', memoised);
  report('horizontal scroll → next painted frame', scroll);
  console.log(`cells in the page after scrolling: ${cells}`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
