import { STORAGE_KEYS } from '../storageKeys';
import { isCrmSubtab, isModeKey, type ModeKey, type ShellState } from './modes';

export const SHELL_KEYS = {
  openModes: STORAGE_KEYS.openModes,
  legacyTopMode: STORAGE_KEYS.legacyTopMode,
  activeMode: STORAGE_KEYS.activeMode,
  home: STORAGE_KEYS.home,
  internal: STORAGE_KEYS.internal,
  crmSubtab: STORAGE_KEYS.crmSubtab,
} as const;

type Reader = Pick<Storage, 'getItem'>;
type Writer = Pick<Storage, 'setItem'>;

function read(storage: Reader, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

function readOpenModes(storage: Reader): ModeKey[] {
  const raw = read(storage, SHELL_KEYS.openModes);
  if (raw !== null) {
    try {
      const parsed: unknown = JSON.parse(raw);
      if (Array.isArray(parsed)) {
        const modes = [...new Set(parsed.filter(isModeKey))];
        if (modes.length > 0) return modes;
      }
    } catch {
      // falls through to the legacy key
    }
  }
  const legacy = read(storage, SHELL_KEYS.legacyTopMode);
  return isModeKey(legacy) ? [legacy] : ['imoveis'];
}

/** Reads the shell's persisted state; absent or invalid values take their defaults. */
export function readShellState(storage: Reader): ShellState {
  const openModes = readOpenModes(storage);
  const storedActive = read(storage, SHELL_KEYS.activeMode);
  const activeMode =
    isModeKey(storedActive) && openModes.includes(storedActive)
      ? storedActive
      : (openModes[0] as ModeKey);
  const home = read(storage, SHELL_KEYS.home) !== '0';
  const internal = read(storage, SHELL_KEYS.internal) === '1';
  const crm = read(storage, SHELL_KEYS.crmSubtab);
  return {
    openModes,
    activeMode,
    // Home and Internal exclude each other; Home, the default view, wins a conflict.
    home,
    internal: internal && !home,
    crmSubtab: isCrmSubtab(crm) ? crm : 'empresas',
  };
}

export function writeShellState(storage: Writer, state: ShellState): void {
  const entries: [string, string][] = [
    [SHELL_KEYS.openModes, JSON.stringify(state.openModes)],
    [SHELL_KEYS.activeMode, state.activeMode],
    [SHELL_KEYS.home, state.home ? '1' : '0'],
    [SHELL_KEYS.internal, state.internal ? '1' : '0'],
    [SHELL_KEYS.crmSubtab, state.crmSubtab],
  ];
  for (const [key, value] of entries) {
    try {
      storage.setItem(key, value);
    } catch {
      // A full or blocked storage only loses the layout, never work.
    }
  }
}
