// Sign-in and team administration against a real orv-server with a fresh database.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { join } from 'node:path';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { startServer } from './support/server.mjs';

const ADMIN_EMAIL = 'admin@orv.test';
const ADMIN_PASSWORD = 'Admin-senha-1';
const CONNECTION_MESSAGE = 'Não foi possível conectar ao servidor. Tente de novo.';

// Refused credentials and e-mail without SMTP are answered with 4xx, which the browser logs;
// after the server is stopped, so are refused connections.
const EXPECTED_NOISE = [
  /Failed to load resource: the server responded with a status of (400|401|403|404|409)/,
  /Failed to load resource: net::ERR_CONNECTION_REFUSED/,
];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));

let server;
let browser;
let initialPassword;

before(async () => {
  server = await startServer({ extraArgs: ['--bootstrap-admin', ADMIN_EMAIL] });
  const deadline = Date.now() + 5000;
  for (;;) {
    const match = /Administrador inicial: (\S+) · senha temporária: (\S+)/.exec(server.output());
    if (match) {
      assert.equal(match[1], ADMIN_EMAIL);
      initialPassword = match[2];
      break;
    }
    if (Date.now() > deadline) throw new Error(`sem a linha do administrador inicial: ${server.output()}`);
    await new Promise((r) => setTimeout(r, 50));
  }
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openApp(permissions = []) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  if (permissions.length) await context.grantPermissions(permissions, { origin: server.url });
  const watched = await watchedPage(context, server.url);
  await watched.page.goto(`${server.url}/`);
  return { context, ...watched };
}

async function signIn(page, email, senha) {
  await page.getByRole('heading', { name: 'Entrar' }).waitFor();
  await page.getByLabel('E-mail').fill(email);
  await page.getByLabel('Senha', { exact: true }).fill(senha);
  await page.getByRole('button', { name: 'Entrar', exact: true }).click();
}

async function setOwnPassword(page, senha) {
  await page.getByRole('heading', { name: 'Crie a sua senha' }).waitFor();
  await page.getByLabel('Nova senha').fill(senha);
  await page.getByLabel('Confirmar senha').fill(senha);
  await page.getByRole('button', { name: 'Salvar e entrar' }).click();
}

async function waitEntered(page) {
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 10_000 });
}

async function openAdministration(page) {
  await page.locator('.user-menu-button').click();
  await page.getByRole('menuitem', { name: 'Administração' }).click();
  return page.getByRole('dialog', { name: 'Administração' });
}

async function temporaryPasswordOnCard(panel) {
  return (await panel.locator('.access-card-secret').textContent()).trim();
}

