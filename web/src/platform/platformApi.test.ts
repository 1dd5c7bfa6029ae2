import { describe, expect, it, vi } from 'vitest';
import { ACCESS_TOKEN_KEY, ApiError, REFRESH_TOKEN_KEY, createPlatformApi } from './platformApi';

interface Seen {
  method: string;
  url: string;
  auth: string | null;
  contentType: string | null;
  body: string | null;
}

type Reply = { status: number; body?: string } | 'network';

/** A tiny platform: access token "a<n>", refresh token "r<n>", rotated on every refresh. */
function fakePlatform(routes: Record<string, (seen: Seen) => Reply> = {}) {
  let generation = 1;
  let refreshValid = true;
  let refreshOutage: Reply | null = null;
  const seen: Seen[] = [];
  const fetch = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const headers = new Headers(init?.headers);
    const request: Seen = {
      method: init?.method ?? 'GET',
      url: String(input),
      auth: headers.get('Authorization'),
      contentType: headers.get('Content-Type'),
      body: typeof init?.body === 'string' ? init.body : null,
    };
    seen.push(request);
    const path = request.url.replace('https://p.test', '');
    let reply: Reply;
    if (path === '/auth/refresh' && refreshOutage) {
      reply = refreshOutage;
    } else if (path === '/auth/refresh') {
      const token = (JSON.parse(request.body ?? '{}') as { refreshToken?: string }).refreshToken;
      if (refreshValid && token === `r${generation}`) {
        generation += 1;
        reply = {
          status: 200,
          body: JSON.stringify({ accessToken: `a${generation}`, refreshToken: `r${generation}`, user: { id: 'u1' } }),
        };
      } else reply = { status: 401, body: 'refresh inválido' };
    } else {
      const route = routes[`${request.method} ${path.split('?')[0]}`];
      reply = route ? route(request) : { status: 404, body: 'nada' };
    }
    if (reply === 'network') throw new TypeError('Failed to fetch');
    return new Response(reply.status === 204 ? null : (reply.body ?? ''), { status: reply.status });
  });
  return {
    fetch,
    seen,
    get generation() {
      return generation;
    },
    revokeRefresh: () => (refreshValid = false),
    /** The refresh route answers this until called with null. */
    breakRefresh: (reply: Reply | null) => (refreshOutage = reply),
  };
}

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

const signedIn = () => memoryStorage({ [ACCESS_TOKEN_KEY]: 'a1', [REFRESH_TOKEN_KEY]: 'r1' });

// The stored access token "a1" has expired: only a freshly issued one is accepted.
const acceptOnly =
  (token: string, ok: Reply) =>
  (s: Seen): Reply =>
    s.auth === `Bearer ${token}` ? ok : { status: 401, body: 'expirado' };

