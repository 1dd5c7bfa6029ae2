import { createStore } from '../../common/store';
import type { TeamUser } from '../teamUser';

export type SessionUser = TeamUser;

export interface SessionState {
  users: TeamUser[];
  currentUserId: string | null;
  /** The current user's entry of `users`, kept alongside for the views that only need it. */
  user: TeamUser | null;
  /** Changes on every fresh sign-in; the shell then shows Home. */
  loggedInAt: string | null;
  /** The start-up check of a stored session has finished. */
  ready: boolean;
  /** The entry gate has been passed. */
  entered: boolean;
  /**
   * The stored session could not be checked because the server did not answer. With a user
   * (the one remembered on this machine) the workspace works from local data until the server
   * confirms; without one the sign-in form says the server is unreachable.
   */
  offline: boolean;
}

export const INITIAL_SESSION: SessionState = {
  users: [],
  currentUserId: null,
  user: null,
  loggedInAt: null,
  ready: false,
  entered: false,
  offline: false,
};

export const sessionStore = createStore<SessionState>(INITIAL_SESSION);
