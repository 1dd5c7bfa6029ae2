// Whose workspace it is, against a real orv-server: two people on one browser see only their
// own tabs and drafts, and a start while the server is down keeps the session, works from the
// data on this machine and sends the edit by itself when the server returns.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { restartableServer } from './support/server.mjs';

const repo = resolve(import.meta.dirname, '../..');
// ORV_WEB_DIST points at another build of the interface.
const dist = process.env.ORV_WEB_DIST ?? join(repo, 'web/dist');
const ADMIN_EMAIL = 'ana@orv.test';
const MEMBER_EMAIL = 'bia@orv.test';
const PASSWORD = 'Workspace-senha-1';
// Refused connections while the server is down; no calculation service runs behind /api (503).
// The map's worker script is fetched outside the page's routing, so while the server is down
// it cannot load here (the desktop program serves it from the bundle like the rest).
const EXPECTED_NOISE = [
  /Failed to load resource: net::ERR_CONNECTION_REFUSED/,
  /Failed to load resource: the server responded with a status of (404|503)/,
  /Worker failed to load/,
];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));

let url;
let browser;
let server;

// The server is stopped and started again under a running page, on the same port and data.
const startOrv = (extraArgs = []) => server.start(extraArgs);
const stopOrv = () => server.stop();

async function call(path, { token, method = 'GET', body } = {}) {
  const res = await fetch(`${url}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${path}: ${res.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

/** Signs in with a temporary password and sets the final one; gives the access token. */
async function settle(email, temporary) {
  const first = await call('/auth/login', { method: 'POST', body: { email, senha: temporary } });
  await call('/auth/change-password', { token: first.accessToken, method: 'POST', body: { novaSenha: PASSWORD } });
  return (await call('/auth/login', { method: 'POST', body: { email, senha: PASSWORD } })).accessToken;
}

before(async () => {
  server = await restartableServer({ prefix: 'orv-e2e-owner-', webDir: dist });
  url = server.url;
  await startOrv(['--bootstrap-admin', ADMIN_EMAIL]);
  const match = /senha temporária: (\S+)/.exec(server.output());
  assert.ok(match, server.output());
  const admin = await settle(ADMIN_EMAIL, match[1]);
  const users = await call('/auth/users', { token: admin });
  const ana = users.find((u) => u.email === ADMIN_EMAIL);
  await call(`/auth/users/${ana.id}`, { token: admin, method: 'PATCH', body: { nome: 'Ana Lima' } });
  const bia = await call('/auth/users', {
    token: admin,
    method: 'POST',
    body: { nome: 'Bia Souza', email: MEMBER_EMAIL, role: 'membro', empresa: '', cargo: '', telefone: '' },
  });
  const permissoes = { home: true, internal: true, imoveis: true, teses: false, multi: false, crm: false };
  await call(`/auth/users/${bia.id}`, { token: admin, method: 'PATCH', body: { permissoes } });
  await call(`/auth/users/${bia.id}/temp-password`, { token: admin, method: 'POST', body: { senha: 'Temp-bia-1' } });
  await settle(MEMBER_EMAIL, 'Temp-bia-1');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.remove();
});

const MIME = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.webp': 'image/webp', '.woff2': 'font/woff2', '.woff': 'font/woff', '.svg': 'image/svg+xml', '.json': 'application/json', '.wasm': 'application/wasm' };

/**
 * The interface's own files come from the bundle on disk, as the desktop program serves them;
 * only the platform's calls go to the server, so the page opens while the server is down.
 */
async function servedLikeTheDesktop(context) {
  await context.route(
    (u) => u.href.startsWith(url),
    (route) => {
      const path = new URL(route.request().url()).pathname;
      const file = join(dist, path === '/' ? 'index.html' : path);
      if (route.request().method() === 'GET' && file.startsWith(dist) && existsSync(file) && statSync(file).isFile()) {
        return route.fulfill({ status: 200, body: readFileSync(file), contentType: MIME[extname(file)] ?? 'application/octet-stream' });
      }
      return route.continue();
    },
  );
}

const footer = (page) => page.locator('.footer-status');
const offlineBadge = (page) => page.locator('.footer-offline');
const identification = (page) => page.getByPlaceholder('ex.: Lote A · Setor 7');
const tabs = (page) => page.locator('.ws-tab');

async function signIn(page, email) {
  await page.getByRole('heading', { name: 'Entrar' }).waitFor();
  await page.getByLabel('E-mail').fill(email);
  await page.getByLabel('Senha', { exact: true }).fill(PASSWORD);
  await page.getByRole('button', { name: 'Entrar', exact: true }).click();
  await showImoveis(page);
}

async function showImoveis(page) {
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 20_000 });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.locator('.mode-line[data-mode="imoveis"]').waitFor();
}

async function signOut(page) {
  await page.locator('.user-menu-button').click();
  await page.getByRole('menuitem', { name: 'Sair' }).click();
  await page.getByRole('heading', { name: 'Entrar' }).waitFor();
}

async function addProperty(page, name, { save }) {
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  await footer(page).getByText('imóvel novo — não salvo').waitFor();
  await identification(page).fill(name);
  if (save) {
    await page.keyboard.press('Control+s');
    await footer(page).getByText(/pronto|salvo automaticamente|adicionado à sua base/).waitFor();
  }
}

/** Waits until the server holds a property with this identification. */
async function onServer(page, name, timeout) {
  await page.waitForFunction(
    async (wanted) => {
      const token = localStorage.getItem('orv.central.access.v1');
      try {
        const res = await fetch('/theses', { headers: { Authorization: `Bearer ${token}` } });
        return res.ok && (await res.json()).some((r) => r.scenario?.detalhamento?.terrain_name === wanted);
      } catch {
        return false;
      }
    },
    name,
    { timeout, polling: 500 },
  );
}

test("two people on one browser: each gets back only their own tabs and drafts", async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const { page, problems } = await watchedPage(context, url);
  await page.goto(`${url}/`);
  await signIn(page, ADMIN_EMAIL);
  await addProperty(page, 'Galpão da Ana', { save: true });
  await addProperty(page, 'Rascunho da Ana', { save: false });
  assert.equal(await tabs(page).count(), 2);
  await signOut(page);

  await signIn(page, MEMBER_EMAIL);
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  // The saved property is the team's; the tabs and the draft are not.
  await page.locator('.base-row', { hasText: 'Galpão da Ana' }).waitFor();
  assert.equal(await tabs(page).count(), 0);
  assert.equal(await page.getByText('Rascunho da Ana').count(), 0);
  await addProperty(page, 'Rascunho da Bia', { save: false });
  await signOut(page);

  // A reload between the two sign-ins changes nothing: the tabs are kept per person.
  await page.reload();
  await signIn(page, ADMIN_EMAIL);
  await tabs(page).filter({ hasText: 'Rascunho da Ana' }).waitFor();
  assert.deepEqual((await tabs(page).allTextContents()).map((t) => /Galpão da Ana|Rascunho da Ana/.exec(t)?.[0]), [
    'Galpão da Ana',
    'Rascunho da Ana',
  ]);
  assert.equal(await page.getByText('Rascunho da Bia').count(), 0);
  await signOut(page);
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

test('a start while the server is down keeps the session and the edit reaches the server when it returns', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  await servedLikeTheDesktop(context);
  const { page, problems } = await watchedPage(context, url);
  await page.goto(`${url}/`);
  await signIn(page, ADMIN_EMAIL);
  await addProperty(page, 'Sem servidor', { save: true });
  await onServer(page, 'Sem servidor', 10_000);

  await stopOrv();
  await page.reload();
  // The gate says it opens without the server instead of pretending it answered.
  await page.locator('.gate-splash-offline').getByText('Sem conexão com o servidor').waitFor();
  await page.screenshot({ path: join(resultsDir, 'splash-offline.png') });
  await showImoveis(page);
  await offlineBadge(page).getByText('sem conexão com o servidor').waitFor();
  await tabs(page).filter({ hasText: 'Sem servidor' }).click();
  await identification(page).fill('Editado sem servidor');
  await footer(page).getByText(/não sincronizado \(1\)/).waitFor({ timeout: 10_000 });
  for (const theme of ['dark', 'light']) {
    await page.evaluate((t) => {
      document.documentElement.setAttribute('data-theme', t);
      document.documentElement.classList.remove('light', 'dark');
      document.documentElement.classList.add(t);
    }, theme);
    await page.screenshot({ path: join(resultsDir, `workspace-offline-${theme}.png`) });
  }

  await startOrv();
  await offlineBadge(page).waitFor({ state: 'detached', timeout: 30_000 });
  await onServer(page, 'Editado sem servidor', 20_000);
  await page.waitForFunction(() => !document.querySelector('.footer-status')?.textContent?.includes('não sincronizado'), null, {
    timeout: 10_000,
  });
  // Still the same person, signed in, without a reload.
  assert.equal(await page.locator('.entry-gate').count(), 0);
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});