describe('platformApi transport', () => {
  it('renews an expired access token once, rotates both tokens and repeats the call', async () => {
    const storage = signedIn();
    const platform = fakePlatform({ 'GET /auth/users': acceptOnly('a2', { status: 200, body: '[]' }) });
    const api = createPlatformApi({ base: 'https://p.test', fetch: platform.fetch, storage });
    expect(await api.listUsers()).toEqual([]);
    expect(platform.seen.map((s) => `${s.method} ${s.url.slice(14)} ${s.auth ?? '-'}`)).toEqual([
      'GET /auth/users Bearer a1',
      'POST /auth/refresh -',
      'GET /auth/users Bearer a2',
    ]);
    expect(storage.data.get(ACCESS_TOKEN_KEY)).toBe('a2');
    expect(storage.data.get(REFRESH_TOKEN_KEY)).toBe('r2');
    expect(api.hasSession()).toBe(true);
  });

  it('repeats at most once: the second answer is final', async () => {
    const platform = fakePlatform({ 'GET /sync/state': () => ({ status: 401, body: 'ainda não' }) });
    const api = createPlatformApi({ base: 'https://p.test', fetch: platform.fetch, storage: signedIn() });
    await expect(api.getSyncState()).rejects.toMatchObject({ status: 401, body: 'ainda não' });
    expect(platform.seen.map((s) => s.url.slice(14))).toEqual(['/sync/state', '/auth/refresh', '/sync/state']);
  });

  it.each([
    {
      name: 'a failed renewal clears both tokens and returns the first 401',
      storage: signedIn,
      prepare: (p: ReturnType<typeof fakePlatform>) => p.revokeRefresh(),
      call: (api: ReturnType<typeof createPlatformApi>) => api.listUsers(),
      urls: ['/auth/users', '/auth/refresh'],
      session: false,
    },
    {
      name: 'a 401 without a refresh token is not retried',
      storage: () => memoryStorage({ [ACCESS_TOKEN_KEY]: 'a1' }),
      prepare: () => undefined,
      call: (api: ReturnType<typeof createPlatformApi>) => api.listUsers(),
      urls: ['/auth/users'],
      session: false,
    },
    {
      name: 'a 401 on login is not retried and keeps the stored session',
      storage: signedIn,
      prepare: () => undefined,
      call: (api: ReturnType<typeof createPlatformApi>) => api.login('x@y', 'errada'),
      urls: ['/auth/login'],
      session: true,
    },
  ])('$name', async ({ storage, prepare, call, urls, session }) => {
    const platform = fakePlatform({
      'GET /auth/users': acceptOnly('never', { status: 200, body: '[]' }),
      'POST /auth/login': () => ({ status: 401, body: 'credenciais' }),
    });
    prepare(platform);
    const store = storage();
    const api = createPlatformApi({ base: 'https://p.test', fetch: platform.fetch, storage: store });
    const error = await call(api).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status: 401, name: 'ApiError' });
    expect((error as ApiError).message).toMatch(/^401: /);
    expect(platform.seen.map((s) => s.url.slice(14))).toEqual(urls);
    expect(api.hasSession()).toBe(session);
    if (!session) expect(store.data.has(REFRESH_TOKEN_KEY)).toBe(false);
  });

  it('sends the bearer and JSON content type only where they belong', async () => {
    const platform = fakePlatform({
      'POST /auth/login': () => ({
        status: 200,
        body: JSON.stringify({ accessToken: 'a7', refreshToken: 'r7', user: { id: 'u9', nome: 'Ana' } }),
      }),
      'PUT /kv/crm%2Fcontatos%20antigos': () => ({ status: 204 }),
      'GET /theses/id%20com%2Fbarra': () => ({ status: 200, body: '{"id":"id com/barra"}' }),
    });
    const storage = memoryStorage();
    const api = createPlatformApi({ base: 'https://p.test', fetch: platform.fetch, storage });
    expect(api.hasSession()).toBe(false);
    expect(await api.login('ana@orv', 's3nha')).toEqual({ id: 'u9', nome: 'Ana' });
    expect(storage.data.get(REFRESH_TOKEN_KEY)).toBe('r7');
    // A 204 yields nothing, without a parse error; the key travels in one segment.
    expect(await api.putKv('crm/contatos antigos', [1, 2])).toBeUndefined();
    expect(await api.getProperty('id com/barra')).toEqual({ id: 'id com/barra' });
    const [login, put, get] = platform.seen;
    expect(login).toMatchObject({ auth: null, contentType: 'application/json', body: '{"email":"ana@orv","senha":"s3nha"}' });
    expect(put).toMatchObject({ auth: 'Bearer a7', contentType: 'application/json', body: '[1,2]' });
    expect(get).toMatchObject({ auth: 'Bearer a7', contentType: null });

    api.logout();
    expect(api.hasSession()).toBe(false);
    expect([...storage.data.keys()]).toEqual([]);
  });

  it('reads blobs: bytes, 404 as absent, other failures with an empty body', async () => {
    const platform = fakePlatform({
      'GET /blobs/im%C3%B3vel%201/document/doc%2F1': () => ({ status: 200, body: 'PDF' }),
      'GET /blobs/p/document/falta': () => ({ status: 404, body: 'não há' }),
      'GET /blobs/p/document/quebrado': () => ({ status: 500, body: 'stack trace' }),
    });
    const api = createPlatformApi({ base: 'https://p.test', fetch: platform.fetch, storage: signedIn() });
    const bytes = await api.getBlob('imóvel 1', 'document', 'doc/1');
    expect(new TextDecoder().decode(bytes ?? new Uint8Array())).toBe('PDF');
    expect(await api.getBlob('p', 'document', 'falta')).toBeNull();
    await expect(api.getBlob('p', 'document', 'quebrado')).rejects.toMatchObject({ status: 500, body: '' });
  });

  it('deletes blobs: gone already is done, a refusal throws so the caller can try again', async () => {
    const platform = fakePlatform({
      'DELETE /blobs/p/document/d1': () => ({ status: 204 }),
      'DELETE /blobs/p/document/falta': () => ({ status: 404, body: 'não há' }),
      'DELETE /blobs/p/document/quebrado': () => ({ status: 503, body: 'ocupado' }),
    });
    const api = createPlatformApi({ base: 'https://p.test', fetch: platform.fetch, storage: signedIn() });
    await expect(api.deleteBlob('p', 'document', 'd1')).resolves.toBeUndefined();
    await expect(api.deleteBlob('p', 'document', 'falta')).resolves.toBeUndefined();
    await expect(api.deleteBlob('p', 'document', 'quebrado')).rejects.toMatchObject({ status: 503, body: 'ocupado' });
  });

  it('bootstraps a stored session, rotating it, and forgets a refused one', async () => {
    const storage = signedIn();
    const platform = fakePlatform();
    const api = createPlatformApi({ base: 'https://p.test', fetch: platform.fetch, storage });
    expect(await api.bootstrapSession()).toEqual({ id: 'u1' });
    expect(storage.data.get(REFRESH_TOKEN_KEY)).toBe('r2');

    platform.revokeRefresh();
    await expect(api.bootstrapSession()).rejects.toMatchObject({ status: 401 });
    expect(api.hasSession()).toBe(false);
    await expect(api.bootstrapSession()).rejects.toMatchObject({ status: 401, body: 'sem sessão' });
  });

  it.each([
    ['no answer', 'network' as const, { name: 'TypeError' }],
    ['a server failure', { status: 503, body: 'manutenção' }, { status: 503 }],
    ['a failure behind a proxy', { status: 502, body: '' }, { status: 502 }],
  ])('keeps the stored session through %s, and renews it once the platform answers', async (_label, outage, thrown) => {
    const storage = signedIn();
    const platform = fakePlatform({ 'GET /auth/users': acceptOnly('a2', { status: 200, body: '[]' }) });
    const api = createPlatformApi({ base: 'https://p.test', fetch: platform.fetch, storage });
    platform.breakRefresh(outage);
    await expect(api.bootstrapSession()).rejects.toMatchObject(thrown);
    await expect(api.listUsers()).rejects.toBeDefined();
    expect(api.hasSession()).toBe(true);
    expect(storage.data.get(REFRESH_TOKEN_KEY)).toBe('r1');
    platform.breakRefresh(null);
    expect(await api.listUsers()).toEqual([]);
    expect(storage.data.get(REFRESH_TOKEN_KEY)).toBe('r2');
  });

  it('shares one renewal between calls that meet a 401 together, so the rotated token is not refused', async () => {
    const storage = signedIn();
    const platform = fakePlatform({ 'GET /auth/users': acceptOnly('a2', { status: 200, body: '[]' }) });
    const api = createPlatformApi({ base: 'https://p.test', fetch: platform.fetch, storage });
    const [me, list] = await Promise.all([api.bootstrapSession(), api.listUsers()]);
    expect(me).toEqual({ id: 'u1' });
    expect(list).toEqual([]);
    expect(platform.seen.filter((s) => s.url.endsWith('/auth/refresh'))).toHaveLength(1);
    expect(api.hasSession()).toBe(true);
  });

  it('aborts a request that takes longer than the time-out, as a network error', async () => {
    vi.useFakeTimers();
    try {
      const fetch = vi.fn(
        (_input: RequestInfo | URL, init?: RequestInit) =>
          new Promise<Response>((_resolve, reject) => {
            init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
          }),
      );
      const api = createPlatformApi({ base: '', fetch, storage: null });
      const pending = api.listProperties().catch((e: unknown) => e);
      await vi.advanceTimersByTimeAsync(19_999);
      expect(fetch.mock.calls[0]?.[1]?.signal?.aborted).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      const error = await pending;
      expect(error).not.toBeInstanceOf(ApiError);
      expect((error as Error).name).toBe('AbortError');
    } finally {
      vi.useRealTimers();
    }
  });
});
