// Operations of the session: sign-in, start-up check of a stored session, passwords and the
// team list the administration panel edits. The platform is the authority; the store keeps
// its latest answers.

import type { Store } from '../../common/store';
import {
  isApiError,
  platformApi,
  type NewUserFields,
  type PlatformApi,
  type PlatformUser,
  type RegistrationFields,
  type UserPatch,
} from '../../platform/platformApi';
import { sessionStore, type SessionState } from './sessionStore';
import { toTeamUser, type TeamUser } from '../teamUser';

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

function withCurrent(state: SessionState, users: TeamUser[], currentUserId: string | null): SessionState {
  return { ...state, users, currentUserId, user: users.find((u) => u.id === currentUserId) ?? null };
}

export function createSessionActions(store: Store<SessionState>, api: SessionApi) {
  let bootstrapping: Promise<void> | null = null;

  const set = (change: (s: SessionState) => SessionState) => store.setState(change);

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
    return mapped;
  }

  const actions = {
    bootstrap(): Promise<void> {
      if (store.getState().ready) return Promise.resolve();
      bootstrapping ??= (async () => {
        let users: TeamUser[] = [];
        let currentUserId: string | null = null;
        if (api.hasSession()) {
          try {
            const me = await api.bootstrapSession();
            users = await teamWith(me);
            currentUserId = me.id;
          } catch {
            api.logout();
          }
        }
        set((s) => ({ ...withCurrent(s, users, currentUserId), ready: true }));
      })();
      return bootstrapping;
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
      set((s) => ({ ...withCurrent(s, users, me.id), loggedInAt: new Date().toISOString() }));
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

    logout(): void {
      api.logout();
      set((s) => ({ ...withCurrent(s, [], null), loggedInAt: null, entered: false }));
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
