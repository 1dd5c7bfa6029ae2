import { afterEach, describe, expect, it, vi } from 'vitest';
import { createStore } from '../../common/store';
import { ApiError, type PlatformUser } from '../../platform/platformApi';
import { INITIAL_SESSION, type SessionState } from './sessionStore';
import { SPLASH, runSplash } from './entrySteps';
import { CONFIRM_FIRST_MS, createSessionActions } from './session';
import { toTeamUser, type TeamUser } from '../teamUser';

const user = (over: Partial<PlatformUser> = {}): PlatformUser => ({
  id: 'u1',
  nome: 'Ana',
  email: 'ana@orv.test',
  role: 'membro',
  ativo: true,
  temSenha: true,
  senhaTemporaria: false,
  resetSolicitado: false,
  resetLiberado: false,
  criadoEm: '',
  ultimoAcessoEm: null,
  cor: '#123456',
  ...over,
});

function fakeApi(over: Record<string, unknown> = {}) {
  let session = false;
  const api = {
    hasSession: () => session,
    login: vi.fn(async () => {
      session = true;
      return user();
    }),
    bootstrapSession: vi.fn(async () => user()),
    logout: vi.fn(() => {
      session = false;
    }),
    register: vi.fn(async () => undefined),
    changePassword: vi.fn(async () => user()),
    requestReset: vi.fn(async () => undefined),
    listUsers: vi.fn(async () => [user(), user({ id: 'u2', nome: 'Bia' })]),
    createUser: vi.fn(async () => user({ id: 'u3' })),
    updateUser: vi.fn(async () => user()),
    deleteUser: vi.fn(async () => undefined),
    setTempPassword: vi.fn(async () => user()),
    ...over,
  };
  return { api, setSession: (v: boolean) => (session = v) };
}

function memoryRemembered(initial: TeamUser | null = null) {
  let kept = initial;
  return { read: () => kept, write: (user: TeamUser | null) => void (kept = user), kept: () => kept };
}

function setup(over: Record<string, unknown> = {}, remembered = memoryRemembered()) {
  const store = createStore<SessionState>(INITIAL_SESSION);
  const { api, setSession } = fakeApi(over);
  const rehydrate = vi.fn(async () => undefined);
  const signOutSteps = vi.fn(async () => undefined);
  const actions = createSessionActions(store, api as never, { remembered, rehydrate, signOutSteps, target: null });
  return { store, api, setSession, actions, remembered, rehydrate, signOutSteps };
}

describe('sign-in', () => {
  it.each([
    ['a plain password', async () => user(), { status: 'ok', userId: 'u1' }],
    ['a temporary password', async () => user({ senhaTemporaria: true }), { status: 'must-change', userId: 'u1' }],
    ['refused credentials', async () => Promise.reject(new ApiError(401, 'x')), { status: 'bad-credentials' }],
    ['a disabled account', async () => Promise.reject(new ApiError(403, 'x')), { status: 'bad-credentials' }],
    ['too many attempts', async () => Promise.reject(new ApiError(429, 'x')), { status: 'bad-credentials' }],
    ['no network', async () => Promise.reject(new TypeError('Failed to fetch')), { status: 'unreachable' }],
    ['a time-out', async () => Promise.reject(new DOMException('t', 'AbortError')), { status: 'unreachable' }],
    ['a broken server', async () => Promise.reject(new ApiError(502, 'x')), { status: 'unreachable' }],
  ])('%s', async (_name, login, expected) => {
    const { actions, store } = setup({ login: vi.fn(login) });
    expect(await actions.login('ana@orv.test', 'x')).toEqual(expected);
    const signedIn = 'userId' in expected;
    expect(store.getState().loggedInAt !== null).toBe(signedIn);
    expect(store.getState().user?.id ?? null).toBe(signedIn ? 'u1' : null);
  });

  it('holds only the signed-in user when the team cannot be listed', async () => {
    const { actions, store } = setup({ listUsers: vi.fn(async () => Promise.reject(new ApiError(403, ''))) });
    await actions.login('ana@orv.test', 'x');
    expect(store.getState().users.map((u) => u.id)).toEqual(['u1']);
    expect(actions.sessionValid()).toBe(true);
  });

  it('signs out completely', async () => {
    const { actions, store, api, remembered, signOutSteps } = setup();
    await actions.login('ana@orv.test', 'x');
    expect(remembered.kept()?.id).toBe('u1');
    actions.enter();
    await actions.logout();
    expect(signOutSteps).toHaveBeenCalled();
    expect(api.logout).toHaveBeenCalled();
    expect(remembered.kept()).toBeNull();
    expect(store.getState()).toMatchObject({ users: [], currentUserId: null, user: null, loggedInAt: null, entered: false });
    expect(actions.sessionValid()).toBe(false);
  });
});

