// The two large documents of the interface: the saved property list and the open workspace
// tabs. Both live in "orv-kv"; after the first failure of the database a document lives in
// local storage only (light copies) until the page reloads.

import { withLightScenario } from './heavyCaches';
import { localDb as pageLocalDb, type LocalDb } from '../../platform/kv/localDb';
import { localSaveError, reportStorageError } from '../../platform/kv/storageErrors';
import { LOCAL_DB_KEYS, STORAGE_KEYS } from '../../storageKeys';

type LocalStorage = Pick<Storage, 'getItem' | 'setItem'>;

export interface MirrorDeps {
  db?: LocalDb;
  storage?: LocalStorage | null;
  onStorageError?: (error: Error) => void;
}

function pageStorage(): LocalStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function parse(text: string | null | undefined): unknown {
  if (text == null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

function resolveDeps(deps: MirrorDeps) {
  return {
    db: deps.db ?? pageLocalDb,
    storage: deps.storage === undefined ? pageStorage() : deps.storage,
    onStorageError: deps.onStorageError ?? ((error: Error) => reportStorageError(error)),
  };
}

function setItem(storage: LocalStorage | null, key: string, text: string): void {
  if (!storage) throw new Error('localStorage indisponível');
  storage.setItem(key, text);
}

/**
 * The saved property list: one database record per property, so saving one property writes
 * that property and nothing else (a base of thousands is never rewritten whole). Local storage
 * holds a light copy of the list only once the database has failed.
 */
export function createPropertyListMirror<P extends { id: string; scenario?: unknown }>(deps: MirrorDeps = {}) {
  const { db, storage, onStorageError } = resolveDeps(deps);
  let fallback = false;
  let hydrated = false;
  // What the database holds, by identity: records are replaced, never changed in place.
  let written = new Map<string, P>();

  /** Throws the user-facing error when local storage refuses the list. */
  function writeLocalProperties(list: readonly P[]): void {
    try {
      setItem(storage, STORAGE_KEYS.properties, JSON.stringify(list.map(withLightScenario)));
    } catch (error) {
      throw localSaveError(error);
    }
  }

  function writeLocalOrReport(list: readonly P[]): void {
    try {
      writeLocalProperties(list);
    } catch (error) {
      onStorageError(error as Error);
    }
  }

  function readLocal(): P[] {
    const list = parse(storage?.getItem(STORAGE_KEYS.properties));
    return Array.isArray(list) ? (list as P[]) : [];
  }

  const recordKey = (id: string) => `${LOCAL_DB_KEYS.propertyPrefix}${id}`;
  const byId = (list: readonly P[]) => new Map(list.map((p) => [p.id, p]));
  const valid = (list: readonly unknown[]): P[] =>
    list.filter((p): p is P => typeof (p as P | null)?.id === 'string');

  return {
    writeLocalProperties,
    usingFallback: () => fallback,
    isHydrated: () => hydrated,

    /** Called after every change of the list; writes the records that changed. */
    persist(list: readonly P[]): void {
      if (fallback) {
        writeLocalOrReport(list);
        return;
      }
      const next = byId(list);
      const changes: [string, P | undefined][] = [];
      for (const [id, record] of next) if (written.get(id) !== record) changes.push([recordKey(id), record]);
      for (const id of written.keys()) if (!next.has(id)) changes.push([recordKey(id), undefined]);
      written = next;
      if (changes.length === 0) return;
      db.kvWriteMany(changes).catch(() => {
        fallback = true;
        writeLocalOrReport(list);
      });
    },

    /** The list kept on this machine, or null when a hydration already happened. */
    async hydrateLocal(): Promise<P[] | null> {
      if (hydrated) return null;
      if (!db.available()) {
        fallback = true;
        return readLocal();
      }
      try {
        const rows = await db.kvReadPrefix<P>(LOCAL_DB_KEYS.propertyPrefix);
        if (hydrated) return null;
        if (rows.length > 0) {
          const list = valid(rows.map(([, record]) => record));
          written = byId(list);
          return list;
        }
        // Older layouts: the whole list in one database record, or only in local storage.
        // Moved in one transaction, so the old copy goes only when the new one is in.
        const whole = await db.kvRead<P[]>(LOCAL_DB_KEYS.properties);
        const list = valid(Array.isArray(whole) ? whole : readLocal());
        if (list.length > 0) {
          const moves: [string, P | undefined][] = list.map((p) => [recordKey(p.id), p]);
          if (Array.isArray(whole)) moves.push([LOCAL_DB_KEYS.properties, undefined]);
          await db.kvWriteMany(moves);
          written = byId(list);
        }
        return hydrated ? null : list;
      } catch {
        fallback = true;
        return hydrated ? null : readLocal();
      }
    },

    markHydrated(): void {
      hydrated = true;
    },
  };
}

/**
 * The platform versions that pending edits started from, one database record per property.
 * Without a database they live in memory only: after a reload such an edit is pushed whole.
 */
export function createPushBaseMirror<P>(deps: MirrorDeps = {}) {
  const { db } = resolveDeps(deps);
  const key = (id: string) => `${LOCAL_DB_KEYS.pushBasePrefix}${id}`;
  return {
    write(id: string, base: P | undefined): void {
      if (!db.available()) return;
      db.kvWriteMany([[key(id), base]]).catch(() => undefined);
    },
    async readAll(): Promise<Map<string, P>> {
      if (!db.available()) return new Map();
      return new Map(await db.kvReadPrefix<P>(LOCAL_DB_KEYS.pushBasePrefix));
    },
  };
}

export interface TabsDocument<T extends { scenario?: unknown } = { scenario?: unknown }> {
  tabs: T[];
  activeTabId: string | null;
}

function isTabsDocument(value: unknown): value is TabsDocument {
  return typeof value === 'object' && value !== null && Array.isArray((value as TabsDocument).tabs);
}

/** The open workspace tabs; a full local storage drops the write silently. */
export function createTabsMirror<T extends { scenario?: unknown }>(deps: MirrorDeps = {}) {
  const { db, storage } = resolveDeps(deps);
  let fallback = false;
  let current: TabsDocument<T> | null = null;

  const light = (doc: TabsDocument<T>): TabsDocument<T> => ({ ...doc, tabs: doc.tabs.map(withLightScenario) });

  function writeLocal(doc: TabsDocument<T>): void {
    try {
      setItem(storage, STORAGE_KEYS.tabs, JSON.stringify(doc));
    } catch {
      try {
        setItem(storage, STORAGE_KEYS.tabs, JSON.stringify(light(doc)));
      } catch {
        // Given up: the tabs stay in memory.
      }
    }
  }

  function readLocal(): TabsDocument<T> | null {
    const doc = parse(storage?.getItem(STORAGE_KEYS.tabs));
    return isTabsDocument(doc) ? (doc as TabsDocument<T>) : null;
  }

  return {
    current: () => current,
    usingFallback: () => fallback,

    persist(doc: TabsDocument<T>): void {
      current = doc;
      if (fallback) {
        writeLocal(doc);
        return;
      }
      db.kvWrite(LOCAL_DB_KEYS.tabs, doc).catch(() => {
        fallback = true;
        writeLocal(doc);
      });
      try {
        setItem(storage, STORAGE_KEYS.tabs, JSON.stringify(light(doc)));
      } catch {
        // Only a mirror.
      }
    },

    async hydrateLocal(): Promise<TabsDocument<T> | null> {
      if (!db.available()) {
        fallback = true;
        return readLocal();
      }
      try {
        const stored = await db.kvRead(LOCAL_DB_KEYS.tabs);
        if (isTabsDocument(stored)) return stored as TabsDocument<T>;
        const local = readLocal();
        if (local && local.tabs.length > 0) db.kvWrite(LOCAL_DB_KEYS.tabs, local).catch(() => undefined);
        return local;
      } catch {
        fallback = true;
        return readLocal();
      }
    },
  };
}
