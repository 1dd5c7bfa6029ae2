// The "Resultado" and "Diferenças" tabs against a real orv-server: a thesis seeded through the
// platform API, its figures checked against the engine module run here in node.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const EMAIL = 'abas@orv.test';
const PASSWORD = 'Abas-senha-1';
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (404|412|502|503)/];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));

const PROPERTY_ID = 'lote-abas';
const PROPERTY_NAME = 'Lote das Abas';
const THESIS_ID = '7d0c2a1e-5f4b-4c3a-9e2d-0000000000ab';

function baseData() {
  return {
    terreno: { valor: 18000000, itbi_pct: 3 },
    obras: {
      prazo_meses: 14,
      galpoes: [
        {
          id: 'g-1',
          nome: 'Galpão Norte',
          abl_m2: 28000,
          custo_total: 61600000,
          inicio_mes: 1,
          prazo_meses: 14,
          aluguel_m2_mes: 29.5,
          pagamento_inicio_mes: 17,
          prazo_contrato_meses: 180,
        },
      ],
    },
    cri: {
      volume_bruto: 40000000,
      fee_estruturacao_pct: 2,
      indexacao: { indexer: 'ipca', mode: 'manual', manual_rate: 4.5, spread: 7.5 },
      carencia_meses: 18,
      duration_meses: 160,
    },
    equity: { exit_cap_rate: 8.25, take_out_mes: 36 },
  };
}

function propertyEntry() {
  const c1 = baseData();
  c1.cri.volume_bruto = 36000000;
  c1.cri.liberacao_modo = 'conforme_custo';
  c1.equity.exit_cap_rate = 9;
  Object.assign(c1.terreno, { permuta_pct: 20, permuta_equity: true, permuta_empresa_nome: 'Família Souza' });
  const thesis = {
    id: THESIS_ID,
    name: 'Tese das abas',
    tipo: 'desenvolvimento',
    created_at: '2026-01-10T12:00:00.000Z',
    data: baseData(),
    cenarios: [{ id: '7d0c2a1e-0000-4000-8000-0000000000c1', nome: 'C1', data: c1 }],
  };
  const stamp = '2026-01-10T12:00:00.000Z';
  const scenario = {
    id: PROPERTY_ID,
    name: PROPERTY_NAME,
    detalhamento: { terrain_name: PROPERTY_NAME, nome: PROPERTY_NAME, area_manual_m2: 60000, teses: [thesis] },
  };
  return { id: PROPERTY_ID, name: PROPERTY_NAME, scenario, createdAt: stamp, updatedAt: stamp };
}

let browser;
let server;
let temporary;

before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
  temporary = await bootstrapPassword(server);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

/** The engine module of the page, run here: the figures the tabs must show. */
async function engineFigures(entry, macro) {
  globalThis.window ??= globalThis;
  const { default: createOrvEngine } = await import('../src/generated/orv_engine.mjs');
  const engine = await createOrvEngine();
  const tese = entry.scenario.detalhamento.teses[0];
  const answer = JSON.parse(engine.call('thesis', JSON.stringify({ tese, property: entry.scenario, macro, include: { statements: [] } })));
  return answer.scenarios.map((s) => s.result);
}

const pt2 = (v) => new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(v);

async function openThesis(page, entry) {
  const status = await page.evaluate(async (record) => {
    const token = localStorage.getItem('orv.central.access.v1');
    const res = await fetch(`/theses/${encodeURIComponent(record.id)}`, {
      method: 'PUT',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(record),
    });
    return res.status;
  }, entry);
  assert.ok(status >= 200 && status < 300, `PUT /theses: ${status}`);
  await page.reload();
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  if ((await page.locator('.mode-line[data-mode="teses"]').count()) === 0) await page.getByTitle('Mostrar linha Teses').click();
  await page.getByTitle('Voltar para a lista de teses').click();
  const row = page.locator('.teses-row[data-row-key]', { hasText: PROPERTY_NAME }).first();
  await row.waitFor({ timeout: 15_000 });
  await row.dblclick();
  await page.locator(`.thesis-frame[data-tese-id="${THESIS_ID}"]`).waitFor();
}

