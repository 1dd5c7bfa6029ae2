// Saving a tab by hand (the tab bar's button, Ctrl+S, "Salvar imóvel"): the footer then says
// what happened instead of a bare "pronto".

import { createStore } from '../../common/store';
import { workspaceTabs } from './workspaceTabsStore';

export interface ManualSaveState {
  /** The tab saved by hand most recently, while it has no newer edit. */
  tabId: string | null;
  /** It joined the base with that save. */
  wasNew: boolean;
}

export const manualSave = createStore<ManualSaveState>({ tabId: null, wasNew: false });

/** Saves the tab now; a failure is shown with its message. */
export function saveTabNow(id: string): void {
  const wasNew = workspaceTabs.store.getState().tabs.find((t) => t.id === id)?.savedId === null;
  try {
    workspaceTabs.saveTab(id);
    manualSave.setState({ tabId: id, wasNew });
  } catch (e) {
    window.alert(e instanceof Error && e.message ? e.message : 'Erro ao salvar.');
  }
}
