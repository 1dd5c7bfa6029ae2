import { createStore } from '../common/store';
import type { PermissionHolder } from '../common/permissions';
import {
  activateMode,
  enforcePermissions,
  navigateToMode,
  showHome,
  showInternal,
  toggleMode,
  type CrmSubtab,
  type ModeKey,
  type ShellState,
} from './modes';
import { readShellState, writeShellState } from './shellPersistence';
import { applyTheme, currentTheme, type Theme } from './theme';

export interface ShellStoreState extends ShellState {
  theme: Theme;
}

function browserStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function initialState(): ShellStoreState {
  const storage = browserStorage();
  const persisted = storage
    ? readShellState(storage)
    : readShellState({ getItem: () => null });
  return { ...persisted, theme: currentTheme() };
}

export const shellStore = createStore<ShellStoreState>(initialState());

// Every change is written at once: the layout comes back exactly as left.
shellStore.subscribe(() => {
  const storage = browserStorage();
  if (storage) writeShellState(storage, shellStore.getState());
});

function update(change: (state: ShellStoreState) => ShellState): void {
  shellStore.setState((state) => {
    const next = change(state);
    return next === state ? state : { ...state, ...next };
  });
}

export const shellActions = {
  toggleMode: (mode: ModeKey) => update((s) => toggleMode(s, mode)),
  showHome: () => update(showHome),
  showInternal: () => update(showInternal),
  activateMode: (mode: ModeKey) => update((s) => activateMode(s, mode)),
  navigate: (user: PermissionHolder | null, mode: ModeKey, crmSubtab?: CrmSubtab) =>
    update((s) => navigateToMode(s, user, mode, crmSubtab)),
  setCrmSubtab: (crmSubtab: CrmSubtab) =>
    update((s) => (s.crmSubtab === crmSubtab ? s : { ...s, crmSubtab })),
  enforce: (user: PermissionHolder | null) => update((s) => enforcePermissions(s, user)),
  afterSignIn: () => update((s) => ({ ...s, home: true, internal: false })),
  toggleTheme: () => {
    const theme: Theme = shellStore.getState().theme === 'dark' ? 'light' : 'dark';
    applyTheme(theme);
    shellStore.setState((s) => ({ ...s, theme }));
  },
};
