// What the thesis lists do to the workspace: every write goes through the workspace store, so
// an open tab of the property never brings back a thesis that was added or removed here.
import { workspaceTabs } from '../../properties/store/workspaceTabsStore';
import { propertyStore } from '../../properties/store/propertyStore';
import { rawThesesOf } from '../model/theses';

export const NAV_TESES_EVENT = 'orv:nav-teses';
export const NAV_CRM_STAGE_EVENT = 'orv:nav-crm-stage';

/** The property's theses as the user sees them: an open tab's copy may hold unsaved ones. */
export function currentTheses(savedId: string): unknown[] {
  const open = workspaceTabs.store.getState().tabs.find((t) => t.savedId === savedId);
  return rawThesesOf(open?.scenario ?? propertyStore.get(savedId)?.scenario);
}

export function setTheses(savedId: string, teses: unknown[]): void {
  workspaceTabs.setImovelTeses(savedId, teses);
}

/** Selects the property's tab, opens (or reuses) the thesis tab and shows the Teses mode. */
export function openThesis(savedId: string, teseId: string): void {
  const own = workspaceTabs.store.getState().tabs.find((t) => t.savedId === savedId && t.teseId === undefined);
  if (own) workspaceTabs.switchTab(own.id);
  else workspaceTabs.openSaved(savedId);
  if (workspaceTabs.activeTab()?.savedId !== savedId) return;
  workspaceTabs.openTese(teseId);
  window.dispatchEvent(new CustomEvent(NAV_TESES_EVENT));
}
