// Portfolios against a real orv-server: two theses seeded through the API, combined with a
// start month, read under both structures against the engine's own answer, then removed.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, watchedPage } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const EMAIL = 'portfolio@orv.test';
const PASSWORD = 'Portfolio-senha-1';
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (404|412|502|503)/];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));
const SHOTS = process.env.ORV_SHOTS_DIR ?? '/work/shots';
const fixture = (name) => JSON.parse(readFileSync(resolve(import.meta.dirname, `../../engine/tests/fixtures/${name}`), 'utf8'));

// The figures of this mode, as the page prints them.
const pct = (v) => (v === null ? '—' : `${v.toFixed(2)}%`);
const mult = (v) => (v === null ? '—' : `${v.toFixed(2)}x`);

let browser;
let server;
let temporary;
let engine;

before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
  temporary = await bootstrapPassword(server);
  browser = await launchBrowser();
  const { default: createOrvEngine } = await import('../src/generated/orv_engine.mjs');
  engine = await createOrvEngine();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

/** Two saved properties, each with one thesis of the engine's fixtures. */
async function seedProperties(page) {
  const a = fixture('bts_cri.json');
  const b = fixture('condominio_permuta.json');
  const now = new Date().toISOString();
  const records = [
    { id: 'e2e-lote-a', name: 'Lote Alfa', scenario: { ...a.property, detalhamento: { ...a.property.detalhamento, terrain_name: 'Lote Alfa', teses: [a.tese] } } },
    { id: 'e2e-lote-b', name: 'Lote Beta', scenario: { detalhamento: { terrain_name: 'Lote Beta', teses: [b.tese] } } },
  ].map((r) => ({ ...r, createdAt: now, updatedAt: now }));
  await page.evaluate(async (list) => {
    const token = localStorage.getItem('orv.central.access.v1');
    for (const record of list) {
      const res = await fetch(`/theses/${record.id}`, {
        method: 'PUT',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify(record),
      });
      if (!res.ok) throw new Error(`PUT ${record.id}: ${res.status}`);
    }
  }, records);
}

/** The engine's answer for the portfolio the platform now holds, with the page's inputs. */
async function expectedAnswer(page, name) {
  const { portfolios, properties, macro } = await page.evaluate(async () => {
    const headers = { Authorization: `Bearer ${localStorage.getItem('orv.central.access.v1')}` };
    const kv = await (await fetch('/kv/multiteses', { headers })).json();
    const properties = await (await fetch('/theses', { headers })).json();
    const macro = await fetch('/api/macro/current').then((r) => (r.ok ? r.json() : null), () => null);
    return { portfolios: kv.value ?? [], properties, macro };
  });
  const portfolio = portfolios.find((p) => p.nome === name);
  assert.ok(portfolio, `o portfólio ${name} chegou ao servidor`);
  const used = properties.filter((e) => portfolio.itens.some((i) => i.savedId === e.id)).map(({ id, name: n, scenario }) => ({ id, name: n, scenario }));
  const answer = JSON.parse(engine.call('portfolio', JSON.stringify({ portfolio, properties: used, macro })));
  assert.equal(answer.error, undefined);
  return { portfolio, answer };
}

/** Waits until the platform's copy satisfies `check`, then gives the engine's answer for it. */
async function settled(page, name, check) {
  const deadline = Date.now() + 20_000;
  for (;;) {
    const found = await expectedAnswer(page, name).catch(() => null);
    if (found && check(found.portfolio)) return found.answer;
    if (Date.now() > deadline) throw new Error('o servidor não recebeu o portfólio a tempo');
    await new Promise((r) => setTimeout(r, 300));
  }
}

const figure = (page, key) => page.locator(`[data-figure="${key}"]`).first();

async function waitFigure(page, key, text) {
  await page.waitForFunction(([k, t]) => document.querySelector(`[data-figure="${k}"]`)?.textContent === t, [key, text], { timeout: 20_000 });
}

async function typeField(page, label, text) {
  const field = page.getByLabel(label, { exact: true });
  await field.click();
  await field.fill(text);
  await field.press('Tab');
}

/** A screenshot named after the theme the page shows. */
async function shoot(page, name) {
  const theme = await page.evaluate(() => document.documentElement.getAttribute('data-theme') ?? 'light');
  await page.screenshot({ path: join(SHOTS, `portfolio-${name}-${theme}.png`) });
}

