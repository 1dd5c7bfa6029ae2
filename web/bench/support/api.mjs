// The platform API from node for the benchmarks: the bootstrapped administrator signs in,
// sets a password and gets a session to seed records with.

/** `call(path, init, token)` against the server, and a session of the first administrator. */
export async function adminSession(server, email, password) {
  const call = async (path, init = {}, token) => {
    const res = await fetch(server.url + path, {
      ...init,
      headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    });
    if (!res.ok) throw new Error(`${path}: ${res.status} ${await res.text()}`);
    const text = await res.text();
    return text ? JSON.parse(text) : null;
  };
  const temp = /senha temporária: (\S+)/.exec(server.output())?.[1];
  const first = await call('/auth/login', { method: 'POST', body: JSON.stringify({ email, senha: temp }) });
  await call('/auth/change-password', { method: 'POST', body: JSON.stringify({ novaSenha: password }) }, first.accessToken);
  const session = await call('/auth/login', { method: 'POST', body: JSON.stringify({ email, senha: password }) });
  return { call, session };
}

/** A browser context whose pages open already signed in with `session` (the stored tokens). */
export async function signedInContext(browser, session, viewport = { width: 1440, height: 900 }) {
  const context = await browser.newContext({ viewport });
  await context.addInitScript(
    ([access, refresh]) => {
      if (!localStorage.getItem('orv.central.refresh.v1')) {
        localStorage.setItem('orv.central.access.v1', access);
        localStorage.setItem('orv.central.refresh.v1', refresh);
      }
    },
    [session.accessToken, session.refreshToken],
  );
  return context;
}
