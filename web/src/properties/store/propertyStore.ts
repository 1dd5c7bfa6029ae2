// The saved property base: kept locally, pushed to the platform 2.5 s after the last save.
// The ids still waiting for a push are kept beside the local list, so a page closed before
// the push loses nothing: the next hydration from the platform keeps those records (and any
// local copy newer than the platform's) and pushes them again.

import { createStore, type Store } from '../../common/store';
import { STORAGE_KEYS } from '../../storageKeys';
import { migrateProperty } from '../record/migrate';
import { createPropertyListMirror } from './documentMirror';
import { platformApi, type SavedProperty } from '../../platform/platformApi';

export type { SavedProperty };

export const PUSH_DELAY_MS = 2500;
export const PENDING_PUSHES_KEY = STORAGE_KEYS.pendingPushes;

export interface PropertyStoreState {
  items: SavedProperty[];
  pending: readonly string[];
}

export interface PropertyApi {
  listProperties(): Promise<SavedProperty[]>;
  putProperty(record: SavedProperty): Promise<void>;
  deleteProperty(id: string): Promise<void>;
}

const pageApi: PropertyApi = {
  listProperties: () => platformApi.listProperties<SavedProperty>(),
  putProperty: (record) => platformApi.putProperty(record),
  deleteProperty: (id) => platformApi.deleteProperty(id),
};
type ListMirror = Pick<
  ReturnType<typeof createPropertyListMirror<SavedProperty>>,
  'persist' | 'hydrateLocal' | 'markHydrated'
>;

export interface PropertyStoreDeps {
  api?: PropertyApi;
  mirror?: ListMirror;
  storage?: Pick<Storage, 'getItem' | 'setItem'> | null;
  now?: () => Date;
}

export function newRecordId(now = Date.now()): string {
  return `${now.toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
}

function pageStorage(): Pick<Storage, 'getItem' | 'setItem'> | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

const byNewest = (a: SavedProperty, b: SavedProperty) =>
  a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0;

export function createPropertyStore(deps: PropertyStoreDeps = {}) {
  const api = deps.api ?? pageApi;
  const mirror = deps.mirror ?? createPropertyListMirror<SavedProperty>();
  const storage = deps.storage === undefined ? pageStorage() : deps.storage;
  const now = deps.now ?? (() => new Date());
  const store: Store<PropertyStoreState> = createStore<PropertyStoreState>({ items: [], pending: [] });

  let pending = new Set<string>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let flushing: Promise<void> = Promise.resolve();

  function publishPending(): void {
    const ids = [...pending];
    try {
      storage?.setItem(PENDING_PUSHES_KEY, JSON.stringify(ids));
    } catch {
      // The in-memory set still drives this page's pushes.
    }
    store.setState((s) => ({ ...s, pending: ids }));
  }

  function readPending(): string[] {
    try {
      const ids = JSON.parse(storage?.getItem(PENDING_PUSHES_KEY) ?? '[]') as unknown;
      return Array.isArray(ids) ? ids.filter((id): id is string => typeof id === 'string') : [];
    } catch {
      return [];
    }
  }

  function setItems(items: SavedProperty[]): void {
    store.setState((s) => ({ ...s, items }));
    mirror.persist(items);
  }

  function schedulePush(id?: string): void {
    if (id !== undefined) pending.add(id);
    publishPending();
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      void actions.flush();
    }, PUSH_DELAY_MS);
  }

  const actions = {
    store,

    async hydrate(): Promise<void> {
      const local = await mirror.hydrateLocal();
      for (const id of readPending()) pending.add(id);
      publishPending();
      if (local) store.setState((s) => ({ ...s, items: local }));
    },

    /**
     * The platform's list replaces the local one, except for local records the platform has
     * not seen yet: those waiting for a push and those saved here after the platform's copy.
     */
    async hydrateFromServer(): Promise<boolean> {
      let remote: SavedProperty[];
      try {
        remote = await api.listProperties();
      } catch {
        return false;
      }
      if (!Array.isArray(remote)) return false;
      mirror.markHydrated();
      for (const id of readPending()) pending.add(id);
      const local = new Map(store.getState().items.map((p) => [p.id, p]));
      const merged = remote.map((r) => {
        const mine = local.get(r.id);
        if (mine && (pending.has(mine.id) || mine.updatedAt > r.updatedAt)) {
          pending.add(mine.id);
          return mine;
        }
        return r;
      });
      const remoteIds = new Set(remote.map((r) => r.id));
      for (const mine of local.values()) {
        if (!remoteIds.has(mine.id) && pending.has(mine.id)) merged.push(mine);
      }
      for (const id of [...pending]) if (!merged.some((p) => p.id === id)) pending.delete(id);
      setItems(merged);
      if (pending.size > 0) schedulePush();
      else publishPending();
      return true;
    },

    list(): SavedProperty[] {
      return [...store.getState().items].sort(byNewest);
    },

    get(id: string): SavedProperty | undefined {
      return store.getState().items.find((p) => p.id === id);
    },

    save(name: string, scenario: SavedProperty['scenario'], id?: string | null): SavedProperty {
      const stamp = now().toISOString();
      const items = store.getState().items;
      const existing = id ? items.find((p) => p.id === id) : undefined;
      let record: SavedProperty;
      if (existing) {
        record = { ...existing, name, scenario, updatedAt: stamp };
        setItems(items.map((p) => (p.id === existing.id ? record : p)));
      } else {
        record = { id: newRecordId(now().getTime()), name, scenario, createdAt: stamp, updatedAt: stamp };
        setItems([...items, record]);
      }
      schedulePush(record.id);
      return record;
    },

    remove(id: string): void {
      setItems(store.getState().items.filter((p) => p.id !== id));
      pending.delete(id);
      publishPending();
      api.deleteProperty(id).catch(() => undefined);
    },

    pendingPushIds(): string[] {
      return [...pending];
    },

    applyRemote(record: SavedProperty): void {
      const items = store.getState().items;
      const at = items.findIndex((p) => p.id === record.id);
      setItems(at < 0 ? [...items, record] : items.map((p, i) => (i === at ? record : p)));
    },

    applyRemoteDelete(id: string): void {
      pending.delete(id);
      publishPending();
      setItems(store.getState().items.filter((p) => p.id !== id));
    },

    /** Sends every pending record now; failures stay pending for the next flush. */
    flush(): Promise<void> {
      if (timer) {
        clearTimeout(timer);
        timer = null;
      }
      const ids = [...pending];
      pending = new Set();
      publishPending();
      const run = async () => {
        const failed: string[] = [];
        await Promise.all(
          ids.map(async (id) => {
            const record = actions.get(id);
            if (!record) return;
            try {
              await api.putProperty({ ...record, scenario: migrateProperty(record.scenario) });
            } catch {
              failed.push(id);
            }
          }),
        );
        if (failed.length > 0) {
          for (const id of failed) pending.add(id);
          publishPending();
        }
      };
      flushing = flushing.then(run, run);
      return flushing;
    },

    hasPendingTimer: () => timer !== null,
  };
  return actions;
}

export type PropertyStore = ReturnType<typeof createPropertyStore>;

export const propertyStore: PropertyStore = createPropertyStore();