test('a portfolio of two theses with a start month, its single CRI under both exits, removed after confirming', async () => {
  const context = await browser.newContext({ viewport: { width: 1500, height: 940 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: EMAIL, temporary, password: PASSWORD });
  await seedProperties(page);
  await page.reload();
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });

  if ((await page.locator('.mode-line[data-mode="multi"]').count()) === 0) await page.getByTitle('Mostrar linha Multi-teses').click();
  await page.locator('.mode-line[data-mode="multi"]').click();
  const mode = page.locator('.mode-content[data-mode-content="multi"]');
  await mode.getByText('Nenhum portfólio ainda. Crie um em "Novo".').waitFor();

  await mode.getByRole('button', { name: 'Novo', exact: true }).click();
  await mode.getByLabel('Nome do portfólio').fill('Sul e Sudeste');
  const alfa = mode.locator('.pf-cand[data-thesis^="Lote Alfa"]');
  const beta = mode.locator('.pf-cand[data-thesis^="Lote Beta"]');
  await alfa.getByRole('button', { name: 'CB', exact: true }).click();
  await beta.getByRole('button', { name: 'CB', exact: true }).click();
  // A second click on another scenario switches; the fixture's BTS has one ("C1").
  await alfa.locator('.pf-badge').nth(1).click();
  await alfa.getByRole('button', { name: 'CB', exact: true }).click();
  await beta.getByLabel(/^início mês/).fill('6');

  let answer = await settled(page, 'Sul e Sudeste', (p) => p.itens.length === 2 && p.itens.some((i) => i.offset === 6) && p.itens.every((i) => i.cenarioId === '__cb__'));
  assert.ok(answer.combined.tirBlended !== null, 'o motor tem uma TIR blended');
  await waitFigure(page, 'tirBlended', pct(answer.combined.tirBlended));
  assert.equal(await figure(page, 'moicBlended').textContent(), mult(answer.combined.moicBlended));
  assert.equal(await figure(page, 'dscrMin').textContent(), mult(answer.combined.dscrMin));
  assert.match(await mode.locator('table[data-table="por-tese"]').textContent(), /mês 6/);
  await shoot(page, 'mode');

  // The analysis window reads the same answer.
  await mode.getByRole('button', { name: 'Equity', exact: true }).click();
  const analysis = page.getByRole('dialog', { name: 'Análise · Sul e Sudeste' });
  await analysis.getByText('Fontes & Usos (somados)').waitFor();
  await analysis.getByRole('button', { name: 'CRI', exact: true }).click();
  await analysis.getByText('CRI por deal').waitFor();
  await shoot(page, 'analysis');
  // "Por deal": each deal read on its own, with its start month on the chip.
  await analysis.getByRole('button', { name: 'Por deal' }).click();
  const deals = analysis.getByRole('group', { name: 'Deal' }).getByRole('button');
  assert.equal(await deals.count(), 2);
  assert.match(await deals.nth(1).textContent(), / · m6$/);
  await deals.nth(1).click();
  await analysis.locator('[data-mode="cri"] .heatmap td.is-base, [data-mode="cri"] td.is-base').first().waitFor({ timeout: 30_000 });
  await analysis.getByRole('button', { name: 'Equity', exact: true }).click();
  await analysis.locator('[data-mode="equity"] [data-grid="obraCapTirEquity"] td.is-base').waitFor({ timeout: 30_000 });
  await page.keyboard.press('Escape');
  await analysis.waitFor({ state: 'detached' });
  // A "Por tese" row opens that thesis's own numbers; "← Portfólio" comes back.
  await mode.locator('table[data-table="por-tese"] tbody tr').nth(1).click();
  const detail = mode.getByRole('region', { name: /^Tese / });
  await detail.locator('[data-mode="equity"] [data-grid="obraCapTirEquity"] td.is-base').waitFor({ timeout: 30_000 });
  await detail.getByText('Números da tese individual (cenário escolhido), no offset do portfólio.').waitFor();
  await shoot(page, 'deal');
  await detail.getByRole('button', { name: '← Portfólio' }).click();
  await mode.locator('table[data-table="por-tese"]').waitFor();

  // One CRI over both theses, aligned exit first.
  await mode.getByRole('button', { name: 'CRI único', exact: true }).click();
  await typeField(page, 'Volume', '60000000');
  await typeField(page, 'Carência', '18');
  await typeField(page, 'Amortização', '160');
  await typeField(page, 'CRI único · DSRA meses', '6');
  await mode.getByRole('group', { name: 'CRI único · DSRA · de' }).getByRole('button', { name: 'Equity' }).click();
  answer = await settled(page, 'Sul e Sudeste', (p) => p.criModo === 'unico' && p.criUnico?.volume_bruto === 60000000 && p.criUnico?.dsra_juros_meses === 6 && p.criUnico?.dsra_juros_origem === 'equity' && p.criUnico?.duration_meses === 160);
  assert.ok(answer.singleCri?.aligned, 'saída alinhada');
  await waitFigure(page, 'single-tir', pct(answer.singleCri.returns.tirEquity));
  assert.equal(await figure(page, 'single-exit').textContent(), `mês ${answer.singleCri.aligned.exitMes}`);
  assert.equal(await figure(page, 'single-moic').textContent(), mult(answer.singleCri.returns.moicEquity));
  await mode.locator('.pf-single').scrollIntoViewIfNeeded();
  await shoot(page, 'cri-unico');

  // The statement window: the equity view shows the reserves handed back at the take-out.
  await mode.getByRole('button', { name: 'Fluxo de Caixa consolidado' }).click();
  const win = page.getByRole('dialog', { name: 'Fluxo de Caixa consolidado' });
  await win.getByText(/1 CRI ÚNICO pro projeto todo/).waitFor();
  // "Excel" saves the view on screen; in a browser that is a download.
  const [workbook] = await Promise.all([page.waitForEvent('download'), win.getByRole('button', { name: 'Excel' }).click()]);
  assert.match(workbook.suggestedFilename(), /^fluxo_consolidado_cri_.+_\d{4}-\d\d-\d\d_\d\d-\d\d\.xlsx$/);
  await win.getByRole('button', { name: 'Equity (até a saída)' }).click();
  await win.locator('th[data-col="reservasDevolvidas"]', { hasText: 'Reservas devolvidas na saída' }).waitFor();
  const rows = win.locator('table.pf-statement tbody tr');
  assert.equal(await rows.count(), answer.singleCri.statement.equity.rows.length);
  await shoot(page, 'statement');
  await page.keyboard.press('Escape');
  await win.waitFor({ state: 'detached' });

  // Umbrella exit: each thesis sold at its own take-out.
  await mode.getByRole('button', { name: 'por tese (guarda-chuva)' }).click();
  answer = await settled(page, 'Sul e Sudeste', (p) => p.exitModo === 'guarda_chuva');
  assert.ok(answer.singleCri?.umbrella, 'saída guarda-chuva');
  await waitFigure(page, 'single-exit', `por tese (até mês ${answer.singleCri.umbrella.exitMes})`);
  assert.equal(await figure(page, 'single-tir').textContent(), pct(answer.singleCri.returns.tirEquity));
  await mode.getByText('Liberações por tese — cada venda quita a fatia por CAPEX').waitFor();

  // The other theme, same screens.
  await page.locator('.theme-switch').click();
  await mode.locator('.pf-single').scrollIntoViewIfNeeded();
  await shoot(page, 'cri-unico');
  await mode.locator('.pf-view').evaluate((el) => el.closest('.pf-main')?.scrollTo(0, 0));
  await shoot(page, 'mode');
  await mode.getByRole('button', { name: 'Fluxo de Caixa consolidado' }).click();
  await page.getByRole('dialog', { name: 'Fluxo de Caixa consolidado' }).locator('table.pf-statement').waitFor();
  await shoot(page, 'statement');
  await page.keyboard.press('Escape');

  // Removing asks first: cancelling keeps it, confirming removes it for everyone.
  const row = mode.locator('.pf-list-row[data-portfolio="Sul e Sudeste"]');
  await row.getByTitle('remover portfólio').click();
  const confirm = page.getByRole('alertdialog', { name: 'Remover portfólio' });
  await confirm.getByRole('button', { name: 'Cancelar' }).click();
  assert.equal(await row.count(), 1);
  await row.getByTitle('remover portfólio').click();
  await confirm.getByRole('button', { name: 'Remover' }).click();
  await row.waitFor({ state: 'detached' });
  await mode.getByText('Selecione ou crie um portfólio à esquerda.').waitFor();
  const deadline = Date.now() + 15_000;
  for (;;) {
    const left = await page.evaluate(async () => {
      const headers = { Authorization: `Bearer ${localStorage.getItem('orv.central.access.v1')}` };
      return (await (await fetch('/kv/multiteses', { headers })).json()).value ?? [];
    });
    if (left.length === 0) break;
    if (Date.now() > deadline) throw new Error('a remoção não chegou ao servidor');
    await new Promise((r) => setTimeout(r, 300));
  }
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
