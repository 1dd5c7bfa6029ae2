import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { join } from 'node:path';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const ADMIN_EMAIL = 'shell@orv.test';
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

test('the shell loads from orv-server without a console error', async () => {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await page.getByText('Orv Veltrano · v1.1.17').waitFor();
  assert.equal(await page.locator('.app-footer').getByText('Orv Corp.').count(), 1);
  assert.equal(await page.locator('.market-item').count(), 9);
  // The header reads the calculation service (fed with offline data in tests), once signed in.
  const macroAsks = [];
  page.on('request', (request) => {
    if (request.url().includes('/macro/current')) macroAsks.push(request.url());
  });
  await page.waitForTimeout(500);
  assert.deepEqual(macroAsks, []);
  await firstSignIn(page, { email: ADMIN_EMAIL, temporary: await bootstrapPassword(server), password: 'Shell-senha-1' });
  const ipca = page.locator('[data-indicator="ipca"]');
  await ipca.locator('.market-value', { hasText: '4,61%' }).waitFor({ state: 'attached' });
  assert.equal(await ipca.locator('.market-mark').textContent(), '▲');
  assert.match(
    await ipca.getAttribute('title'),
    /^BCB Olinda · SGS 13522 \(12m\) · clique pra ver histórico 5 anos · subiu 0,01% vs mês anterior \(4,60%\)$/,
  );
  // The history dialog, with its chart library, loads on the first click.
  await ipca.dispatchEvent('click');
  await page.locator('.history-window', { hasText: 'pontos' }).waitFor();
  await page.keyboard.press('Escape');
  await page.locator('.history-overlay').waitFor({ state: 'detached' });
  // Outside the desktop host there are no window buttons.
  assert.equal(await page.locator('.window-controls').count(), 0);
  // A client-side route reloads into the same page.
  await page.goto(`${server.url}/imoveis/abc`);
  await page.getByText('Orv Corp.').waitFor();
  await page.screenshot({ path: join(resultsDir, 'shell.png') });
  await page.waitForTimeout(300);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the theme survives a reload and is applied before the bundle runs', async () => {
  const context = await browser.newContext();
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
  // The sign-in gate covers the header; the switch is still the shell's own.
  await page.getByTitle('Mudar para tema escuro').dispatchEvent('click');
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
  assert.equal(await page.evaluate(() => localStorage.getItem('orv-theme')), 'dark');

  // Seen at DOMContentLoaded, before the module script has run.
  await page.addInitScript(() => {
    document.addEventListener('DOMContentLoaded', () => {
      window.__themeAtParse = document.documentElement.getAttribute('data-theme');
    });
  });
  await page.reload();
  await page.getByTitle('Mudar para tema claro').waitFor({ state: 'attached' });
  assert.equal(await page.evaluate(() => window.__themeAtParse), 'dark');

  await page.evaluate(() => localStorage.setItem('orv-theme', 'Dark'));
  await page.reload();
  await page.getByTitle('Mudar para tema escuro').waitFor({ state: 'attached' });
  assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a storage failure interrupts with a blocking alert', async () => {
  const context = await browser.newContext();
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await page.getByText('Orv Corp.').waitFor();
  const messages = [];
  page.on('dialog', (dialog) => {
    messages.push(dialog.message());
    dialog.accept();
  });
  await page.evaluate(() => window.dispatchEvent(new CustomEvent('orv:storage-error', { detail: '' })));
  await page.evaluate(() =>
    window.dispatchEvent(new CustomEvent('orv:storage-error', { detail: 'Armazenamento cheio.' })),
  );
  assert.deepEqual(messages, [
    'Não foi possível salvar no armazenamento. Feche imóveis não usados (ou exporte em JSON) e tente de novo.',
    'Armazenamento cheio.',
  ]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the splash page animates to 92% and stops there', async () => {
  const context = await browser.newContext({ viewport: { width: 480, height: 320 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/splash.html`);
  assert.equal(await page.title(), 'Orv');
  await page.waitForFunction(() => document.getElementById('pct')?.textContent === '92%', null, {
    timeout: 10_000,
  });
  assert.equal(await page.locator('#message').textContent(), 'Preparando sua mesa de negócios');
  const broken = await page.evaluate(() =>
    [...document.images].filter((img) => !img.complete || img.naturalWidth === 0).map((img) => img.src),
  );
  assert.deepEqual(broken, []);
  await page.screenshot({ path: join(resultsDir, 'splash.png') });
  assert.deepEqual(problems, []);
  await context.close();
});
