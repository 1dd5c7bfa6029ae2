import { describe, expect, it } from 'vitest';
import {
  effectiveActiveMode,
  enforcePermissions,
  navigateToMode,
  toggleMode,
  visibleModes,
  type ShellState,
} from './modes';
import { readShellState, writeShellState } from './shellPersistence';
import { footerStatus } from './statusText';

const base: ShellState = {
  openModes: ['imoveis'],
  activeMode: 'imoveis',
  home: false,
  internal: false,
  crmSubtab: 'empresas',
};
const admin = { role: 'admin' };
const member = (permissoes: Record<string, boolean>) => ({ role: 'membro', permissoes });

function storageOf(entries: Record<string, string>) {
  return { getItem: (key: string) => (key in entries ? (entries[key] as string) : null) };
}

describe('persisted shell state', () => {
  it.each([
    ['first start', {}, { openModes: ['imoveis'], activeMode: 'imoveis', home: true, internal: false, crmSubtab: 'empresas' }],
    ['duplicates and unknown entries dropped', { 'orv.app.openmodes.v1': '["teses","teses","xyz"]' }, { openModes: ['teses'], activeMode: 'teses' }],
    ['legacy top mode', { 'orv.app.topmode.v2': 'multi' }, { openModes: ['multi'] }],
    ['invalid legacy value', { 'orv.app.topmode.v2': 'nada' }, { openModes: ['imoveis'] }],
    ['broken JSON falls back', { 'orv.app.openmodes.v1': '[teses', 'orv.app.topmode.v2': 'teses' }, { openModes: ['teses'] }],
    ['empty list falls back', { 'orv.app.openmodes.v1': '[]' }, { openModes: ['imoveis'] }],
    ['active not open', { 'orv.app.openmodes.v1': '["teses","multi"]', 'orv.app.activemode.v1': 'imoveis' }, { activeMode: 'teses' }],
    ['active open', { 'orv.app.openmodes.v1': '["teses","multi"]', 'orv.app.activemode.v1': 'multi' }, { activeMode: 'multi' }],
    ['home hidden, internal shown', { 'orv.app.home.v1': '0', 'orv.app.internal.v1': '1' }, { home: false, internal: true }],
    ['internal only on "1"', { 'orv.app.home.v1': '0', 'orv.app.internal.v1': 'true' }, { internal: false }],
    ['crm sub-tab', { 'orv.crm.subtab.v1': 'stage' }, { crmSubtab: 'stage' }],
    ['invalid crm sub-tab', { 'orv.crm.subtab.v1': 'x' }, { crmSubtab: 'empresas' }],
  ])('%s', (_name, entries, expected) => {
    expect(readShellState(storageOf(entries))).toMatchObject(expected);
  });

  it('reads back what it wrote', () => {
    const written: Record<string, string> = {};
    const state: ShellState = { openModes: ['teses', 'empresas'], activeMode: 'empresas', home: false, internal: true, crmSubtab: 'contatos' };
    writeShellState({ setItem: (k: string, v: string) => { written[k] = v; } }, state);
    expect(readShellState(storageOf(written))).toEqual(state);
  });
});

describe('mode toggles and navigation', () => {
  it.each([
    ['sole open mode stays', base, 'imoveis', { openModes: ['imoveis'], activeMode: 'imoveis' }],
    ['opening keeps the active mode', base, 'teses', { openModes: ['imoveis', 'teses'], activeMode: 'imoveis' }],
    ['closing the active of three', { ...base, openModes: ['imoveis', 'teses', 'multi'], activeMode: 'teses' }, 'teses', { openModes: ['imoveis', 'multi'], activeMode: 'multi' }],
    ['closing an inactive one', { ...base, openModes: ['imoveis', 'teses'], activeMode: 'teses' }, 'imoveis', { openModes: ['teses'], activeMode: 'teses' }],
    ['from Home opens and activates', { ...base, home: true }, 'multi', { home: false, internal: false, openModes: ['imoveis', 'multi'], activeMode: 'multi' }],
    ['from Internal activates an open mode', { ...base, internal: true }, 'imoveis', { internal: false, openModes: ['imoveis'], activeMode: 'imoveis' }],
  ] as const)('%s', (_name, state, mode, expected) => {
    expect(toggleMode(state as ShellState, mode)).toMatchObject(expected);
  });

  it('switches only to modes the user may use', () => {
    const home = { ...base, home: true };
    expect(navigateToMode(home, member({ teses: false }), 'teses')).toBe(home);
    expect(navigateToMode(home, null, 'teses')).toBe(home);
    expect(navigateToMode(home, admin, 'empresas', 'stage')).toMatchObject({
      home: false,
      openModes: ['imoveis', 'empresas'],
      activeMode: 'empresas',
      crmSubtab: 'stage',
    });
  });
});