/** The tab in both themes, for a look at contrast and layout. */
async function shoot(page, name) {
  for (const theme of ['light', 'dark']) {
    if ((await page.locator('html').getAttribute('data-theme')) !== theme) await page.locator('.theme-switch').click();
    await page.locator(`html[data-theme="${theme}"]`).waitFor();
    await page.screenshot({ path: join(resultsDir, `${name}-${theme}.png`), fullPage: true });
  }
}

test('Diferenças lists only the changed fields; Resultado shows the engine figures of each scenario', async () => {
  const context = await browser.newContext({ viewport: { width: 1440, height: 1000 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: EMAIL, temporary, password: PASSWORD });
  const entry = propertyEntry();
  await openThesis(page, entry);
  const macro = await page.evaluate(() => fetch('/api/macro/current').then((r) => (r.ok ? r.json() : null), () => null));
  const [cb, c1] = await engineFigures(entry, macro);
  assert.notEqual(cb.equityReturns.tirEquity, null, 'the engine has a TIR equity for CB');

  // Diferenças: the inputs changed in C1, then only result figures.
  await page.getByRole('tab', { name: 'Diferenças', exact: true }).click();
  const table = page.locator('.diff-table');
  await table.waitFor({ timeout: 30_000 });
  const rows = await table.locator('tr[data-row]').evaluateAll((trs) =>
    trs.map((tr) => ({
      group: tr.parentElement.querySelector('.diff-group th').textContent,
      label: tr.dataset.row,
      cells: [...tr.querySelectorAll('td')].slice(1).map((td) => td.firstChild.textContent),
    })),
  );
  const inputs = rows.filter((r) => r.group !== 'Resultado').map((r) => `${r.group} | ${r.label} | ${r.cells.join(' | ')}`);
  assert.deepEqual(inputs, [
    'Terreno | Permuta | — | 20,00%',
    'Terreno | Permuta · remuneração | — | Equity direta · TIR',
    'CRI | Volume | R$ 40.00M | R$ 36.00M',
    'CRI | Liberação | Total no início | Conforme o desembolso',
    'Equity | Exit cap | 8,25% | 9,00%',
  ]);
  const results = rows.filter((r) => r.group === 'Resultado');
  assert.ok(results.some((r) => r.label === 'TIR equity (a.a.)'), 'the TIR equity differs');
  assert.equal(await page.locator('.res-count').textContent(), `${rows.length} campo(s) diferem`);
  const exitCap = table.locator('tr[data-row="Exit cap"] td').nth(2);
  assert.match(await exitCap.getAttribute('class'), /is-diff/);
  assert.equal(await exitCap.locator('.scn-delta').textContent(), '▲ +9,09%');
  await shoot(page, 'diferencas');

  // Resultado: CB's cards, then C1's through the chips.
  await page.getByRole('tab', { name: 'Resultado', exact: true }).click();
  await page.getByRole('heading', { name: 'Resultado · CB' }).waitFor();
  const card = (key) => page.locator(`.res-cards [data-figure="${key}"]`).textContent();
  assert.equal(await card('tirEquity'), `${pt2(cb.equityReturns.tirEquity)}%`);
  assert.equal(await card('moicEquity'), `${pt2(cb.equityReturns.moicEquity)}x`);
  assert.equal(await card('exitCap'), '8,25%');
  assert.equal(await card('capexTotal'), `R$ ${(cb.cc.capexTotal / 1e6).toFixed(2)}M`);
  assert.deepEqual(await page.locator('.res-holders tbody td:first-child').allTextContents(), ['Investidor']);
  assert.deepEqual(await page.locator('.res-legend li span:first-of-type').allTextContents(), ['CRI líquido', 'Equity (cash)']);

  await page.locator('.res-chips').getByRole('button', { name: 'C1' }).click();
  await page.getByRole('heading', { name: 'Resultado · C1' }).waitFor();
  assert.equal(await card('tirEquity'), `${pt2(c1.equityReturns.tirEquity)}%`);
  assert.equal(await card('exitCap'), '9,00%');
  // The land owner joined the equity with the swapped land.
  assert.deepEqual(await page.locator('.res-holders tbody td:first-child').allTextContents(), ['Investidor', 'Família SouzaPermuta']);
  assert.deepEqual(await page.locator('.res-legend li span:first-of-type').allTextContents(), ['CRI líquido', 'Equity (cash)', 'Permuta']);
  await shoot(page, 'resultado');

  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
