// Operations of the session: sign-in, start-up check of a stored session, passwords and the
// team list the administration panel edits. The platform is the authority; the store keeps
// its latest answers.

import type { Store } from '../../common/store';
import {
  isApiError,
  isSessionRefusal,
  platformApi,
  type NewUserFields,
  type PlatformApi,
  type PlatformUser,
  type RegistrationFields,
  type UserPatch,
} from '../../platform/platformApi';
import { STORAGE_KEYS } from '../../storageKeys';
import { hydrateAll, signOutAll } from './entrySteps';
import { sessionStore, type SessionState } from './sessionStore';
import { toTeamUser, type TeamUser } from '../teamUser';

/** First pause before asking the server again about a session opened without it; doubles up to the cap. */
export const CONFIRM_FIRST_MS = 2000;
export const CONFIRM_MAX_MS = 15_000;

export type LoginResult =
  | { status: 'ok'; userId: string }
  | { status: 'must-change'; userId: string }
  | { status: 'bad-credentials' }
  | { status: 'unreachable' };

type SessionApi = Pick<
  PlatformApi,
  | 'hasSession'
  | 'login'
  | 'bootstrapSession'
  | 'logout'
  | 'register'
  | 'changePassword'
  | 'requestReset'
  | 'listUsers'
  | 'createUser'
  | 'updateUser'
  | 'deleteUser'
  | 'setTempPassword'
>;

/** A failure that says nothing about the credentials: no answer, or the server broke. */
export function isUnreachable(error: unknown): boolean {
  return !isApiError(error) || error.status >= 500;
}

/** The last signed-in user's public profile, kept on this machine for a start without the server. */
export interface RememberedUser {
  read(): TeamUser | null;
  write(user: TeamUser | null): void;
}

function pageRememberedUser(): RememberedUser {
  const storage = (): Storage | null => {
    try {
      return globalThis.localStorage ?? null;
    } catch {
      return null;
    }
  };
  return {
    read() {
      try {
        const user = JSON.parse(storage()?.getItem(STORAGE_KEYS.lastUser) ?? 'null') as TeamUser | null;
        return user && typeof user === 'object' && typeof user.id === 'string' ? user : null;
      } catch {
        return null;
      }
    },
    write(user) {
      try {
        if (user) storage()?.setItem(STORAGE_KEYS.lastUser, JSON.stringify(user));
        else storage()?.removeItem(STORAGE_KEYS.lastUser);
      } catch {
        // Without it the next start without the server shows the sign-in form.
      }
    },
  };
}

export interface SessionDeps {
  remembered?: RememberedUser;
  /** Runs the areas' hydration again once a session opened without the server is confirmed. */
  rehydrate?: () => Promise<unknown>;
  /** The areas' sign-out steps (sending what waits, putting the workspace away). */
  signOutSteps?: () => Promise<unknown>;
  target?: Pick<Window, 'addEventListener' | 'removeEventListener'> | null;
}

function withCurrent(state: SessionState, users: TeamUser[], currentUserId: string | null): SessionState {
  return { ...state, users, currentUserId, user: users.find((u) => u.id === currentUserId) ?? null };
}

