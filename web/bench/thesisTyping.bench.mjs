// Typing in the thesis editor in Chromium, with the 4-scenario benchmark thesis open (the BTS
// fixture plus three exit-cap variations): the time from a keystroke in "Custo total · CB" to
// the refreshed "TIR equity" on screen, and the time from each key to the next painted frame.
// usage: node bench/thesisTyping.bench.mjs [rounds]   (from web/, after `npx vite build`)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser } from '../e2e/support/browser.mjs';
import { startServer } from '../e2e/support/server.mjs';
import { adminSession, signedInContext } from './support/api.mjs';

const ROUNDS = Number(process.argv[2] ?? 20);
const EMAIL = 'bench@orv.test';
const PASSWORD = 'Bench-senha-1';
const fixture = JSON.parse(readFileSync(join(import.meta.dirname, '../../engine/tests/fixtures/bts_cri.json'), 'utf8'));
const base = fixture.tese.data;
const tese = {
  ...fixture.tese,
  created_at: '2026-01-01T00:00:00Z',
  cenarios: [1, 2, 3].map((i) => ({
    id: `c${i}`,
    nome: `C${i}`,
    data: { ...base, equity: { ...base.equity, exit_cap_rate: 8 + 0.25 * i } },
  })),
};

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
  await page.getByRole('tab', { name: 'Obras' }).click();
  const field = page.getByLabel('Custo total · CB', { exact: true });
  await field.waitFor();
  await page.waitForFunction(() => /\d/.test(document.querySelector('[data-figure="tirEquity"]')?.textContent ?? ''), null, { timeout: 30_000 });
  console.log(`thesis open: 4 scenarios, TIR equity CB ${await page.locator('[data-figure="tirEquity"]').textContent()}`);

  // One keystroke = the whole value replaced and typed as one text insertion (as a paste
  // would); the clock stops on the frame after the figure changed.
  const latencies = await page.evaluate(async (rounds) => {
    const input = document.querySelector('input[aria-label="Custo total · CB"]');
    const figure = () => document.querySelector('[data-figure="tirEquity"]');
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const times = [];
    for (let i = 0; i < rounds; i += 1) {
      input.focus();
      input.select();
      const before = figure().textContent;
      const changed = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (figure().textContent !== before) {
            observer.disconnect();
            resolve();
          }
        });
        observer.observe(document.querySelector('.thesis-results'), { subtree: true, characterData: true, childList: true });
      });
      const start = performance.now();
      document.execCommand('insertText', false, String(55_000_000 + (i % 2) * 6_000_000 + i * 10_000));
      await changed;
      await new Promise((r) => requestAnimationFrame(r));
      times.push(performance.now() - start);
      await frame();
    }
    return times;
  }, ROUNDS);

  // Key by key: "61600000" typed into an empty field, each key to the next painted frame.
  const frames = await page.evaluate(async (rounds) => {
    const input = document.querySelector('input[aria-label="Custo total · CB"]');
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const times = [];
    for (let i = 0; i < Math.max(1, Math.floor(rounds / 4)); i += 1) {
      input.focus();
      input.select();
      document.execCommand('delete');
      await frame();
      for (const key of '61600000') {
        const start = performance.now();
        document.execCommand('insertText', false, key);
        await frame();
        times.push(performance.now() - start);
      }
    }
    return times;
  }, ROUNDS);

  const report = (label, times) => {
    const sorted = [...times].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
    console.log(
      `${label.padEnd(40)} median ${at(0.5).toFixed(1)} ms  p90 ${at(0.9).toFixed(1)} ms  max ${sorted.at(-1).toFixed(1)} ms  (${times.length} runs)`,
    );
  };
  report('keystroke → TIR equity refreshed', latencies);
  report('key → next painted frame', frames);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