describe('start-up check of a stored session', () => {
  it('loads the team once, however often it is asked', async () => {
    const { actions, store, api, setSession } = setup();
    setSession(true);
    await Promise.all([actions.bootstrap(), actions.bootstrap()]);
    await actions.bootstrap();
    expect(api.bootstrapSession).toHaveBeenCalledTimes(1);
    expect(store.getState()).toMatchObject({ ready: true, currentUserId: 'u1' });
    expect(store.getState().users).toHaveLength(2);
    // A sign-in stamp comes only from an explicit sign-in.
    expect(store.getState().loggedInAt).toBeNull();
  });

  it('forgets a session the platform refuses and is ready without a user', async () => {
    const { actions, store, api, setSession } = setup({
      bootstrapSession: vi.fn(async () => Promise.reject(new ApiError(401, 'expirado'))),
    });
    setSession(true);
    await actions.bootstrap();
    expect(api.logout).toHaveBeenCalled();
    expect(store.getState()).toMatchObject({ ready: true, currentUserId: null, users: [] });
  });

  // The server did not answer at start: the remembered user works from local data with the
  // tokens kept, and the session is asked again until the server confirms or refuses it.
  it.each([
    ['no answer, then confirmed', new TypeError('Failed to fetch'), true, 'confirmed', { currentUserId: 'u1', offline: false }],
    ['a 503, then confirmed', new ApiError(503, ''), true, 'confirmed', { currentUserId: 'u1', offline: false }],
    ['no answer, then refused', new TypeError('Failed to fetch'), true, 'refused', { currentUserId: null, offline: false }],
    ['no answer and nobody remembered', new TypeError('Failed to fetch'), false, null, { currentUserId: null, offline: true }],
    ['a 404 from a wrong address', new ApiError(404, ''), true, 'confirmed', { currentUserId: 'u1', offline: false }],
  ])('start with %s', async (_label, failure, known, then, after) => {
    vi.useFakeTimers();
    const bootstrapSession = vi.fn(async (): Promise<PlatformUser> => Promise.reject(failure));
    const { actions, store, api, setSession, rehydrate, remembered } = setup(
      { bootstrapSession },
      memoryRemembered(known ? toTeamUser(user()) : null),
    );
    setSession(true);
    await actions.bootstrap();
    expect(api.logout).not.toHaveBeenCalled();
    expect(store.getState()).toMatchObject({ ready: true, currentUserId: known ? 'u1' : null, offline: true });
    expect(actions.sessionValid()).toBe(known);

    await vi.advanceTimersByTimeAsync(CONFIRM_FIRST_MS);
    expect(bootstrapSession).toHaveBeenCalledTimes(known ? 2 : 1);
    if (then === 'confirmed') bootstrapSession.mockResolvedValue(user());
    if (then === 'refused') bootstrapSession.mockRejectedValue(new ApiError(401, 'expirado'));
    await vi.advanceTimersByTimeAsync(2 * CONFIRM_FIRST_MS);
    expect(store.getState()).toMatchObject(after);
    expect(rehydrate).toHaveBeenCalledTimes(then === 'confirmed' ? 1 : 0);
    expect(api.logout).toHaveBeenCalledTimes(then === 'refused' ? 1 : 0);
    expect(remembered.kept()?.id ?? null).toBe(then === 'refused' || !known ? null : 'u1');
    vi.useRealTimers();
  });

  it('is not a valid session while the password is temporary', async () => {
    const temporary = user({ senhaTemporaria: true });
    const { actions, setSession } = setup({
      bootstrapSession: vi.fn(async () => temporary),
      listUsers: vi.fn(async () => [temporary]),
    });
    setSession(true);
    await actions.bootstrap();
    expect(actions.currentUser()?.senhaTemporaria).toBe(true);
    expect(actions.sessionValid()).toBe(false);
  });
});

