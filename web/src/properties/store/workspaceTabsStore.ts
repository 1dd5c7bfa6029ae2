// The open property and thesis tabs, each with a working copy of its property record. A
// property tab and the thesis tabs opened from it share one working copy. The tabs belong to
// the signed-in user: restored at that user's sign-in, put away at sign-out.

import { createStore, type Store } from '../../common/store';
import type { Json } from '../record/shape';
import { newPropertyRecord, NEW_PROPERTY_NAME } from '../record/defaults';
import { migrateProperty } from '../record/migrate';
import { createTabsMirror, type TabsDocument } from './documentMirror';
import { propertyStore as pagePropertyStore, type PropertyStore, type SavedProperty } from './propertyStore';
import { analysisStatus } from '../../analyses/statusStore';
import { INITIAL_PROPERTY_VIEW, propertyView, propertyViewStore } from './propertyViewStore';

export const GENERAL_TAB_ID = '__geral__';
export const TABS_PERSIST_DELAY_MS = 400;

export interface WorkspaceTab {
  id: string;
  savedId: string | null;
  teseId?: string;
  name: string;
  scenario: Json;
  isDirty: boolean;
}

export interface WorkspaceState {
  tabs: WorkspaceTab[];
  activeTabId: string;
  savedProperties: SavedProperty[];
  teseSelectedImovel: string | null;
}

type TabsMirror = Pick<ReturnType<typeof createTabsMirror<WorkspaceTab>>, 'persist' | 'hydrateFor' | 'close'>;

export function newTabId(now = Date.now()): string {
  return `t${now.toString(36)}${Math.random().toString(36).slice(2, 6)}`;
}

const recordId = (scenario: unknown): unknown => (scenario as Json | null)?.id;
const trimmedText = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
const deepCopy = <T>(value: T): T => structuredClone(value);

/** A copy of `root` with `value` at the dotted path; missing containers are created on the way. */
export function setAtPath(root: unknown, path: string, value: unknown): Json {
  const segments = path.split('.');
  const isIndex = (segment: string) => /^\d+$/.test(segment);
  const assign = (node: unknown, depth: number): unknown => {
    const segment = segments[depth] as string;
    const last = depth === segments.length - 1;
    const container: unknown =
      node == null ? (isIndex(segment) ? [] : {}) : node;
    const child = last
      ? value
      : assign((container as Record<string, unknown>)[segment], depth + 1);
    if (Array.isArray(container)) {
      const copy = [...container] as unknown[];
      copy[Number(segment)] = child;
      return copy;
    }
    return { ...(container as Json), [segment]: child };
  };
  return assign(root, 0) as Json;
}

export interface WorkspaceDeps {
  properties?: PropertyStore;
  mirror?: TabsMirror;
  onSwitchProperty?: () => void;
}

