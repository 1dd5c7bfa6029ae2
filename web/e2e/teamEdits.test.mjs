// Two people on one property against a real orv-server: a colleague's edit reaches an open
// tab, edits to different fields both survive, a clock running an hour ahead reverts nothing,
// and where both changed the same field the footer says so.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, waitForValue, watchedPage } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { adminSignIn } from './support/signIn.mjs';

const ADMIN_EMAIL = 'equipe@orv.test';
const PASSWORD = 'Equipe-senha-1';
const EXPECTED_NOISE = [
  /Failed to load resource: the server responded with a status of (404|412|503)/,
  /Failed to load resource: net::ERR_FAILED/,
];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));

let server;
let browser;
let signInAdmin;

before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', ADMIN_EMAIL], calc: false });
  signInAdmin = adminSignIn(server, { email: ADMIN_EMAIL, password: PASSWORD });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

/** A browser context; `clockAheadMs` moves its clock, as on a machine whose clock is wrong. */
async function person(clockAheadMs = 0) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  if (clockAheadMs) {
    await context.addInitScript((offset) => {
      const RealDate = Date;
      class ShiftedDate extends RealDate {
        constructor(...args) {
          if (args.length === 0) super(RealDate.now() + offset);
          else super(...args);
        }
        static now() {
          return RealDate.now() + offset;
        }
      }
      globalThis.Date = ShiftedDate;
    }, clockAheadMs);
  }
  const watched = await watchedPage(context, server.url);
  const { page } = watched;
  await page.goto(`${server.url}/`);
  await signInAdmin(page);
  await showImoveis(page);
  return { context, ...watched };
}

async function showImoveis(page) {
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.locator('.mode-line[data-mode="imoveis"]').waitFor();
}

const footer = (page) => page.locator('.footer-status');
const identification = (page) => page.getByPlaceholder('ex.: Lote A · Setor 7');
const notes = (page) => page.getByPlaceholder('Observações comerciais — texto livre…');

/** Waits until the server holds a record for which `found` is true, and returns it. */
async function serverRecord(page, found) {
  const deadline = Date.now() + 30_000;
  for (;;) {
    const list = await page
      .evaluate(async () => {
        const token = localStorage.getItem('orv.central.access.v1');
        const res = await fetch('/theses', { headers: { Authorization: `Bearer ${token}` } });
        return res.ok ? res.json() : [];
      })
      .catch(() => []);
    const record = list.find(found);
    if (record) return record;
    if (Date.now() > deadline) throw new Error('o servidor não recebeu a alteração a tempo');
    await new Promise((r) => setTimeout(r, 500));
  }
}

const detail = (r) => r.scenario?.detalhamento ?? {};

async function createSaved(page, name) {
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  await identification(page).fill(name);
  await page.keyboard.press('Control+s');
  await serverRecord(page, (r) => detail(r).terrain_name === name);
}

async function openFromList(page, name) {
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.locator('.base-row', { hasText: name }).waitFor({ timeout: 30_000 });
  await page.locator('.base-row', { hasText: name }).dblclick();
}

test("a colleague's edit reaches an open tab; a clock an hour ahead reverts nothing; both fields survive", async () => {
  const ana = await person(3_600_000);
  const carla = await person();
  await createSaved(ana.page, 'Equipe Norte');
  await openFromList(carla.page, 'Equipe Norte');
  await carla.page.getByRole('tab', { name: 'Comercial' }).click();
  await notes(carla.page).fill('nota da Carla');
  await serverRecord(carla.page, (r) => detail(r).comercial?.notes === 'nota da Carla');

  // Ana's tab holds no edit: live sync brings Carla's version into it.
  await ana.page.getByRole('tab', { name: 'Comercial' }).click();
  await waitForValue(
    ana.page,
    () => document.querySelector('textarea[placeholder^="Observações comerciais"]')?.value === 'nota da Carla',
  );
  // Ana's machine stamped its copy an hour later than Carla's: reopening must not revert her.
  await ana.page.reload();
  await showImoveis(ana.page);
  await ana.page.waitForTimeout(4000);
  await serverRecord(ana.page, (r) => detail(r).comercial?.notes === 'nota da Carla');

  await identification(ana.page).fill('Equipe Norte · Ana');
  const both = await serverRecord(
    ana.page,
    (r) => detail(r).terrain_name === 'Equipe Norte · Ana' && detail(r).comercial?.notes === 'nota da Carla',
  );
  assert.equal(both.scenario.detalhamento.comercial.notes, 'nota da Carla');
  assert.deepEqual(unexpected(ana.problems), []);
  assert.deepEqual(unexpected(carla.problems), []);
  await ana.context.close();
  await carla.context.close();
});

test('while pushes fail the footer says not synchronised; then the edits merge and the footer says so', async () => {
  const ana = await person(3_600_000);
  const carla = await person();
  await createSaved(carla.page, 'Equipe Sul');
  await openFromList(ana.page, 'Equipe Sul');
  await ana.page.getByRole('tab', { name: 'Comercial' }).click();

  // Ana's writes cannot reach the server for a while.
  const refuse = (route) => (route.request().method() === 'PUT' ? route.abort('failed') : route.fallback());
  await ana.page.route(/\/theses\//, refuse);
  await notes(ana.page).fill('nota da Ana');
  await footer(ana.page).getByText('não sincronizado (1) · salvo neste computador').waitFor({ timeout: 15_000 });

  // Meanwhile Carla changes the same field and another one.
  await openFromList(carla.page, 'Equipe Sul');
  await carla.page.getByRole('tab', { name: 'Comercial' }).click();
  await notes(carla.page).fill('nota da Carla');
  await identification(carla.page).fill('Equipe Sul · Carla');
  await serverRecord(carla.page, (r) => detail(r).terrain_name === 'Equipe Sul · Carla');

  await ana.page.unroute(/\/theses\//, refuse);
  const merged = await serverRecord(
    ana.page,
    (r) => detail(r).terrain_name === 'Equipe Sul · Carla' && detail(r).comercial?.notes === 'nota da Ana',
  );
  assert.equal(merged.scenario.detalhamento.comercial.notes, 'nota da Ana');
  await footer(ana.page).getByText(/mesclado com a edição de um colega; em 1 campo/).waitFor({ timeout: 15_000 });
  await ana.page.screenshot({ path: join(resultsDir, 'team-merge.png') });
  assert.deepEqual(unexpected(ana.problems), []);
  assert.deepEqual(unexpected(carla.problems), []);
  await ana.context.close();
  await carla.context.close();
});
