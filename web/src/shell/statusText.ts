import type { ModeKey } from './modes';

export interface PropertyTabStatus {
  isNew: boolean;
  pending: boolean;
  saved: boolean;
  /** Saved by hand and not edited since: true when that save added it to the base. */
  savedByHand?: { wasNew: boolean };
}

/** What the workspace tells the footer: the open tab count and what the Imóveis line shows. */
export interface WorkspaceStatus {
  tabCount: number;
  active: 'general' | 'none' | PropertyTabStatus;
}

export function footerStatus(
  view: { home: boolean; internal: boolean; activeMode: ModeKey | null },
  workspace: WorkspaceStatus,
): string {
  if (view.internal) return 'portfólio consolidado · só leitura';
  if (view.home) return 'terminal de notícias e mercado';
  if (view.activeMode === 'imoveis') {
    const active = workspace.active;
    if (active === 'general') return `controle de imóveis · ${workspace.tabCount} aberto(s)`;
    if (active === 'none') return 'selecione um imóvel';
    if (active.isNew) return 'imóvel novo — não salvo';
    if (active.pending) return 'salvando…';
    if (active.saved) return 'salvo automaticamente';
    if (active.savedByHand) return active.savedByHand.wasNew ? 'imóvel adicionado à sua base' : 'alterações salvas';
  }
  return 'pronto';
}