describe('permissions decide what is shown', () => {
  it.each([
    ['missing key allows', base, member({ crm: false }), base],
    ['forbidden active falls back to an open permitted mode', { ...base, openModes: ['imoveis', 'teses'] }, member({ imoveis: false }), { openModes: ['imoveis', 'teses'], activeMode: 'teses' }],
    ['else to the first permitted mode overall', base, member({ imoveis: false }), { openModes: ['imoveis', 'empresas'], activeMode: 'empresas' }],
    ['Home hidden when not allowed, then the mode rule runs', { ...base, home: true }, member({ home: false, imoveis: false, crm: false }), { home: false, openModes: ['imoveis', 'teses'], activeMode: 'teses' }],
    ['nothing permitted shows Home', base, member({ imoveis: false, teses: false, multi: false, crm: false }), { home: true }],
    ['nothing at all stays', base, member({ home: false, imoveis: false, teses: false, multi: false, crm: false }), base],
    ['Internal hidden when not allowed', { ...base, internal: true }, member({ internal: false }), { internal: false }],
  ] as const)('%s', (_name, state, user, expected) => {
    expect(enforcePermissions(state as ShellState, user)).toMatchObject(expected);
  });

  it('computes visible and effective active modes in the fixed order', () => {
    const state: ShellState = { ...base, openModes: ['multi', 'imoveis', 'empresas'], activeMode: 'multi' };
    expect(visibleModes(state, admin)).toEqual(['empresas', 'imoveis', 'multi']);
    expect(effectiveActiveMode(state, member({ multi: false }))).toBe('empresas');
    expect(effectiveActiveMode(state, member({ multi: false, crm: false, imoveis: false }))).toBeNull();
  });
});

describe('footer status', () => {
  it.each([
    [{ home: false, internal: true, activeMode: 'imoveis' }, { tabCount: 2, active: 'general' }, 'portfólio consolidado · só leitura'],
    [{ home: true, internal: false, activeMode: 'imoveis' }, { tabCount: 2, active: 'general' }, 'terminal de notícias e mercado'],
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 3, active: 'general' }, 'controle de imóveis · 3 aberto(s)'],
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 1, active: { isNew: true, pending: false, saved: false } }, 'imóvel novo — não salvo'],
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 1, active: { isNew: false, pending: true, saved: true } }, 'salvando…'],
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 1, active: { isNew: false, pending: false, saved: true } }, 'salvo automaticamente'],
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 1, active: { isNew: false, pending: false, saved: false } }, 'pronto'],
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 1, active: { isNew: false, pending: false, saved: false, savedByHand: { wasNew: true } } }, 'imóvel adicionado à sua base'],
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 1, active: { isNew: false, pending: false, saved: false, savedByHand: { wasNew: false } } }, 'alterações salvas'],
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 0, active: 'none' }, 'selecione um imóvel'],
    [{ home: false, internal: false, activeMode: 'teses' }, { tabCount: 0, active: 'general' }, 'pronto'],
    // An edit saved here but refused by or not reaching the platform is never called saved.
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 1, active: { isNew: false, pending: false, saved: true }, sync: { unsynced: 2, failed: true, activePending: true, merge: null } }, 'não sincronizado (2) · salvo neste computador'],
    [{ home: true, internal: false, activeMode: 'imoveis' }, { tabCount: 1, active: 'general', sync: { unsynced: 1, failed: true, activePending: false, merge: null } }, 'não sincronizado (1) · salvo neste computador'],
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 1, active: { isNew: false, pending: false, saved: true }, sync: { unsynced: 1, failed: false, activePending: true, merge: null } }, 'salvando…'],
    [{ home: false, internal: false, activeMode: 'imoveis' }, { tabCount: 1, active: { isNew: false, pending: false, saved: true }, sync: { unsynced: 0, failed: false, activePending: false, merge: { conflicts: 1 } } }, 'salvo · mesclado com a edição de um colega; em 1 campo(s) alterado(s) pelos dois ficou a sua versão (a do colega está no histórico)'],
  ] as const)('%j → %s', (view, workspace, expected) => {
    expect(footerStatus(view, workspace)).toBe(expected);
  });
});
