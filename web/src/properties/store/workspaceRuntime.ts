// The page's wiring of the property base: local hydration at start, the platform copy at
// sign-in, live sync while signed in, autosave, and saving before the page goes away.

import { entrySteps } from '../../session/store/entrySteps';
import { createAutosaveWatcher } from './autosave';
import { createLiveSync, kvNamespaces } from '../../platform/liveSync';
import { platformApi } from '../../platform/platformApi';
import { propertyStore } from './propertyStore';
import { workspaceTabs } from './workspaceTabsStore';

let localHydration: Promise<void> | null = null;

/** Local copies first; the shell calls this once at start. */
export function hydrateWorkspaceLocally(): Promise<void> {
  localHydration ??= workspaceTabs.hydrateAndBootstrap().catch(() => undefined);
  return localHydration;
}

export const autosave = createAutosaveWatcher(workspaceTabs);

// Stores of shared values register their namespace with registerKvNamespace.
export const liveSync = createLiveSync({
  rehydrate: kvNamespaces,
  api: {
    hasSession: () => platformApi.hasSession(),
    getSyncState: () => platformApi.getSyncState(),
    getProperty: (id) => platformApi.getPropertyVersion(id),
  },
  properties: propertyStore,
  onReachable: () => propertyStore.retryNow(),
  dirtySavedIds: () =>
    workspaceTabs.store
      .getState()
      .tabs.filter((t) => t.isDirty && t.savedId !== null)
      .map((t) => t.savedId as string),
  refreshSavedList: () => workspaceTabs.refreshSavedList(),
});

entrySteps.onHydrate(async () => {
  await hydrateWorkspaceLocally();
  await propertyStore.hydrateFromServer();
});
entrySteps.onAfterHydrate(() => workspaceTabs.refreshSavedList());
entrySteps.whileEntered(() => liveSync.start());

/** Tabs that would be lost or left behind: never saved, or with unsaved changes. */
export function unsavedTabs() {
  return workspaceTabs.store.getState().tabs.filter((t) => t.savedId === null || t.isDirty);
}

/**
 * Everything that can be kept without asking: dirty saved tabs are saved, the tabs written at
 * once, and the pending pushes sent (they stay recorded locally if the page dies first).
 */
export function saveBeforeClosing(): Promise<void> {
  for (const tab of workspaceTabs.store.getState().tabs) {
    if (tab.isDirty && tab.savedId !== null) {
      try {
        workspaceTabs.saveTab(tab.id);
      } catch {
        // The tab itself is still written below.
      }
    }
  }
  workspaceTabs.persistNow();
  return propertyStore.flush();
}
