// The two large documents of the interface: the saved property list and the open workspace
// tabs. Each lives in "orv-kv" in full with a light copy in local storage; after the first
// failure of the database the document lives in local storage only until the page reloads.

import { platformApi } from '../../platform/platformApi';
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

/** The saved property list: the database holds full records, local storage a light mirror. */
export function createPropertyListMirror<P extends { scenario?: unknown }>(deps: MirrorDeps = {}) {
  const { db, storage, onStorageError } = resolveDeps(deps);
  let fallback = false;
  let hydrated = false;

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

  return {
    writeLocalProperties,
    usingFallback: () => fallback,
    isHydrated: () => hydrated,

    /** Called after every change of the list. */
    persist(list: readonly P[]): void {
      if (fallback) {
        writeLocalOrReport(list);
        return;
      }
      db.kvWrite(LOCAL_DB_KEYS.properties, list).catch(() => {
        fallback = true;
        writeLocalOrReport(list);
      });
      try {
        writeLocalProperties(list);
      } catch {
        // Only a mirror while the database works.
      }
    },

    /** The list kept on this machine, or null when a hydration already happened. */
    async hydrateLocal(): Promise<P[] | null> {
      if (hydrated) return null;
      if (!db.available()) {
        fallback = true;
        return readLocal();
      }
      try {
        const stored = await db.kvRead<P[]>(LOCAL_DB_KEYS.properties);
        if (hydrated) return null;
        if (Array.isArray(stored)) return stored;
        // Data from before the database existed: move it in.
        const local = readLocal();
        if (local.length > 0) db.kvWrite(LOCAL_DB_KEYS.properties, local).catch(() => undefined);
        return local;
      } catch {
        fallback = true;
        return hydrated ? null : readLocal();
      }
    },

    /** The platform's list, stored locally; null when the platform could not answer. */
    async hydrateFromPlatform(
      listProperties: () => Promise<P[]> = () => platformApi.listProperties<P>(),
    ): Promise<P[] | null> {
      let list: P[];
      try {
        list = await listProperties();
      } catch {
        return null;
      }
      if (!Array.isArray(list)) return null;
      hydrated = true;
      db.kvWrite(LOCAL_DB_KEYS.properties, list).catch(() => undefined);
      try {
        writeLocalProperties(list);
      } catch {
        // The database copy is the one that matters.
      }
      return list;
    },

    markHydrated(): void {
      hydrated = true;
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
