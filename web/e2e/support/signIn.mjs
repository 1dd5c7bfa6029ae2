// Signing in the administrator that orv-server creates with --bootstrap-admin.

/** The temporary password the server printed for its first administrator. */
export async function bootstrapPassword(server) {
  for (const deadline = Date.now() + 5000; ; ) {
    const found = /senha temporária: (\S+)/.exec(server.output())?.[1];
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`sem o administrador inicial: ${server.output()}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** First sign-in: the temporary password, then the user's own; returns once the gate is gone. */
export async function firstSignIn(page, { email, temporary, password }) {
  await page.getByRole('heading', { name: 'Entrar' }).waitFor();
  await page.getByLabel('E-mail').fill(email);
  await page.getByLabel('Senha', { exact: true }).fill(temporary);
  await page.getByRole('button', { name: 'Entrar', exact: true }).click();
  await page.getByRole('heading', { name: 'Crie a sua senha' }).waitFor();
  await page.getByLabel('Nova senha').fill(password);
  await page.getByLabel('Confirmar senha').fill(password);
  await page.getByRole('button', { name: 'Salvar e entrar' }).click();
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
}

/** Any later sign-in, with the user's own password; returns once the gate is gone. */
export async function signIn(page, { email, password }) {
  await page.getByRole('heading', { name: 'Entrar' }).waitFor();
  await page.getByLabel('E-mail').fill(email);
  await page.getByLabel('Senha', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Entrar', exact: true }).click();
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
}

/**
 * Signs pages in as the server's first administrator: the first call sets `password` over the
 * temporary one, later calls sign in with it. Returns once the gate is gone.
 */
export function adminSignIn(server, { email, password }) {
  let passwordSet = false;
  return async (page) => {
    if (passwordSet) return signIn(page, { email, password });
    await firstSignIn(page, { email, temporary: await bootstrapPassword(server), password });
    passwordSet = true;
  };
}