describe('team operations', () => {
  it('trims what it sends and keeps the list in step', async () => {
    const { actions, store, api } = setup();
    await actions.login('ana@orv.test', 'x');
    await actions.addUser({ nome: ' Caio ', email: ' caio@orv.test ' });
    expect(api.createUser).toHaveBeenCalledWith({
      nome: 'Caio',
      email: 'caio@orv.test',
      role: 'membro',
      empresa: '',
      cargo: '',
      telefone: '',
    });
    await actions.removeUser('u2');
    expect(store.getState().users.map((u) => u.id)).toEqual(['u1', 'u3']);
    await actions.register({ nome: ' N ', email: ' e@x ', empresa: ' ', cargo: 'c ', telefone: '(11) 9' });
    expect(api.register).toHaveBeenCalledWith({ nome: 'N', email: 'e@x', empresa: '', cargo: 'c', telefone: '(11) 9' });
    expect(actions.currentAuthor()).toEqual({ author_id: 'u1', author_nome: 'Ana' });
    expect(actions.userColour('u3')).toBe('#123456');
    expect(actions.userColour('zz')).toBeNull();
  });
});

describe('the splash stage', () => {
  afterEach(() => vi.useRealTimers());

  const never = () => new Promise<never>(() => undefined);

  it.each([
    { name: 'everything quick: the minimum stay decides', prefetch: async () => 1, hydrate: async () => 1, doneAt: SPLASH.minStayMs },
    { name: 'a hanging prefetch is waited 3.5 s', prefetch: never, hydrate: async () => 1, doneAt: SPLASH.prefetchBudgetMs },
    {
      name: 'failures are ignored',
      prefetch: async () => Promise.reject(new Error('x')),
      hydrate: () => {
        throw new Error('y');
      },
      doneAt: SPLASH.minStayMs,
    },
  ])('$name', async ({ prefetch, hydrate, doneAt }) => {
    vi.useFakeTimers();
    const progress: number[] = [];
    const onDone = vi.fn();
    runSplash({ prefetch, hydrate, onProgress: (p) => progress.push(p), onDone });
    await vi.advanceTimersByTimeAsync(doneAt + SPLASH.exitMs - 1);
    expect(onDone).not.toHaveBeenCalled();
    expect(progress.at(-1)).toBe(100);
    await vi.advanceTimersByTimeAsync(1);
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(progress[0]).toBe(6);
    expect(progress.slice(0, 3)).toEqual([6, 12, 18]);
    expect(Math.max(...progress.filter((p) => p !== 100))).toBeLessThanOrEqual(92);
  });

  it('waits for the hydration however long it takes, and a cancelled splash never enters', async () => {
    vi.useFakeTimers();
    let finish = () => undefined as void;
    const onDone = vi.fn();
    runSplash({
      prefetch: async () => 1,
      hydrate: () => new Promise<void>((r) => (finish = r)),
      onProgress: () => undefined,
      onDone,
    });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(onDone).not.toHaveBeenCalled();
    finish();
    await vi.advanceTimersByTimeAsync(SPLASH.exitMs);
    expect(onDone).toHaveBeenCalled();

    const cancelledDone = vi.fn();
    const run = runSplash({ prefetch: async () => 1, hydrate: async () => 1, onProgress: () => undefined, onDone: cancelledDone });
    await vi.advanceTimersByTimeAsync(500);
    run.cancel();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(cancelledDone).not.toHaveBeenCalled();
  });
});
