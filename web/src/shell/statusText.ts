import type { ModeKey } from './modes';

export interface PropertyTabStatus {
  isNew: boolean;
  pending: boolean;
  saved: boolean;
  /** Saved by hand and not edited since: true when that save added it to the base. */
  savedByHand?: { wasNew: boolean };
}

/** Where the saved edits stand against the platform. */
export interface SyncStatus {
  /** Properties saved on this machine and not yet on the platform. */
  unsynced: number;
  /** The last push failed; it is retried by itself. */
  failed: boolean;
  /** The active property has a saved edit on its way to the platform. */
  activePending: boolean;
  /** The active property's last push was merged with a colleague's version. */
  merge: { conflicts: number } | null;
}

/** What the workspace tells the footer: the open tab count and what the Imóveis line shows. */
export interface WorkspaceStatus {
  tabCount: number;
  active: 'general' | 'none' | PropertyTabStatus;
  sync?: SyncStatus;
}

function mergeText(conflicts: number): string {
  if (conflicts === 0) return 'salvo · mesclado com a edição de um colega';
  return `salvo · mesclado com a edição de um colega; em ${conflicts} campo(s) alterado(s) pelos dois ficou a sua versão (a do colega está no histórico)`;
}

export function footerStatus(
  view: { home: boolean; internal: boolean; activeMode: ModeKey | null },
  workspace: WorkspaceStatus,
): string {
  if (view.internal) return 'portfólio consolidado · só leitura';
  const sync = workspace.sync;
  // Never "salvo" for what the platform does not have: the edits wait on this machine.
  if (sync?.failed && sync.unsynced > 0) return `não sincronizado (${sync.unsynced}) · salvo neste computador`;
  if (view.home) return 'terminal de notícias e mercado';
  if (view.activeMode === 'imoveis') {
    const active = workspace.active;
    if (active === 'general') return `controle de imóveis · ${workspace.tabCount} aberto(s)`;
    if (active === 'none') return 'selecione um imóvel';
    if (active.isNew) return 'imóvel novo — não salvo';
    if (active.pending || sync?.activePending) return 'salvando…';
    if (sync?.merge) return mergeText(sync.merge.conflicts);
    if (active.saved) return 'salvo automaticamente';
    if (active.savedByHand) return active.savedByHand.wasNew ? 'imóvel adicionado à sua base' : 'alterações salvas';
  }
  return 'pronto';
}
