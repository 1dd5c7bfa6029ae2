// The saved property base: kept on this machine (one database record per property) and pushed
// to the platform 2.5 s after the last save.
//
// An edit the platform does not have yet is pending. With its id the store keeps the platform
// version the edit started from (its stamp and its copy), on this machine, so a page closed or a
// server down loses nothing. A push names that version (If-Match): when a colleague has written
// since, the platform refuses, and the store merges field by field against the starting version
// (fields only the colleague changed are kept; where both changed a field, this user's value is
// written and the colleague's stays in the platform's history), then pushes the merge. A stale
// whole copy never replaces a newer one. Failed pushes are retried with a growing pause, and at
// once when live sync reaches the platform again. Removed properties stay tombstoned until the
// platform confirms the delete, so nothing brings them back meanwhile.
//
// Pending edits and tombstones belong to the user who made them: they are kept under that
// user's keys with the user's copy of each edited record, pushed only while that user is
// signed in, and put away at sign-out (the list then shows the platform's versions).

import { createStore, type Store } from '../../common/store';
import { merge3, sameJson } from '../../common/merge3';
import { isApiError, platformApi, type SavedProperty } from '../../platform/platformApi';
import { STORAGE_KEYS, userStorageKeys } from '../../storageKeys';
import { migrateProperty } from '../record/migrate';
import { createPropertyListMirror, createPushBaseMirror } from './documentMirror';

export type { SavedProperty };

export const PUSH_DELAY_MS = 2500;
export const RETRY_FIRST_MS = 5000;
export const RETRY_MAX_MS = 60_000;
export const PENDING_PUSHES_KEY = STORAGE_KEYS.pendingPushes;
export const PENDING_DELETES_KEY = STORAGE_KEYS.pendingDeletes;

/** What the footer says about the last merge with a colleague's version. */
export interface MergeNotice {
  id: string;
  name: string;
  /** Fields both changed: this user's value was written. */
  conflicts: string[];
}

export interface PropertyStoreState {
  items: SavedProperty[];
  /** Saved here and not yet on the platform. */
  pending: readonly string[];
  /** A push is under way or waiting for its timer. */
  pushing: boolean;
  /** The last push attempt failed (server unreachable or refusing). */
  pushFailed: boolean;
  lastMerge: MergeNotice | null;
  /** The platform answered with a list this page cannot read (the local copy stays in use). */
  listUnreadable: boolean;
}

export interface PropertyApi {
  listProperties(): Promise<SavedProperty[]>;
  /** The version stamp of every record (empty when the platform gives none). */
  propertyStamps(): Promise<Record<string, string>>;
  getProperty(id: string): Promise<{ record: SavedProperty; stamp: string | null }>;
  /** Writes over the version `baseStamp` names (412 when it is not current); null: unconditional. */
  putProperty(record: SavedProperty, baseStamp: string | null): Promise<string | null>;
  deleteProperty(id: string): Promise<void>;
}

const pageApi: PropertyApi = {
  listProperties: () => platformApi.listProperties<SavedProperty>(),
  propertyStamps: async () => (await platformApi.getSyncState())?.theses ?? {},
  getProperty: (id) => platformApi.getPropertyVersion<SavedProperty>(id),
  putProperty: (record, baseStamp) => platformApi.putPropertyOver(record, baseStamp),
  deleteProperty: (id) => platformApi.deleteProperty(id),
};

type ListMirror = Pick<
  ReturnType<typeof createPropertyListMirror<SavedProperty>>,
  'persist' | 'hydrateLocal' | 'markHydrated'
>;
export type PushBaseMirror = Pick<
  ReturnType<typeof createPushBaseMirror<SavedProperty>>,
  'write' | 'writeCopy' | 'open' | 'close'
>;

type PendingStorage = Pick<Storage, 'getItem' | 'setItem'> & Partial<Pick<Storage, 'removeItem'>>;

export interface PropertyStoreDeps {
  api?: PropertyApi;
  mirror?: ListMirror;
  bases?: PushBaseMirror;
  storage?: PendingStorage | null;
  now?: () => Date;
}

/** An edit the platform has not seen, and the platform version it started from. */
interface PendingEdit {
  base: SavedProperty | null;
  baseStamp: string | null;
  /** False while the edit lives only in an open tab (not yet saved into the store). */
  saved: boolean;
}