export function createWorkspaceTabsStore(deps: WorkspaceDeps = {}) {
  const properties = deps.properties ?? pagePropertyStore;
  const mirror = deps.mirror ?? createTabsMirror<WorkspaceTab>();
  const store: Store<WorkspaceState> = createStore<WorkspaceState>({
    tabs: [],
    activeTabId: GENERAL_TAB_ID,
    savedProperties: [],
    teseSelectedImovel: null,
  });
  let persistTimer: ReturnType<typeof setTimeout> | null = null;
  let bootstrapped = false;

  const get = () => store.getState();
  const activeTab = (): WorkspaceTab | undefined => get().tabs.find((t) => t.id === get().activeTabId);

  function persistNow(): void {
    if (persistTimer) {
      clearTimeout(persistTimer);
      persistTimer = null;
    }
    const { tabs, activeTabId } = get();
    mirror.persist({ tabs, activeTabId });
  }

  // A colleague's version (or a merge with it) reaches every open tab of that property that
  // holds no unsaved edit; a tab with unsaved edits keeps its copy, merged when it is saved.
  properties.onReplaced((savedId) => {
    const record = properties.get(savedId);
    if (!record) return;
    const clean = get().tabs.filter((t) => t.savedId === savedId && !t.isDirty);
    if (clean.length === 0 || get().tabs.some((t) => t.savedId === savedId && t.isDirty)) return;
    const scenario = deepCopy(record.scenario) as Json;
    setTabs(
      get().tabs.map((t) =>
        t.savedId === savedId ? { ...t, scenario, name: t.teseId === undefined ? record.name : t.name } : t,
      ),
    );
    store.setState((s) => ({ ...s, savedProperties: properties.list() }));
  });

  /** The first unsaved change of a saved property's tab: its starting version is kept. */
  function beginEditOf(tab: WorkspaceTab | undefined): void {
    if (tab && !tab.isDirty && tab.savedId !== null) properties.beginEdit(tab.savedId);
  }

  // Every change of the tabs (re)starts the persistence timer.
  store.subscribe(() => {
    if (!bootstrapped) return;
    if (persistTimer) clearTimeout(persistTimer);
    persistTimer = setTimeout(persistNow, TABS_PERSIST_DELAY_MS);
  });

  function setTabs(tabs: WorkspaceTab[], activeTabId = get().activeTabId): void {
    const previous = activeTab();
    store.setState((s) => ({ ...s, tabs, activeTabId }));
    const next = activeTab();
    if (recordId(previous?.scenario) !== recordId(next?.scenario)) deps.onSwitchProperty?.();
  }

  function activate(id: string): void {
    setTabs(get().tabs, id);
  }

  function refreshSavedList(): void {
    store.setState((s) => ({ ...s, savedProperties: properties.list() }));
  }

  function saveTab(id: string): SavedProperty | null {
    const tab = get().tabs.find((t) => t.id === id);
    if (!tab) return null;
    let name = tab.name;
    if (tab.teseId !== undefined) {
      const owner = get().tabs.find((t) => t.teseId === undefined && t.savedId !== null && t.savedId === tab.savedId);
      name = owner?.name ?? (tab.savedId ? properties.get(tab.savedId)?.name : undefined) ?? trimmedText(tab.scenario.name);
    }
    const record = properties.save(name, tab.scenario, tab.savedId ?? undefined);
    store.setState((s) => ({
      ...s,
      tabs: s.tabs.map((t) => (t.id === id ? { ...t, savedId: record.id, isDirty: false } : t)),
      savedProperties: properties.list(),
    }));
    return record;
  }

  function setDetalhamentoField(savedId: string, field: 'comments' | 'teses', value: unknown[]): void {
    const withField = (scenario: Json): Json => ({
      ...scenario,
      detalhamento: { ...((scenario.detalhamento as Json | undefined) ?? {}), [field]: value },
    });
    const open = get().tabs.filter((t) => t.savedId === savedId);
    if (open.length > 0) {
      // Tabs sharing a working copy must keep sharing the new one.
      const replaced = new Map<Json, Json>();
      const copyOf = (scenario: Json) => {
        let next = replaced.get(scenario);
        if (!next) {
          next = withField(scenario);
          replaced.set(scenario, next);
        }
        return next;
      };
      // The record is saved below from this same copy: a tab with nothing unsaved has nothing
      // unsaved after it; a tab with unsaved edits keeps them marked (its push base stays).
      setTabs(get().tabs.map((t) => (t.savedId === savedId ? { ...t, scenario: copyOf(t.scenario) } : t)));
    }
    const first = open[0];
    const saved = properties.get(savedId);
    const scenario = first?.scenario ?? saved?.scenario;
    const name = first?.name ?? saved?.name;
    if (scenario && name !== undefined) {
      const copy = deepCopy(scenario) as Json;
      properties.save(name, withField(copy), savedId);
    }
    refreshSavedList();
  }

  const actions = {
    store,
    activeTab,
    isBootstrapped: () => bootstrapped,

    /** Restores the tabs `userId` left open (the user's pending edits must be bound first). */
    async hydrateFor(userId: string): Promise<void> {
      const doc = await mirror.hydrateFor(userId).catch(() => null);
      actions.bootstrap(doc);
    },

    /** The user signs out: the tabs are written under that user and leave the screen. */
    signOut(): void {
      if (!bootstrapped) return;
      persistNow();
      mirror.close();
      bootstrapped = false;
      setTabs([], GENERAL_TAB_ID);
      store.setState((s) => ({ ...s, teseSelectedImovel: null, savedProperties: properties.list() }));
      propertyViewStore.setState(INITIAL_PROPERTY_VIEW);
    },

    bootstrap(doc: TabsDocument<WorkspaceTab> | null): void {
      const tabs = (doc?.tabs ?? []).map((t) => ({ ...t, scenario: migrateProperty(t.scenario) }));
      // Tabs that shared a working copy when saved share one again.
      const byRecord = new Map<unknown, Json>();
      for (const tab of tabs) {
        const key = recordId(tab.scenario);
        if (key === undefined) continue;
        const shared = byRecord.get(key);
        if (shared && tab.teseId !== undefined) tab.scenario = shared;
        else if (!shared) byRecord.set(key, tab.scenario);
      }
      const stored = doc?.activeTabId;
      const activeTabId =
        stored === GENERAL_TAB_ID || tabs.some((t) => t.id === stored) ? (stored as string) : GENERAL_TAB_ID;
      store.setState((s) => ({ ...s, tabs, activeTabId, savedProperties: properties.list() }));
      // Unsaved edits restored from an earlier page started from the local copy.
      for (const tab of tabs) if (tab.isDirty && tab.savedId !== null) properties.beginEdit(tab.savedId);
      bootstrapped = true;
    },

    switchToGeral: () => activate(GENERAL_TAB_ID),
    switchTab: (id: string) => {
      if (get().tabs.some((t) => t.id === id)) activate(id);
    },

    openSaved(savedId: string): void {
      const saved = properties.get(savedId);
      if (!saved) return;
      const existing = get().tabs.find((t) => t.savedId === savedId && t.teseId === undefined);
      if (existing) {
        activate(existing.id);
        return;
      }
      const sharedWith = get().tabs.find((t) => t.savedId === savedId && t.teseId !== undefined);
      // Saved records were migrated when they entered memory.
      const scenario = sharedWith?.scenario ?? (deepCopy(saved.scenario) as Json);
      const tab: WorkspaceTab = { id: newTabId(), savedId, name: saved.name, scenario, isDirty: false };
      setTabs([...get().tabs, tab], tab.id);
    },

    openTese(teseId: string): void {
      const current = activeTab();
      if (!current) return;
      const open = get().tabs.find(
        (t) => t.teseId === teseId && recordId(t.scenario) === recordId(current.scenario),
      );
      if (open) {
        activate(open.id);
        return;
      }
      const d = (current.scenario.detalhamento as Json | undefined) ?? {};
      const name = trimmedText(d.terrain_name) || trimmedText(current.scenario.name) || current.name;
      const tab: WorkspaceTab = {
        id: newTabId(),
        savedId: current.savedId,
        teseId,
        scenario: current.scenario,
        name,
        isDirty: false,
      };
      setTabs([...get().tabs, tab], tab.id);
    },

    openBlank(): void {
      const tab: WorkspaceTab = {
        id: newTabId(),
        savedId: null,
        name: NEW_PROPERTY_NAME,
        scenario: newPropertyRecord(),
        isDirty: true,
      };
      setTabs([...get().tabs, tab], tab.id);
      propertyView.setActiveTab('mapa');
      propertyView.setDetalhePanelOpen(true);
    },

    closeTab(id: string): void {
      const tabs = get().tabs;
      const at = tabs.findIndex((t) => t.id === id);
      if (at < 0) return;
      const closing = tabs[at] as WorkspaceTab;
      const rest = tabs.filter((t) => t.id !== id);
      let activeTabId = get().activeTabId;
      if (activeTabId === id) activeTabId = rest[Math.max(0, at - 1)]?.id ?? GENERAL_TAB_ID;
      setTabs(rest, activeTabId);
      if (closing.isDirty && closing.savedId !== null && !rest.some((t) => t.savedId === closing.savedId && t.isDirty)) {
        properties.endEdit(closing.savedId);
      }
    },

    /**
     * Removes a saved property from the base. Its open tabs stay, detached: they become unsaved
     * drafts (never saved automatically), so no open copy brings the removed property back.
     */
    removeProperty(savedId: string): void {
      setTabs(get().tabs.map((t) => (t.savedId === savedId ? { ...t, savedId: null, isDirty: true } : t)));
      properties.remove(savedId);
      refreshSavedList();
    },

    renameActive(name: string): void {
      const current = activeTab();
      if (!current) return;
      setTabs(get().tabs.map((t) => (t.id === current.id ? { ...t, name } : t)));
    },

    updateActiveField(path: string, value: unknown): void {
      const current = activeTab();
      if (!current) return;
      const key = recordId(current.scenario);
      beginEditOf(current);
      const scenario = setAtPath(current.scenario, path, value);
      setTabs(
        get().tabs.map((t) => {
          if (t.id === current.id) return { ...t, scenario, isDirty: true };
          return recordId(t.scenario) === key ? { ...t, scenario } : t;
        }),
      );
    },

    /**
     * Writes into every open tab of the record `id`, whichever tab is active: a result computed
     * for one property lands in that property even after the user moved to another. Nothing is
     * written when no tab holds the record any more.
     */
    updateRecordField(id: string, path: string, value: unknown): void {
      const tabs = get().tabs;
      const owner = tabs.find((t) => recordId(t.scenario) === id && t.teseId === undefined) ?? tabs.find((t) => recordId(t.scenario) === id);
      if (!owner) return;
      beginEditOf(owner);
      const scenario = setAtPath(owner.scenario, path, value);
      setTabs(
        tabs.map((t) => {
          if (t.id === owner.id) return { ...t, scenario, isDirty: true };
          return recordId(t.scenario) === id ? { ...t, scenario } : t;
        }),
      );
    },

    saveActive(): SavedProperty | null {
      const current = activeTab();
      return current ? saveTab(current.id) : null;
    },
    saveTab,
    refreshSavedList,
    setImovelComments: (savedId: string, comments: unknown[]) => setDetalhamentoField(savedId, 'comments', comments),
    setImovelTeses: (savedId: string, teses: unknown[]) => setDetalhamentoField(savedId, 'teses', teses),
    setTeseSelectedImovel: (savedId: string | null) => store.setState((s) => ({ ...s, teseSelectedImovel: savedId })),

    /** Writes the tabs at once instead of waiting for the timer (page closing). */
    persistNow,
  };
  return actions;
}

export type WorkspaceTabsStore = ReturnType<typeof createWorkspaceTabsStore>;

export const workspaceTabs: WorkspaceTabsStore = createWorkspaceTabsStore({
  onSwitchProperty: () => {
    analysisStatus.reset();
    propertyView.setDrawTarget(null);
    propertyView.setEditRequest(null);
  },
});
