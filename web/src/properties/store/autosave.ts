// Saves the active saved tab a moment after its last change. Tabs never saved wait for the
// user: they need a name before they join the base.

import { createStore } from '../../common/store';
import type { WorkspaceTabsStore } from './workspaceTabsStore';

export const AUTOSAVE_DELAY_MS = 1000;

export type AutosaveStatus = 'idle' | 'unsaved' | 'pending' | 'saved';

export interface AutosaveState {
  status: AutosaveStatus;
  tabId: string | null;
}

export function createAutosaveWatcher(workspace: WorkspaceTabsStore, delayMs = AUTOSAVE_DELAY_MS) {
  const state = createStore<AutosaveState>({ status: 'idle', tabId: null });
  let timer: ReturnType<typeof setTimeout> | null = null;
  let seenTabId: string | null = null;
  let seenScenario: unknown = null;

  const cancel = () => {
    if (timer) clearTimeout(timer);
    timer = null;
  };

  function observe(): void {
    const tab = workspace.activeTab();
    const changedTab = (tab?.id ?? null) !== seenTabId;
    const changedCopy = tab?.scenario !== seenScenario;
    seenTabId = tab?.id ?? null;
    seenScenario = tab?.scenario;
    if (!tab) {
      cancel();
      state.setState({ status: 'idle', tabId: null });
      return;
    }
    if (tab.savedId === null) {
      cancel();
      state.setState({ status: 'unsaved', tabId: tab.id });
      return;
    }
    if (!tab.isDirty) {
      if (changedTab) {
        cancel();
        state.setState({ status: 'idle', tabId: tab.id });
      }
      return;
    }
    if (changedTab || changedCopy || !timer) {
      cancel();
      state.setState({ status: 'pending', tabId: tab.id });
      const id = tab.id;
      timer = setTimeout(() => {
        timer = null;
        if (workspace.activeTab()?.id !== id) return;
        try {
          workspace.saveTab(id);
          state.setState({ status: 'saved', tabId: id });
        } catch {
          state.setState({ status: 'pending', tabId: id });
        }
      }, delayMs);
    }
  }

  const unsubscribe = workspace.store.subscribe(observe);
  observe();
  return {
    state,
    stop(): void {
      cancel();
      unsubscribe();
    },
  };
}