test('administrator, member and self-registration from first start to sign-out', async () => {
  // The first administrator signs in with the printed password and must choose a new one.
  const admin = await openApp(['clipboard-read', 'clipboard-write']);
  await signIn(admin.page, ADMIN_EMAIL, 'errada-de-proposito');
  await admin.page.getByText('E-mail ou senha inválidos.').waitFor();
  await signIn(admin.page, ADMIN_EMAIL, initialPassword);
  await admin.page.getByText(ADMIN_EMAIL, { exact: true }).waitFor();
  await admin.page.getByLabel('Nova senha').fill('12345');
  await admin.page.getByLabel('Confirmar senha').fill('12345');
  await admin.page.getByRole('button', { name: 'Salvar e entrar' }).click();
  await admin.page.getByText('A senha precisa de ao menos 6 caracteres.').waitFor();
  await setOwnPassword(admin.page, ADMIN_PASSWORD);
  await admin.page.getByText('Preparando seu ambiente…').waitFor();
  await waitEntered(admin.page);
  assert.equal(await admin.page.locator('.user-menu-name').textContent(), 'Administrador');

  // It creates a member and hands over the access card.
  let panel = await openAdministration(admin.page);
  await panel.getByLabel('Nome completo').fill('Bruno Lima');
  await panel.getByLabel('E-mail').fill('bruno@orv.test');
  await panel.getByRole('button', { name: 'Criar', exact: true }).click();
  await panel.getByRole('heading', { name: 'Acesso pronto — envie para Bruno Lima' }).waitFor();
  const memberPassword = await temporaryPasswordOnCard(panel);
  assert.match(memberPassword, /^[A-HJKMNP-Za-km-np-z2-9]{8}$/);
  await panel.getByRole('button', { name: 'Copiar dados de acesso' }).click();
  await panel.getByRole('button', { name: 'Copiado!' }).waitFor();
  assert.equal(
    await admin.page.evaluate(() => navigator.clipboard.readText()),
    [
      'Acesso Orv Veltrano',
      'E-mail: bruno@orv.test',
      `Senha temporária: ${memberPassword}`,
      '(No 1º acesso o app pede pra criar a sua senha definitiva.)',
    ].join('\n'),
  );
  // This server has no SMTP settings.
  await panel.getByRole('button', { name: 'Enviar por email' }).click();
  await panel.getByText('Envio de email ainda não configurado no servidor.').waitFor();
  const memberCard = panel.locator('.team-card', { hasText: 'bruno@orv.test' });
  assert.equal(await memberCard.locator('.team-card-status').textContent(), 'senha temporária');

  // The only administrator cannot be demoted: not from the panel, not behind its back.
  const ownCard = panel.locator('.team-card', { hasText: '· você' });
  assert.equal(await ownCard.getByRole('button', { name: 'Rebaixar' }).count(), 0);
  const demotion = await admin.page.evaluate(async () => {
    const token = localStorage.getItem('orv.central.access.v1');
    const users = await (await fetch('/auth/users', { headers: { Authorization: `Bearer ${token}` } })).json();
    const me = users.find((u) => u.email === 'admin@orv.test');
    const res = await fetch(`/auth/users/${me.id}`, {
      method: 'PATCH',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ role: 'membro' }),
    });
    return res.status;
  });
  assert.ok(demotion >= 400 && demotion < 500, `rebaixar o único admin respondeu ${demotion}`);
  await panel.getByRole('button', { name: '× Fechar' }).click();

  // The member signs in with the temporary password and must change it.
  const member = await openApp();
  await signIn(member.page, 'bruno@orv.test', memberPassword);
  await setOwnPassword(member.page, 'Bruno-senha-1');
  await waitEntered(member.page);
  await member.page.locator('.user-menu-button').click();
  await member.page.getByRole('menu').getByText('Membro', { exact: true }).waitFor();
  assert.equal(await member.page.getByRole('menuitem', { name: 'Administração' }).count(), 0);
  await member.page.getByRole('menuitem', { name: 'Sair' }).click();

  // Someone new asks for access from the same sign-in screen.
  await member.page.getByRole('button', { name: 'Criar login' }).click();
  await member.page.getByLabel('Nome').fill('Carla Dias');
  await member.page.getByLabel('E-mail').fill('carla@orv.test');
  await member.page.getByLabel('Empresa').fill('Orv <Corp>');
  await member.page.getByLabel('Telefone (celular)').fill('11987654321');
  assert.equal(await member.page.getByLabel('Telefone (celular)').inputValue(), '(11) 98765-4321');
  await member.page.getByRole('button', { name: 'Enviar solicitação' }).click();
  await member.page.getByText(/^Solicitação enviada! /).waitFor();

  // The administrator sees it waiting and approves it.
  await admin.page.reload();
  await waitEntered(admin.page);
  await admin.page.getByTitle('1 cadastro(s) aguardando aprovação').click();
  panel = admin.page.getByRole('dialog', { name: 'Administração' });
  await panel.getByText('2 pessoa(s) · 1 pendente(s)').waitFor();
  const request = panel.locator('.admin-request');
  assert.equal(await request.getByText('Orv <Corp>', { exact: true }).count(), 1);
  await request.getByRole('button', { name: 'Aprovar e criar acesso' }).click();
  await panel.getByRole('heading', { name: 'Acesso pronto — envie para Carla Dias' }).waitFor();
  await panel
    .getByText('Acesso criado, mas o envio de email não está configurado — copie e mande manual.')
    .waitFor();
  await panel.getByText('3 pessoa(s)', { exact: true }).waitFor();
  assert.equal(await panel.locator('.admin-request').count(), 0);
  const carlaPassword = await temporaryPasswordOnCard(panel);
  await admin.page.screenshot({ path: join(resultsDir, 'admin-panel.png') });
  await admin.page.keyboard.press('Escape');

  // The approved person can sign in with the handed-over password.
  await signIn(member.page, 'carla@orv.test', carlaPassword);
  await member.page.getByRole('heading', { name: 'Crie a sua senha' }).waitFor();

  // Sign-out returns to the form, without the password and with the e-mail kept.
  await admin.page.locator('.user-menu-button').click();
  await admin.page.getByRole('menuitem', { name: 'Sair' }).click();
  await admin.page.getByRole('heading', { name: 'Entrar' }).waitFor();
  assert.equal(await admin.page.getByLabel('Senha', { exact: true }).inputValue(), '');
  assert.equal(await admin.page.getByLabel('E-mail').inputValue(), ADMIN_EMAIL);

  // A server that cannot be reached is not reported as wrong credentials.
  await server.stop();
  await admin.page.getByLabel('Senha', { exact: true }).fill(ADMIN_PASSWORD);
  await admin.page.getByRole('button', { name: 'Entrar', exact: true }).click();
  await admin.page.getByText(CONNECTION_MESSAGE).waitFor();
  assert.equal(await admin.page.getByText('E-mail ou senha inválidos.').count(), 0);

  assert.deepEqual(unexpected(admin.problems), []);
  assert.deepEqual(unexpected(member.problems), []);
  await admin.context.close();
  await member.context.close();
});