export function newRecordId(now = Date.now()): string {
  return `${now.toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
}

function pageStorage(): PendingStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

const byNewest = (a: SavedProperty, b: SavedProperty) =>
  a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0;

/** A record as it enters memory: the property record migrated, junk refused. */
function admit(record: unknown): SavedProperty | null {
  const r = record as SavedProperty | null;
  if (!r || typeof r !== 'object' || typeof r.id !== 'string') return null;
  const scenario = migrateProperty(r.scenario && typeof r.scenario === 'object' ? r.scenario : {});
  // The same object when nothing changes: the local copy is then not written again.
  if (scenario === r.scenario && typeof r.name === 'string') return r;
  return { ...r, name: typeof r.name === 'string' ? r.name : '', scenario };
}

const statusOf = (error: unknown): number | null => (isApiError(error) ? error.status : null);

export function createPropertyStore(deps: PropertyStoreDeps = {}) {
  const api = deps.api ?? pageApi;
  const mirror = deps.mirror ?? createPropertyListMirror<SavedProperty>();
  const bases = deps.bases ?? createPushBaseMirror<SavedProperty>();
  const storage = deps.storage === undefined ? pageStorage() : deps.storage;
  const now = deps.now ?? (() => new Date());
  const store: Store<PropertyStoreState> = createStore<PropertyStoreState>({
    items: [],
    pending: [],
    pushing: false,
    pushFailed: false,
    lastMerge: null,
    listUnreadable: false,
  });

  const pending = new Map<string, PendingEdit>();
  const deleted = new Set<string>();
  // The user whose edits are held; null: nobody signed in, nothing is recorded or pushed.
  let owner: string | null = null;
  // The copies of pending records written under the owner's keys, by identity.
  const copies = new Map<string, SavedProperty>();
  // The platform stamp of the copy held in `items`, for records with no pending edit.
  const stamps = new Map<string, string>();
  const replacedListeners = new Set<(id: string) => void>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  let failures = 0;
  let flushing: Promise<void> = Promise.resolve();
  let inFlight = 0;

  const get = (id: string) => store.getState().items.find((p) => p.id === id);

  function writeJson(key: string, value: unknown): void {
    try {
      storage?.setItem(key, JSON.stringify(value));
    } catch {
      // The in-memory copies still drive this page's pushes.
    }
  }

  function readJson(key: string): unknown {
    try {
      return JSON.parse(storage?.getItem(key) ?? 'null') as unknown;
    } catch {
      return null;
    }
  }

  function publish(): void {
    if (owner) {
      const keys = userStorageKeys(owner);
      const entries: Record<string, { baseStamp: string | null; saved: boolean }> = {};
      for (const [id, e] of pending) entries[id] = { baseStamp: e.baseStamp, saved: e.saved };
      writeJson(keys.pendingPushes, entries);
      writeJson(keys.pendingDeletes, [...deleted]);
    }
    const ids = [...pending].filter(([, e]) => e.saved).map(([id]) => id);
    store.setState((s) => ({ ...s, pending: ids, pushing: timer !== null || inFlight > 0 }));
  }

  /** Moves what was kept before edits were per user to the first user who signs in. */
  function adoptLegacy(key: string, legacyKey: string): unknown {
    const own = readJson(key);
    if (own !== null) return own;
    const legacy = readJson(legacyKey);
    if (legacy !== null) {
      writeJson(key, legacy);
      try {
        storage?.removeItem?.(legacyKey);
      } catch {
        // Adopted again by the next user otherwise; the copy above is what counts.
      }
    }
    return legacy;
  }

  /** The user's pending edits and tombstones kept on this machine (older pages kept a list of ids). */
  function readPending(userId: string, baseCopies: Map<string, SavedProperty>): void {
    const keys = userStorageKeys(userId);
    const stored = adoptLegacy(keys.pendingPushes, PENDING_PUSHES_KEY);
    const add = (id: string, baseStamp: string | null, saved: boolean) => {
      if (pending.has(id)) return;
      const base = admit(baseCopies.get(id));
      pending.set(id, { base, baseStamp: base ? baseStamp : null, saved });
    };
    if (Array.isArray(stored)) {
      for (const id of stored) if (typeof id === 'string') add(id, null, true);
    } else if (stored && typeof stored === 'object') {
      for (const [id, e] of Object.entries(stored as Record<string, unknown>)) {
        const entry = e as { baseStamp?: unknown; saved?: unknown } | null;
        add(id, typeof entry?.baseStamp === 'string' ? entry.baseStamp : null, entry?.saved !== false);
      }
    }
    const tombstones = adoptLegacy(keys.pendingDeletes, PENDING_DELETES_KEY);
    if (Array.isArray(tombstones)) for (const id of tombstones) if (typeof id === 'string') deleted.add(id);
  }

  function setItems(items: SavedProperty[]): void {
    store.setState((s) => ({ ...s, items }));
    mirror.persist(items);
    keepCopies(items);
  }

  /** The owner's copy of every saved pending record, so it outlives a colleague's sign-in here. */
  function keepCopies(items: readonly SavedProperty[]): void {
    if (!owner) return;
    for (const record of items) {
      if (pending.get(record.id)?.saved && copies.get(record.id) !== record) {
        copies.set(record.id, record);
        bases.writeCopy(record.id, record);
      }
    }
  }

  function replaceItem(record: SavedProperty): void {
    const items = store.getState().items;
    const at = items.findIndex((p) => p.id === record.id);
    setItems(at < 0 ? [...items, record] : items.map((p, i) => (i === at ? record : p)));
  }

  function track(id: string, edit: PendingEdit): void {
    pending.set(id, edit);
    bases.write(id, edit.base ?? undefined);
  }

  function dropPending(id: string): void {
    if (!pending.delete(id)) return;
    bases.write(id, undefined);
    if (copies.delete(id)) bases.writeCopy(id, undefined);
  }

  function schedulePush(delay = PUSH_DELAY_MS): void {
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      void actions.flush();
    }, delay);
    publish();
  }

  function scheduleRetry(): void {
    if (retryTimer) return;
    const delay = Math.min(RETRY_MAX_MS, RETRY_FIRST_MS * 2 ** Math.min(failures - 1, 8));
    retryTimer = setTimeout(() => {
      retryTimer = null;
      void actions.flush();
    }, delay);
  }

  const notifyReplaced = (id: string) => replacedListeners.forEach((listener) => listener(id));

  function mergeWithPlatform(id: string, edit: PendingEdit, theirs: SavedProperty, stamp: string | null): void {
    const mine = get(id);
    if (!mine) return;
    const pick = (p: SavedProperty | null) => (p ? { name: p.name, scenario: p.scenario } : undefined);
    const { merged, conflicts } = merge3(pick(edit.base), pick(mine)!, pick(theirs)!);
    const record: SavedProperty = { ...mine, ...merged, updatedAt: now().toISOString() };
    track(id, { base: theirs, baseStamp: stamp, saved: true });
    replaceItem(record);
    store.setState((s) => ({ ...s, lastMerge: { id, name: record.name, conflicts } }));
    notifyReplaced(id);
  }

  /** One pending record to the platform; false when it has to wait for a later try. */
  async function pushOne(id: string): Promise<boolean> {
    for (let round = 0; round < 4; round += 1) {
      const edit = pending.get(id);
      const mine = get(id);
      if (!edit?.saved) return true;
      if (!mine) {
        dropPending(id);
        return true;
      }
      // A base whose stamp is unknown (read while the platform was down) is checked first.
      const stampKnown = edit.base === null || edit.baseStamp !== null;
      if (stampKnown) {
        try {
          const stamp = await api.putProperty(mine, edit.base ? edit.baseStamp : null);
          if (pending.get(id) === edit && get(id) === mine) {
            dropPending(id);
            if (stamp !== null) stamps.set(id, stamp);
            else stamps.delete(id);
          } else if (pending.get(id) === edit) {
            // Edited again while on the way: what was sent is the new starting version.
            track(id, { base: mine, baseStamp: stamp, saved: true });
          }
          return true;
        } catch (error) {
          if (statusOf(error) !== 412) return false;
        }
      }
      let current: { record: SavedProperty; stamp: string | null };
      try {
        current = await api.getProperty(id);
      } catch (error) {
        if (statusOf(error) !== 404) return false;
        // Removed on the platform while edited here: the edit brings it back.
        track(id, { base: null, baseStamp: null, saved: true });
        continue;
      }
      const theirs = admit(current.record);
      if (!theirs) return false;
      if (edit.base && sameJson(theirs.scenario, edit.base.scenario) && theirs.name === edit.base.name) {
        track(id, { ...edit, baseStamp: current.stamp });
      } else {
        mergeWithPlatform(id, edit, theirs, current.stamp);
      }
    }
    return false;
  }

  async function deleteOne(id: string): Promise<boolean> {
    try {
      await api.deleteProperty(id);
    } catch (error) {
      if (statusOf(error) !== 404) return false;
    }
    deleted.delete(id);
    return true;
  }

  const actions = {
    store,

    /** The team's list as kept on this machine (no user's pending edits yet). */
    async hydrate(): Promise<void> {
      const local = await mirror.hydrateLocal();
      if (local) {
        const items = local.map(admit).filter((p): p is SavedProperty => p !== null && !deleted.has(p.id));
        store.setState((s) => ({ ...s, items }));
      }
      publish();
    },

    /**
     * The signed-in user's pending edits come back: their copies replace the list's, their
     * tombstones hide removed records, and what waits is pushed.
     */
    async bindUser(userId: string): Promise<void> {
      if (owner === userId) return;
      if (owner) actions.unbindUser();
      owner = userId;
      const kept = await bases
        .open(userId)
        .catch(() => ({ bases: new Map<string, SavedProperty>(), copies: new Map<string, SavedProperty>() }));
      if (owner !== userId) return;
      readPending(userId, kept.bases);
      let items = store.getState().items;
      for (const [id, raw] of kept.copies) {
        const copy = admit(raw);
        if (!copy || copy.id !== id || !pending.get(id)?.saved) continue;
        copies.set(id, copy);
        items = items.some((p) => p.id === id) ? items.map((p) => (p.id === id ? copy : p)) : [...items, copy];
      }
      setItems(items.filter((p) => !deleted.has(p.id)));
      if ([...pending.values()].some((e) => e.saved) || deleted.size > 0) schedulePush();
      else publish();
    },

    /**
     * The user signs out: the pending edits stay under that user's keys; the list goes back to
     * the platform versions they started from (a record never pushed leaves it).
     */
    unbindUser(): void {
      if (!owner) return;
      if (timer) clearTimeout(timer);
      if (retryTimer) clearTimeout(retryTimer);
      timer = null;
      retryTimer = null;
      let items = store.getState().items;
      for (const [id, edit] of pending) {
        if (!edit.saved) continue;
        const base = edit.base;
        items = base ? items.map((p) => (p.id === id ? base : p)) : items.filter((p) => p.id !== id);
        if (base && edit.baseStamp !== null) stamps.set(id, edit.baseStamp);
      }
      owner = null;
      bases.close();
      pending.clear();
      deleted.clear();
      copies.clear();
      failures = 0;
      setItems(items);
      store.setState((s) => ({ ...s, pushFailed: false, lastMerge: null }));
      publish();
    },

    /**
     * The platform's list replaces the local one, except where this machine holds an edit the
     * platform has not seen (a pending id): that copy stays and is pushed, merged if needed.
     * Stamps are read before the list, so a stamp is never newer than the copy it stands for.
     */
    async hydrateFromServer(): Promise<boolean> {
      let remote: SavedProperty[];
      let remoteStamps: Record<string, string>;
      try {
        remoteStamps = await api.propertyStamps().catch(() => ({}));
        remote = await api.listProperties();
      } catch (error) {
        // An answer that is not JSON is a fault to report, not an empty base.
        if (error instanceof SyntaxError) store.setState((s) => ({ ...s, listUnreadable: true }));
        return false;
      }
      if (!Array.isArray(remote)) {
        store.setState((s) => ({ ...s, listUnreadable: true }));
        return false;
      }
      store.setState((s) => (s.listUnreadable ? { ...s, listUnreadable: false } : s));
      mirror.markHydrated();
      const local = new Map(store.getState().items.map((p) => [p.id, p]));
      const merged: SavedProperty[] = [];
      stamps.clear();
      for (const raw of remote) {
        const r = admit(raw);
        if (!r || deleted.has(r.id)) continue;
        const mine = local.get(r.id);
        if (mine && pending.has(r.id)) {
          merged.push(mine);
          continue;
        }
        const stamp = remoteStamps[r.id];
        if (typeof stamp === 'string') stamps.set(r.id, stamp);
        merged.push(r);
      }
      const remoteIds = new Set(merged.map((p) => p.id));
      for (const mine of local.values()) {
        if (!remoteIds.has(mine.id) && pending.has(mine.id)) merged.push(mine);
      }
      for (const id of [...pending.keys()]) if (!merged.some((p) => p.id === id)) dropPending(id);
      setItems(merged);
      // Tabs restored with an older copy take the platform's.
      for (const p of merged) if (local.has(p.id) && local.get(p.id) !== p) notifyReplaced(p.id);
      if ([...pending.values()].some((e) => e.saved) || deleted.size > 0) schedulePush();
      else publish();
      return true;
    },

    list(): SavedProperty[] {
      return [...store.getState().items].sort(byNewest);
    },

    get,

    /** The platform stamp of the local copy, when it has no pending edit. */
    knownStamp: (id: string): string | undefined => (pending.has(id) ? undefined : stamps.get(id)),

    /**
     * An open tab started changing this property: remember the version it started from, so
     * the saved edit is merged against it even if a newer one arrives meanwhile.
     */
    beginEdit(id: string): void {
      if (pending.has(id)) return;
      const current = get(id);
      if (!current) return;
      track(id, { base: current, baseStamp: stamps.get(id) ?? null, saved: false });
      publish();
    },

    /** The tab's edit was dropped without saving. */
    endEdit(id: string): void {
      if (pending.get(id)?.saved === false) {
        dropPending(id);
        publish();
      }
    },

    save(name: string, scenario: SavedProperty['scenario'], id?: string | null): SavedProperty {
      const stamp = now().toISOString();
      const existing = id && !deleted.has(id) ? get(id) : undefined;
      if (existing && store.getState().lastMerge?.id === existing.id) actions.clearMergeNotice();
      let record: SavedProperty;
      if (existing) {
        record = { ...existing, name, scenario, updatedAt: stamp };
        const edit = pending.get(existing.id);
        if (!edit) track(existing.id, { base: existing, baseStamp: stamps.get(existing.id) ?? null, saved: true });
        else if (!edit.saved) pending.set(existing.id, { ...edit, saved: true });
        replaceItem(record);
      } else {
        record = { id: newRecordId(now().getTime()), name, scenario, createdAt: stamp, updatedAt: stamp };
        track(record.id, { base: null, baseStamp: null, saved: true });
        setItems([...store.getState().items, record]);
      }
      schedulePush();
      return record;
    },

    /** Removes here at once; the platform delete is retried until it is confirmed. */
    remove(id: string): void {
      setItems(store.getState().items.filter((p) => p.id !== id));
      dropPending(id);
      stamps.delete(id);
      deleted.add(id);
      publish();
      void actions.flush();
    },

    /** Ids whose local copy must not be replaced from the platform (edits not pushed, removals). */
    pendingPushIds(): string[] {
      return [...pending.keys(), ...deleted];
    },

    unsyncedCount: () => store.getState().pending.length,

    applyRemote(raw: SavedProperty, stamp?: string | null): void {
      const record = admit(raw);
      if (!record || deleted.has(record.id) || pending.has(record.id)) return;
      if (typeof stamp === 'string') stamps.set(record.id, stamp);
      replaceItem(record);
      notifyReplaced(record.id);
    },

    applyRemoteDelete(id: string): void {
      dropPending(id);
      stamps.delete(id);
      deleted.delete(id);
      publish();
      setItems(store.getState().items.filter((p) => p.id !== id));
      notifyReplaced(id);
    },

    /** Called with the id of a record replaced by a colleague's version or a merge. */
    onReplaced(listener: (id: string) => void): () => void {
      replacedListeners.add(listener);
      return () => replacedListeners.delete(listener);
    },

    /** The platform answered again: send what waits now instead of at the next pause. */
    retryNow(): void {
      if (!store.getState().pushFailed || inFlight > 0) return;
      if (retryTimer) clearTimeout(retryTimer);
      retryTimer = null;
      void actions.flush();
    },

    /** Sends every pending record and removal now; failures wait for a retry. */
    flush(): Promise<void> {
      if (timer) {
        clearTimeout(timer);
        timer = null;
      }
      const run = async () => {
        const who = owner;
        if (!who) return;
        const ids = [...pending].filter(([, e]) => e.saved).map(([id]) => id);
        const removals = [...deleted];
        if (ids.length === 0 && removals.length === 0) {
          publish();
          return;
        }
        inFlight += 1;
        publish();
        let ok = true;
        try {
          for (const id of ids) ok = (await pushOne(id)) && ok;
          for (const id of removals) ok = (await deleteOne(id)) && ok;
        } finally {
          inFlight -= 1;
        }
        // Signed out meanwhile: what is left waits under that user's keys.
        if (owner !== who) return;
        failures = ok ? 0 : failures + 1;
        store.setState((s) => ({ ...s, pushFailed: !ok }));
        publish();
        if (!ok) scheduleRetry();
      };
      flushing = flushing.then(run, run);
      return flushing;
    },

    clearMergeNotice: () => store.setState((s) => ({ ...s, lastMerge: null })),
    hasPendingTimer: () => timer !== null,
  };
  return actions;
}

export type PropertyStore = ReturnType<typeof createPropertyStore>;

export const propertyStore: PropertyStore = createPropertyStore();
