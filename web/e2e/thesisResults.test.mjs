// The results pane of a rich thesis against a real orv-server: every chart drawn without a
// console error, the TIR equity of each visible scenario equal to the engine module's own
// answer, and a hidden scenario's column gone. Screenshots in both themes.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { openRichThesis, RICH_SCENARIO_IDS, richThesis, seedRichThesis } from './support/richThesis.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const EMAIL = 'resultados@orv.test';
const PASSWORD = 'Resultados-senha-1';
// No calculation service news feeds behind /api in these runs.
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (404|412|502|503)/];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));
const CHARTS = ['desembolso', 'saldo', 'curvaJ', 'dscr', 'ltv'];
// The lead's screenshots for review, besides the usual test-results copies.
const SHOTS = process.env.ORV_SHOTS_DIR ?? '/work/shots';

let browser;
let server;
let engine;

before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
  browser = await launchBrowser();
  globalThis.window ??= globalThis;
  const { default: createOrvEngine } = await import('../src/generated/orv_engine.mjs');
  engine = await createOrvEngine();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const pct = (v) => `${new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(v)}%`;

/** The engine module's TIR equity for each scenario, with the macro the page itself uses. */
async function expectedTirs(page, record) {
  const macro = await page.evaluate(() => fetch('/api/macro/current').then((r) => (r.ok ? r.json() : null), () => null));
  const thesis = richThesis();
  return [thesis.data, ...thesis.cenarios.map((c) => c.data)].map((data) => {
    const answer = JSON.parse(engine.call('scenario', JSON.stringify({ data, property: record, macro, include: { statements: [] } })));
    assert.equal(answer.error, undefined, answer.error);
    assert.notEqual(answer.equityReturns.tirEquity, null, 'the rich thesis has a TIR equity');
    return answer.equityReturns.tirEquity;
  });
}

const tirCell = (page, id) => page.locator(`.comparison-table [data-row="tirEquity"] [data-scenario="${id}"] .cell-value`);

test('the results pane draws its charts, shows the engine\'s TIR equity per scenario and drops a hidden column', async () => {
  const context = await browser.newContext({ viewport: { width: 1600, height: 3300 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: EMAIL, temporary: await bootstrapPassword(server), password: PASSWORD });
  const entry = await seedRichThesis(page);
  await openRichThesis(page);

  const pane = page.locator('.results-pane');
  await pane.getByRole('heading', { name: 'Resumo da tese · 3 cenários · Δ vs CB' }).waitFor();
  for (const chart of CHARTS) await pane.locator(`[data-chart="${chart}"] svg.recharts-surface`).first().waitFor({ timeout: 20_000 });

  const expected = await expectedTirs(page, entry.scenario);
  for (const [i, id] of RICH_SCENARIO_IDS.entries()) {
    await page.waitForFunction(
      ({ id, text }) => document.querySelector(`.comparison-table [data-row="tirEquity"] [data-scenario="${id}"] .cell-value`)?.textContent === text,
      { id, text: pct(expected[i]) },
      { timeout: 15_000 },
    );
  }
  // The participants' section: two cash holders and the land owner who swapped into the equity.
  for (const name of ['TIR · Orv Capital', 'TIR · Family Office Sul', 'TIR · Trevisan Participações', 'Promote ao sponsor'])
    await pane.getByRole('rowheader', { name, exact: true }).waitFor();

  mkdirSync(SHOTS, { recursive: true });
  for (const theme of ['light', 'dark']) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    await page.waitForTimeout(300);
    const shot = await page.locator('.thesis-results').screenshot({ path: join(resultsDir, `pane-${theme}.png`) });
    writeFileSync(join(SHOTS, `pane-${theme}.png`), shot);
  }

  // Hiding C1 removes its column everywhere in the table; CB and C2 keep their figures.
  const c1 = RICH_SCENARIO_IDS[1];
  await pane.getByRole('group', { name: 'Cenários visíveis' }).getByRole('switch', { name: 'C1' }).click();
  await pane.getByRole('heading', { name: 'Resumo da tese · 2 cenários · Δ vs CB' }).waitFor();
  assert.equal(await pane.locator(`.comparison-table [data-scenario="${c1}"]`).count(), 0);
  assert.deepEqual(await pane.locator('.comparison-table thead th').allTextContents(), ['', 'CB', 'C2']);
  assert.equal(await tirCell(page, RICH_SCENARIO_IDS[2]).textContent(), pct(expected[2]));
  for (const chart of CHARTS) assert.ok((await pane.locator(`[data-chart="${chart}"] svg.recharts-surface`).count()) > 0, chart);

  // CB alone: its toggle cannot be switched off, and the charts split it by source and holder.
  await pane.getByRole('group', { name: 'Cenários visíveis' }).getByRole('switch', { name: 'C2' }).click();
  await pane.getByRole('heading', { name: 'Resumo da tese', exact: true }).waitFor();
  const cb = pane.getByRole('group', { name: 'Cenários visíveis' }).getByRole('switch', { name: 'CB' });
  assert.equal(await cb.isDisabled(), true);
  assert.equal(await cb.getAttribute('title'), 'ao menos um cenário deve ficar visível');
  await pane.locator('[data-chart="desembolso"]').getByText('Permuta (espécie)').waitFor();
  await pane.locator('[data-chart="curvaJ"]').getByText('Trevisan Participações').waitFor();
  await page.locator('.thesis-results').screenshot({ path: join(resultsDir, 'pane-single-dark.png') });

  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
