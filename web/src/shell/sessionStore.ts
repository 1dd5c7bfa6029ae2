import { createStore } from '../common/store';
import type { PermissionHolder } from '../common/permissions';

/** The signed-in user as the shell needs it; sign-in fills the rest of the record. */
export interface SessionUser extends PermissionHolder {
  id: string;
  nome: string;
  email: string;
}

export interface SessionState {
  user: SessionUser | null;
  /** Changes on every fresh sign-in; the shell then shows Home. */
  loggedInAt: string | null;
}

export const sessionStore = createStore<SessionState>({ user: null, loggedInAt: null });
