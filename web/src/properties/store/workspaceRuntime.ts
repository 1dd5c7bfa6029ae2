// The page's wiring of the property base: the team's list from this machine at start; at
// sign-in the user's own pending edits and tabs, then the platform copy (skipped while the
// server does not answer; it runs when the server confirms the session); live sync while
// signed in; autosave; at sign-out what waits is sent and the user's workspace put away.

import { featuresOf, registerGeoReader } from '../../documents';
import '../../documents/store/documentsRuntime';
import { entrySteps } from '../../session/store/entrySteps';
import { sessionStore } from '../../session/store/sessionStore';
import { createAutosaveWatcher } from './autosave';
import { createLiveSync, kvNamespaces } from '../../platform/liveSync';
import { platformApi } from '../../platform/platformApi';
import { propertyStore } from './propertyStore';
import { workspaceTabs } from './workspaceTabsStore';

// Geographic documents other than GeoJSON (KMZ, KML, zipped shapefile, DXF) become map layers
// through the geometry readers, loaded on first use.
registerGeoReader(async (file) => {
  const { fileExtension, readGeometryFile, readKmzLayer } = await import('../geometry/readers');
  try {
    if (fileExtension(file.name) === 'kmz') {
      const layer = await readKmzLayer(file);
      return { features: featuresOf(layer.features), overlays: layer.overlays };
    }
    return { features: featuresOf(await readGeometryFile(file)), overlays: [] };
  } catch {
    return null;
  }
});

let localHydration: Promise<void> | null = null;
let boundUser: Promise<void> | null = null;
let boundUserId: string | null = null;

/** The team's list kept on this machine; the shell calls this once at start. */
export function hydrateWorkspaceLocally(): Promise<void> {
  localHydration ??= propertyStore.hydrate().catch(() => undefined);
  return localHydration;
}

/** The signed-in user's own part: pending edits first (the tabs' edits start from them), then the tabs. */
function bindWorkspace(userId: string): Promise<void> {
  if (boundUserId !== userId) {
    boundUserId = userId;
    boundUser = (async () => {
      await hydrateWorkspaceLocally();
      await propertyStore.bindUser(userId);
      await workspaceTabs.hydrateFor(userId);
    })();
  }
  return boundUser ?? Promise.resolve();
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
  const { currentUserId, offline } = sessionStore.getState();
  if (currentUserId === null) return;
  await bindWorkspace(currentUserId);
  if (!offline) await propertyStore.hydrateFromServer();
});
entrySteps.onAfterHydrate(() => workspaceTabs.refreshSavedList());
entrySteps.whileEntered(() => liveSync.start());
entrySteps.beforeSignOut(() => saveBeforeClosing());
entrySteps.onSignOut(() => {
  workspaceTabs.signOut();
  propertyStore.unbindUser();
  workspaceTabs.refreshSavedList();
  boundUserId = null;
  boundUser = null;
});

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
