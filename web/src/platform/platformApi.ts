// The one client of the platform backend. It holds the session tokens, adds the bearer
// token to authenticated calls, renews an expired access token once per call (the refresh
// token rotates on every renewal) and turns every failed answer into an ApiError.
// Network failures and time-outs are not ApiErrors: they propagate as the transport's error.

import { platformBaseUrl } from '../common/serviceUrls';
import type { PermissionKey } from '../common/permissions';

export const ACCESS_TOKEN_KEY = 'orv.central.access.v1';
export const REFRESH_TOKEN_KEY = 'orv.central.refresh.v1';
const REQUEST_TIMEOUT_MS = 20_000;

export class ApiError extends Error {
  constructor(
    readonly status: number,
    readonly body: string,
  ) {
    super(`${status}: ${body}`);
    this.name = 'ApiError';
  }
}

export function isApiError(error: unknown): error is ApiError {
  return error instanceof ApiError;
}

/** The platform refused the session itself; anything else (no answer, 5xx) leaves it standing. */
export function isSessionRefusal(status: number): boolean {
  return status === 401 || status === 403;
}

export interface PlatformUser {
  id: string;
  nome: string;
  email: string;
  role: 'admin' | 'membro';
  ativo: boolean;
  temSenha: boolean;
  senhaTemporaria: boolean;
  resetSolicitado: boolean;
  resetLiberado: boolean;
  criadoEm: string;
  ultimoAcessoEm: string | null;
  cor: string;
  empresa?: string;
  cargo?: string;
  telefone?: string;
  pendente?: boolean;
  permissoes?: Partial<Record<PermissionKey, boolean>>;
}

export interface SavedProperty {
  id: string;
  name: string;
  scenario: Record<string, unknown>;
  createdAt: string;
  updatedAt: string;
}

export interface SyncState {
  theses?: Record<string, string>;
  kv?: Record<string, string>;
}

export interface NewUserFields {
  nome: string;
  email: string;
  role: 'admin' | 'membro';
  empresa: string;
  cargo: string;
  telefone: string;
}

export interface RegistrationFields {
  nome: string;
  email: string;
  empresa: string;
  cargo: string;
  telefone: string;
}

export type UserPatch = Partial<
  Pick<PlatformUser, 'ativo' | 'role' | 'permissoes' | 'nome' | 'email' | 'empresa' | 'cargo' | 'telefone'>
>;

interface SessionAnswer {
  accessToken: string;
  refreshToken: string;
  user: PlatformUser;
}

type TokenStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface PlatformApiOptions {
  base: string;
  fetch?: typeof fetch;
  /** Where the tokens survive a reload; null keeps them in memory only. */
  storage?: TokenStorage | null;
  timeoutMs?: number;
}

interface Exchange<T> {
  status: number;
  ok: boolean;
  value: T;
}

function browserStorage(): TokenStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function readToken(storage: TokenStorage | null, key: string): string | null {
  try {
    return storage?.getItem(key) || null;
  } catch {
    return null;
  }
}

const enc = encodeURIComponent;