export function createSessionActions(store: Store<SessionState>, api: SessionApi, deps: SessionDeps = {}) {
  const remembered = deps.remembered ?? pageRememberedUser();
  const rehydrate = deps.rehydrate ?? hydrateAll;
  const signOutSteps = deps.signOutSteps ?? signOutAll;
  const target = deps.target === undefined ? (typeof window === 'undefined' ? null : window) : deps.target;
  let bootstrapping: Promise<void> | null = null;
  let confirmTimer: ReturnType<typeof setTimeout> | null = null;
  let confirmPause = CONFIRM_FIRST_MS;
  let confirming: Promise<void> | null = null;

  const set = (change: (s: SessionState) => SessionState) => store.setState(change);

  function remember(state: SessionState): void {
    if (state.user) remembered.write(state.user);
  }

  const onOnline = () => void actions.confirm();

  function stopConfirming(): void {
    if (confirmTimer) clearTimeout(confirmTimer);
    confirmTimer = null;
    target?.removeEventListener('online', onOnline);
  }

  function scheduleConfirm(): void {
    if (confirmTimer) clearTimeout(confirmTimer);
    confirmTimer = setTimeout(() => {
      confirmTimer = null;
      void actions.confirm();
    }, confirmPause);
    confirmPause = Math.min(CONFIRM_MAX_MS, confirmPause * 2);
  }

  async function teamWith(me: PlatformUser): Promise<TeamUser[]> {
    try {
      const list = await api.listUsers();
      const users = list.map(toTeamUser);
      return users.some((u) => u.id === me.id) ? users : [...users, toTeamUser(me)];
    } catch {
      // Members may not be allowed to list the team.
      return [toTeamUser(me)];
    }
  }

  function replace(user: PlatformUser): TeamUser {
    const mapped = toTeamUser(user);
    set((s) => {
      const users = s.users.some((u) => u.id === mapped.id)
        ? s.users.map((u) => (u.id === mapped.id ? mapped : u))
        : [...s.users, mapped];
      return withCurrent(s, users, s.currentUserId);
    });
    if (mapped.id === store.getState().currentUserId) remember(store.getState());
    return mapped;
  }

  const actions = {
    bootstrap(): Promise<void> {
      if (store.getState().ready) return Promise.resolve();
      bootstrapping ??= (async () => {
        let users: TeamUser[] = [];
        let currentUserId: string | null = null;
        let offline = false;
        if (api.hasSession()) {
          try {
            const me = await api.bootstrapSession();
            users = await teamWith(me);
            currentUserId = me.id;
          } catch (error) {
            const known = remembered.read();
            if (isApiError(error) && isSessionRefusal(error.status)) {
              api.logout();
              remembered.write(null);
            } else {
              // The tokens stay: they are renewed when the server answers again.
              offline = true;
              if (known) {
                users = [known];
                currentUserId = known.id;
              }
            }
          }
        }
        set((s) => ({ ...withCurrent(s, users, currentUserId), ready: true, offline }));
        if (offline && currentUserId !== null) {
          confirmPause = CONFIRM_FIRST_MS;
          target?.addEventListener('online', onOnline);
          scheduleConfirm();
        } else if (!offline) {
          remember(store.getState());
        }
      })();
      return bootstrapping;
    },

    /**
     * Asks the server about a session opened without it: confirmed, the areas hydrate from the
     * platform; refused, the user is signed out; still no answer, asked again later.
     */
    confirm(): Promise<void> {
      if (!store.getState().offline) return Promise.resolve();
      confirming ??= (async () => {
        try {
          const me = await api.bootstrapSession();
          if (!store.getState().offline) return;
          const users = await teamWith(me);
          stopConfirming();
          set((s) => ({ ...withCurrent(s, users, me.id), offline: false }));
          remember(store.getState());
          await rehydrate();
        } catch (error) {
          if (!store.getState().offline) return;
          if (isApiError(error) && isSessionRefusal(error.status)) await actions.logout();
          else scheduleConfirm();
        }
      })().finally(() => {
        confirming = null;
      });
      return confirming;
    },

    currentUser: (): TeamUser | null => store.getState().user,

    sessionValid(): boolean {
      const user = store.getState().user;
      return Boolean(user && user.ativo && !user.senhaTemporaria && api.hasSession());
    },

    async login(email: string, senha: string): Promise<LoginResult> {
      let me: PlatformUser;
      try {
        me = await api.login(email, senha);
      } catch (error) {
        return { status: isUnreachable(error) ? 'unreachable' : 'bad-credentials' };
      }
      const users = await teamWith(me);
      stopConfirming();
      set((s) => ({ ...withCurrent(s, users, me.id), loggedInAt: new Date().toISOString(), offline: false }));
      remember(store.getState());
      return me.senhaTemporaria ? { status: 'must-change', userId: me.id } : { status: 'ok', userId: me.id };
    },

    async setNewPassword(userId: string, novaSenha: string): Promise<void> {
      const updated = toTeamUser(await api.changePassword(novaSenha));
      set((s) => {
        const users = s.users.some((u) => u.id === updated.id)
          ? s.users.map((u) => (u.id === updated.id ? updated : u))
          : [...s.users, updated];
        return withCurrent(s, users, updated.id || userId);
      });
      remember(store.getState());
    },

    async requestReset(email: string): Promise<true> {
      await api.requestReset(email.trim()).catch(() => undefined);
      return true;
    },

    register(data: RegistrationFields): Promise<void> {
      return api.register({
        nome: data.nome.trim(),
        email: data.email.trim(),
        empresa: data.empresa.trim(),
        cargo: data.cargo.trim(),
        telefone: data.telefone.trim(),
      });
    },

    /** Sends what still waits (briefly), puts the user's workspace away, then forgets the session. */
    async logout(): Promise<void> {
      stopConfirming();
      if (store.getState().currentUserId !== null) await signOutSteps();
      api.logout();
      remembered.write(null);
      set((s) => ({ ...withCurrent(s, [], null), loggedInAt: null, entered: false, offline: false }));
    },

    enter(): void {
      set((s) => (s.entered ? s : { ...s, entered: true }));
    },

    async addUser(fields: Partial<NewUserFields> & Pick<NewUserFields, 'nome' | 'email'>): Promise<TeamUser> {
      const created = await api.createUser({
        nome: fields.nome.trim(),
        email: fields.email.trim(),
        role: fields.role === 'admin' ? 'admin' : 'membro',
        empresa: (fields.empresa ?? '').trim(),
        cargo: (fields.cargo ?? '').trim(),
        telefone: (fields.telefone ?? '').trim(),
      });
      return replace(created);
    },

    async removeUser(id: string): Promise<void> {
      await api.deleteUser(id);
      set((s) => withCurrent(s, s.users.filter((u) => u.id !== id), s.currentUserId));
    },

    async setActive(id: string, ativo: boolean): Promise<TeamUser> {
      return replace(await api.updateUser(id, { ativo }));
    },

    async setTempPassword(id: string, senha: string, enviarEmail = false): Promise<TeamUser> {
      return replace(await api.setTempPassword(id, senha, enviarEmail));
    },

    async updateUser(id: string, patch: UserPatch): Promise<TeamUser> {
      return replace(await api.updateUser(id, patch));
    },

    /** Who wrote a comment or a message. */
    currentAuthor(): { author_id: string | null; author_nome: string | null } {
      const user = store.getState().user;
      return { author_id: user?.id ?? null, author_nome: user?.nome ?? null };
    },

    userColour(id: string): string | null {
      return store.getState().users.find((u) => u.id === id)?.cor ?? null;
    },
  };
  return actions;
}

export type SessionActions = ReturnType<typeof createSessionActions>;

export const sessionActions: SessionActions = createSessionActions(sessionStore, platformApi);
