// Geometry of the crowded screens against a real orv-server: ten property tabs at 1440×900,
// and the base list at the minimum window size of 1100×700.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const ADMIN_EMAIL = 'layout@orv.test';
const NAMES = Array.from({ length: 10 }, (_, i) => `Condomínio Logístico Cajamar Fase ${i + 1} — Galpão Modular`);

let server;
let browser;

before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', ADMIN_EMAIL] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

/** Boxes of the elements matched by `selector`, with their content width against their own. */
function boxes(page, selector) {
  return page.locator(selector).evaluateAll((els) =>
    els.map((el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, right: r.right, text: el.textContent, clipped: el.scrollWidth > el.clientWidth + 1 };
    }),
  );
}

test('ten property tabs keep the active one in view; the base list fits its pane at 1100×700', async () => {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: ADMIN_EMAIL, temporary: await bootstrapPassword(server), password: 'Layout-senha-1' });
  await page.getByTitle(/linha Imóveis$/).click();

  for (const [i, name] of NAMES.entries()) {
    await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
    await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
    await page.getByPlaceholder('ex.: Lote A · Setor 7').fill(name);
    if (i === 0) {
      // A 150 ha site and a large ABL: the widest numbers the list must show whole.
      await page.getByPlaceholder('digite a área').first().fill('1500000');
      await page.getByText('Área Bruta Locável (m²)').locator('..').locator('input').fill('150000');
    }
    await page.getByRole('button', { name: 'Salvar imóvel' }).click();
    await page.locator('.footer-status', { hasText: 'imóvel adicionado à sua base' }).waitFor();
  }

  const width = 1440;
  const fixed = page.getByRole('tab', { name: 'Imóveis', exact: true });
  const activeClose = page.locator('.ws-tab.is-active .ws-tab-close');
  const inView = async () => {
    const box = await activeClose.boundingBox();
    return box !== null && box.x >= 0 && box.x + box.width <= width;
  };
  assert.ok(await inView(), 'the close button of the last opened tab is inside the window');
  assert.equal(await fixed.evaluate((el) => el.scrollWidth <= el.clientWidth), true, '"Imóveis" is not squashed');
  assert.equal(await fixed.textContent(), 'Imóveis');
  // Going back to the first tab brings it into view, and the arrows lead to the others.
  await page.getByTitle('Abas anteriores').click();
  await page.locator('.ws-tab', { hasText: NAMES[0] }).click();
  assert.ok(await inView(), 'the first tab, once active, is inside the window');
  await page.getByTitle('Próximas abas').waitFor();
  await page.screenshot({ path: join(resultsDir, 'layout-tabs.png') });

  await page.setViewportSize({ width: 1100, height: 700 });
  await fixed.click();
  await page.locator('.base-row[data-row-id]').first().waitFor();
  await page.screenshot({ path: join(resultsDir, 'layout-list-1100.png') });
  const pane = await page.locator('.base-list').boundingBox();
  const paneRight = pane.x + pane.width;
  const cells = await boxes(page, '.base-row .base-cell');
  assert.ok(cells.length >= 10 * 11, `cells: ${cells.length}`);
  const outside = cells.filter((c) => c.right > paneRight + 0.5 || c.left < pane.x - 0.5);
  assert.deepEqual(outside, [], 'no column leaves the list pane');
  // Numbers and headers are never cut; a long name is, with its full text on hover.
  const clippedNumbers = (await boxes(page, '.base-row .base-cell.is-right, .base-row--head .base-cell')).filter((c) => c.clipped);
  assert.deepEqual(clippedNumbers, []);
  await page.locator('.base-cell--area', { hasText: '1.500.000 m²' }).waitFor();
  const name = page.locator('.base-row[data-row-id] .base-cell--name').first();
  assert.ok(NAMES.includes(await name.getAttribute('title')));

  // The map of the list asks for outside tiles, which the test answers empty.
  assert.deepEqual(problems.filter((p) => !p.startsWith('outside request:')), []);
  await context.close();
});