/** The sync state's stamp inside an ETag ("123" → 123). */
function stampOf(etag: string | null): string | null {
  if (!etag) return null;
  const bare = etag.replace(/^W\//, '');
  return bare.startsWith('"') && bare.endsWith('"') && bare.length >= 2 ? bare.slice(1, -1) : bare;
}

export function createPlatformApi(options: PlatformApiOptions) {
  const base = options.base;
  const fetchImpl = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const storage = options.storage === undefined ? browserStorage() : options.storage;
  const timeoutMs = options.timeoutMs ?? REQUEST_TIMEOUT_MS;

  let accessToken = readToken(storage, ACCESS_TOKEN_KEY);
  let refreshToken = readToken(storage, REFRESH_TOKEN_KEY);

  function storeTokens(access: string, refresh: string): void {
    accessToken = access;
    refreshToken = refresh;
    try {
      storage?.setItem(ACCESS_TOKEN_KEY, access);
      storage?.setItem(REFRESH_TOKEN_KEY, refresh);
    } catch {
      // The in-memory copies still serve this page.
    }
  }

  function clearTokens(): void {
    accessToken = null;
    refreshToken = null;
    try {
      storage?.removeItem(ACCESS_TOKEN_KEY);
      storage?.removeItem(REFRESH_TOKEN_KEY);
    } catch {
      // Nothing else to do.
    }
  }

  // One round trip; the time-out also covers reading the body.
  async function attempt<T>(
    path: string,
    init: RequestInit,
    auth: boolean,
    read: (res: Response) => Promise<T>,
  ): Promise<Exchange<T>> {
    const headers = new Headers(init.headers);
    if (init.body != null && !headers.has('Content-Type')) headers.set('Content-Type', 'application/json');
    if (auth && accessToken) headers.set('Authorization', `Bearer ${accessToken}`);
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), timeoutMs);
    try {
      const res = await fetchImpl(base + path, { ...init, headers, signal: controller.signal });
      return { status: res.status, ok: res.ok, value: await read(res) };
    } finally {
      clearTimeout(timer);
    }
  }

  // One renewal at a time: the refresh token rotates, so a second POST with the same token
  // would be refused and sign the user out.
  let renewing: Promise<Exchange<string>> | null = null;

  function postRefresh(): Promise<Exchange<string>> {
    renewing ??= attempt('/auth/refresh', { method: 'POST', body: JSON.stringify({ refreshToken }) }, false, readText)
      .then((out) => {
        if (out.ok) {
          const answer = JSON.parse(out.value) as SessionAnswer;
          storeTokens(answer.accessToken, answer.refreshToken);
        } else if (isSessionRefusal(out.status)) {
          clearTokens();
        }
        return out;
      })
      .finally(() => {
        renewing = null;
      });
    return renewing;
  }

  async function renew(): Promise<boolean> {
    return (await postRefresh()).ok;
  }

  async function exchange<T>(
    path: string,
    init: RequestInit,
    auth: boolean,
    read: (res: Response) => Promise<T>,
  ): Promise<Exchange<T>> {
    const first = await attempt(path, init, auth, read);
    if (!auth || first.status !== 401 || !refreshToken) return first;
    if (!(await renew())) return first;
    return attempt(path, init, auth, read);
  }

  async function json<T>(path: string, init: RequestInit = {}, auth = true): Promise<T> {
    const out = await exchange(path, init, auth, readText);
    if (!out.ok) throw new ApiError(out.status, out.value);
    if (out.status === 204 || out.value === '') return undefined as T;
    return JSON.parse(out.value) as T;
  }

  const body = (value: unknown): RequestInit['body'] => JSON.stringify(value);

  async function openSession(path: string, payload: unknown): Promise<PlatformUser> {
    const answer = await json<SessionAnswer>(path, { method: 'POST', body: body(payload) }, false);
    storeTokens(answer.accessToken, answer.refreshToken);
    return answer.user;
  }

  return {
    base,
    hasSession: () => refreshToken !== null,

    /**
     * A request to another of our services (the geo service) carrying the session's token;
     * renewed once on 401 like the platform's own calls. The caller reads the answer.
     */
    async sessionFetch(url: string, init: RequestInit = {}): Promise<Response> {
      const send = () => {
        const headers = new Headers(init.headers);
        if (init.body != null && !headers.has('Content-Type')) headers.set('Content-Type', 'application/json');
        if (accessToken) headers.set('Authorization', `Bearer ${accessToken}`);
        return fetchImpl(url, { ...init, headers });
      };
      const first = await send();
      if (first.status !== 401 || !refreshToken || !(await renew())) return first;
      return send();
    },

    login: (email: string, senha: string) => openSession('/auth/login', { email, senha }),

    /** Renews the stored session; the tokens are cleared only when the platform refuses it. */
    async bootstrapSession(): Promise<PlatformUser> {
      if (!refreshToken) throw new ApiError(401, 'sem sessão');
      const out = await postRefresh();
      if (!out.ok) throw new ApiError(out.status, out.value);
      return (JSON.parse(out.value) as SessionAnswer).user;
    },

    logout: clearTokens,

    register: (fields: RegistrationFields) =>
      json<unknown>('/auth/register', { method: 'POST', body: body(fields) }, false).then(() => undefined),

    changePassword: (novaSenha: string, senhaAtual?: string) =>
      json<PlatformUser>('/auth/change-password', {
        method: 'POST',
        body: body(senhaAtual === undefined ? { novaSenha } : { novaSenha, senhaAtual }),
      }),

    requestReset: (email: string) =>
      json<unknown>('/auth/request-reset', { method: 'POST', body: body({ email }) }, false).then(
        () => undefined,
      ),

    listUsers: () => json<PlatformUser[]>('/auth/users'),

    createUser: (fields: NewUserFields) =>
      json<PlatformUser>('/auth/users', { method: 'POST', body: body(fields) }),

    updateUser: (id: string, patch: UserPatch) =>
      json<PlatformUser>(`/auth/users/${id}`, { method: 'PATCH', body: body(patch) }),

    deleteUser: (id: string) =>
      json<void>(`/auth/users/${id}`, { method: 'DELETE' }),

    setTempPassword: (id: string, senha: string, enviarEmail = false) =>
      json<PlatformUser>(`/auth/users/${id}/temp-password`, {
        method: 'POST',
        body: body({ senha, enviarEmail }),
      }),

    async getKv<T = unknown>(key: string): Promise<T | null> {
      const answer = await json<{ value?: T | null } | undefined>(`/kv/${enc(key)}`);
      return answer?.value ?? null;
    },

    putKv: (key: string, value: unknown) =>
      json<void>(`/kv/${enc(key)}`, { method: 'PUT', body: body(value) }),

    listProperties: <T = SavedProperty>() => json<T[]>('/theses'),

    getProperty: <T = SavedProperty>(id: string) => json<T>(`/theses/${enc(id)}`),

    putProperty: (record: { id: string }) =>
      json<void>(`/theses/${enc(record.id)}`, { method: 'PUT', body: body(record) }),

    /** The record with its version stamp (null when the platform gives none). */
    async getPropertyVersion<T = SavedProperty>(id: string): Promise<{ record: T; stamp: string | null }> {
      let stamp: string | null = null;
      const out = await exchange(`/theses/${enc(id)}`, { method: 'GET' }, true, (res) => {
        stamp = stampOf(res.headers.get('ETag'));
        return readText(res);
      });
      if (!out.ok) throw new ApiError(out.status, out.value);
      return { record: JSON.parse(out.value) as T, stamp };
    },

    /**
     * Writes the record only over the version `baseStamp` names (412 otherwise, so a stale copy
     * never replaces a newer one); without a base stamp the write is unconditional. Resolves with
     * the new stamp.
     */
    async putPropertyOver(record: { id: string }, baseStamp: string | null): Promise<string | null> {
      const headers: Record<string, string> = baseStamp === null ? {} : { 'If-Match': `"${baseStamp}"` };
      let stamp: string | null = null;
      const out = await exchange(
        `/theses/${enc(record.id)}`,
        { method: 'PUT', body: body(record), headers },
        true,
        (res) => {
          stamp = stampOf(res.headers.get('ETag'));
          return readText(res);
        },
      );
      if (!out.ok) throw new ApiError(out.status, out.value);
      return stamp;
    },

    deleteProperty: (id: string) => json<void>(`/theses/${enc(id)}`, { method: 'DELETE' }),

    getSyncState: () => json<SyncState>('/sync/state'),

    async putBlob(scope: string, kind: string, name: string, bytes: BodyInit, contentType: string) {
      const out = await exchange(
        blobPath(scope, kind, name),
        { method: 'PUT', body: bytes, headers: { 'Content-Type': contentType } },
        true,
        readText,
      );
      if (!out.ok) throw new ApiError(out.status, out.value);
    },

    /** The stored bytes, or null when the platform has none. */
    async getBlob(scope: string, kind: string, name: string): Promise<Uint8Array | null> {
      const out = await exchange(blobPath(scope, kind, name), { method: 'GET' }, true, async (res) =>
        res.ok ? new Uint8Array(await res.arrayBuffer()) : null,
      );
      if (out.status === 404) return null;
      if (!out.ok || !out.value) throw new ApiError(out.status, '');
      return out.value;
    },

    /** Gone already (404) counts as done; any other refusal throws, so the caller can try again. */
    async deleteBlob(scope: string, kind: string, name: string): Promise<void> {
      const out = await exchange(blobPath(scope, kind, name), { method: 'DELETE' }, true, readText);
      if (!out.ok && out.status !== 404) throw new ApiError(out.status, out.value);
    },
  };
}

function blobPath(scope: string, kind: string, name: string): string {
  return `/blobs/${enc(scope)}/${kind}/${enc(name)}`;
}

// Error bodies are best-effort; a 2xx body that cannot be read is a transport failure.
async function readText(res: Response): Promise<string> {
  if (res.ok) return res.text();
  return res.text().catch(() => '');
}

export type PlatformApi = ReturnType<typeof createPlatformApi>;

export const platformApi: PlatformApi = createPlatformApi({ base: platformBaseUrl() });
