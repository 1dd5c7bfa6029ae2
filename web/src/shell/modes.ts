import { hasPermission, type PermissionHolder, type PermissionKey } from '../common/permissions';

export type ModeKey = 'empresas' | 'imoveis' | 'teses' | 'multi';
export type CrmSubtab = 'stage' | 'empresas' | 'contatos';

export interface ModeInfo {
  key: ModeKey;
  label: string;
  permission: PermissionKey;
  toggleLabel: string;
  accent: 'violet' | 'accent' | 'amber' | 'sky';
}

/** Fixed display order; it also decides the fallbacks. */
export const MODES: readonly ModeInfo[] = [
  { key: 'empresas', label: 'CRM', permission: 'crm', toggleLabel: 'CRM', accent: 'violet' },
  { key: 'imoveis', label: 'Imóveis', permission: 'imoveis', toggleLabel: 'Imóveis', accent: 'accent' },
  { key: 'teses', label: 'Teses', permission: 'teses', toggleLabel: 'Teses', accent: 'amber' },
  { key: 'multi', label: 'Multi-teses', permission: 'multi', toggleLabel: 'Multi-teses', accent: 'sky' },
];

export const HEADER_TOGGLE_ORDER: readonly ModeKey[] = ['imoveis', 'teses', 'multi', 'empresas'];
export const CRM_SUBTABS: readonly { key: CrmSubtab; label: string }[] = [
  { key: 'stage', label: 'Stage' },
  { key: 'empresas', label: 'Empresas' },
  { key: 'contatos', label: 'Contatos' },
];

export function isModeKey(value: unknown): value is ModeKey {
  return MODES.some((m) => m.key === value);
}

export function isCrmSubtab(value: unknown): value is CrmSubtab {
  return CRM_SUBTABS.some((t) => t.key === value);
}

export function modeInfo(mode: ModeKey): ModeInfo {
  return MODES.find((m) => m.key === mode) as ModeInfo;
}

export function modePermission(mode: ModeKey): PermissionKey {
  return modeInfo(mode).permission;
}

export interface ShellState {
  openModes: ModeKey[];
  activeMode: ModeKey;
  home: boolean;
  internal: boolean;
  crmSubtab: CrmSubtab;
}

/** Open modes the user may use, in the fixed order. */
export function visibleModes(state: ShellState, user: PermissionHolder | null): ModeKey[] {
  return MODES.filter(
    (m) => state.openModes.includes(m.key) && hasPermission(user, m.permission),
  ).map((m) => m.key);
}

export function effectiveActiveMode(
  state: ShellState,
  user: PermissionHolder | null,
): ModeKey | null {
  const visible = visibleModes(state, user);
  if (visible.includes(state.activeMode)) return state.activeMode;
  return visible[0] ?? null;
}

/** Header toggle of a mode. */
export function toggleMode(state: ShellState, mode: ModeKey): ShellState {
  if (state.home || state.internal) {
    return {
      ...state,
      home: false,
      internal: false,
      openModes: state.openModes.includes(mode) ? state.openModes : [...state.openModes, mode],
      activeMode: mode,
    };
  }
  if (!state.openModes.includes(mode)) return { ...state, openModes: [...state.openModes, mode] };
  // A sole open mode cannot be closed.
  if (state.openModes.length <= 1) return state;
  const openModes = state.openModes.filter((m) => m !== mode);
  const activeMode =
    state.activeMode === mode ? (openModes[openModes.length - 1] as ModeKey) : state.activeMode;
  return { ...state, openModes, activeMode };
}

export function showHome(state: ShellState): ShellState {
  return { ...state, home: true, internal: false };
}

export function showInternal(state: ShellState): ShellState {
  return { ...state, home: false, internal: true };
}

/** Pressing an inactive mode line. */
export function activateMode(state: ShellState, mode: ModeKey): ShellState {
  if (!state.openModes.includes(mode) || state.activeMode === mode) return state;
  return { ...state, activeMode: mode };
}

/** A navigation event: switch to the mode when the user may use it, else change nothing. */
export function navigateToMode(
  state: ShellState,
  user: PermissionHolder | null,
  mode: ModeKey,
  crmSubtab?: CrmSubtab,
): ShellState {
  if (!hasPermission(user, modePermission(mode))) return state;
  return {
    ...state,
    home: false,
    internal: false,
    openModes: state.openModes.includes(mode) ? state.openModes : [...state.openModes, mode],
    activeMode: mode,
    crmSubtab: crmSubtab ?? state.crmSubtab,
  };
}

/** One step of the permission rules; applied until nothing changes. */
function enforceOnce(state: ShellState, user: PermissionHolder): ShellState {
  if (state.home && !hasPermission(user, 'home')) return { ...state, home: false };
  if (state.internal && !hasPermission(user, 'internal')) return { ...state, internal: false };
  if (state.home || state.internal) return state;
  if (hasPermission(user, modePermission(state.activeMode))) return state;
  const fallback =
    MODES.find((m) => state.openModes.includes(m.key) && hasPermission(user, m.permission)) ??
    MODES.find((m) => hasPermission(user, m.permission));
  if (fallback) {
    return {
      ...state,
      openModes: state.openModes.includes(fallback.key)
        ? state.openModes
        : [...state.openModes, fallback.key],
      activeMode: fallback.key,
    };
  }
  if (hasPermission(user, 'home')) return { ...state, home: true };
  return state;
}

/** Keeps what is shown within what a signed-in user may use. */
export function enforcePermissions(state: ShellState, user: PermissionHolder | null): ShellState {
  if (!user) return state;
  let current = state;
  for (let i = 0; i < 4; i++) {
    const next = enforceOnce(current, user);
    if (next === current) return current;
    current = next;
  }
  return current;
}
