// The two large documents of the interface: the saved property list and the open workspace
// tabs. Both live in "orv-kv"; after the first failure of the database a document lives in
// local storage only (light copies) until the page reloads. The list is the team's; the tabs
// and the unpushed edits belong to the user who made them and are kept under that user's keys.

import { stripHeavyCaches, withLightScenario } from './heavyCaches';
import { localDb as pageLocalDb, type LocalDb } from '../../platform/kv/localDb';
import { localSaveError, reportStorageError } from '../../platform/kv/storageErrors';
import { LOCAL_DB_KEYS, STORAGE_KEYS, userDbKeys, userStorageKeys } from '../../storageKeys';

type LocalStorage = Pick<Storage, 'getItem' | 'setItem'> & Partial<Pick<Storage, 'removeItem'>>;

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

/** One user's unpushed edits: the platform version each started from, and the user's copy. */
export interface PushRecords<P> {
  bases: Map<string, P>;
  copies: Map<string, P>;
}

/**
 * The platform versions that pending edits started from and the user's copies of them, one
 * database record per property under the signed-in user's keys. Without a database they live
 * in memory only: after a reload such an edit is pushed whole.
 */
export function createPushBaseMirror<P>(deps: MirrorDeps = {}) {
  const { db } = resolveDeps(deps);
  let keys: ReturnType<typeof userDbKeys> | null = null;

  function write(prefix: (k: ReturnType<typeof userDbKeys>) => string, id: string, value: P | undefined): void {
    if (!keys || !db.available()) return;
    db.kvWriteMany([[prefix(keys) + id, value]]).catch(() => undefined);
  }

  return {
    write: (id: string, base: P | undefined) => write((k) => k.pushBasePrefix, id, base),
    writeCopy: (id: string, copy: P | undefined) => write((k) => k.pushCopyPrefix, id, copy),

    /**
     * Reads one user's records and writes under that user from now on. Versions kept before
     * edits were per user go to the first user who signs in.
     */
    async open(userId: string): Promise<PushRecords<P>> {
      keys = userDbKeys(userId);
      const empty: PushRecords<P> = { bases: new Map(), copies: new Map() };
      if (!db.available()) return empty;
      const own = keys;
      const legacy = await db.kvReadPrefix<P>(LOCAL_DB_KEYS.pushBasePrefix);
      if (legacy.length > 0) {
        await db.kvWriteMany(
          legacy.flatMap(([id, base]) => [
            [own.pushBasePrefix + id, base] as const,
            [LOCAL_DB_KEYS.pushBasePrefix + id, undefined] as const,
          ]),
        );
      }
      const [bases, copies] = await Promise.all([
        db.kvReadPrefix<P>(own.pushBasePrefix),
        db.kvReadPrefix<P>(own.pushCopyPrefix),
      ]);
      return { bases: new Map(bases), copies: new Map(copies) };
    },

    /** The user left: nothing more is written until the next one is opened. */
    close(): void {
      keys = null;
    },
  };
}

// Local storage holds a few megabytes for the whole page. A tab whose record is larger than
// this (a terrain of hundreds of thousands of vertices) stays out of the mirror: writing it
// would cost a long stringify on every change only to be refused by the quota. Such a tab lives
// in the database copy alone.
export const MIRROR_RECORD_LIMIT = 512 * 1024;

/** Whether `value` as JSON stays within `limit` characters; counting stops past the limit. */
export function jsonFits(value: unknown, limit: number): boolean {
  let size = 0;
  const add = (v: unknown): boolean => {
    if (typeof v === 'string') size += v.length + 2;
    else if (typeof v === 'number' || typeof v === 'boolean') size += String(v).length;
    else if (v === null || v === undefined) size += 4;
    else if (Array.isArray(v)) {
      size += 1 + Math.max(1, v.length);
      for (const item of v) if (!add(item)) return false;
    } else if (typeof v === 'object') {
      for (const [key, item] of Object.entries(v)) {
        size += key.length + 4;
        if (!add(item)) return false;
      }
      size += 2;
    }
    return size <= limit;
  };
  return add(value);
}

export interface TabsDocument<T extends { scenario?: unknown } = { scenario?: unknown }> {
  tabs: T[];
  activeTabId: string | null;
}

function isTabsDocument(value: unknown): value is TabsDocument {
  return typeof value === 'object' && value !== null && Array.isArray((value as TabsDocument).tabs);
}

/**
 * The open workspace tabs of the signed-in user; a full local storage drops the write
 * silently. Nothing is written while no user is open.
 */
export function createTabsMirror<T extends { scenario?: unknown }>(deps: MirrorDeps = {}) {
  const { db, storage } = resolveDeps(deps);
  let fallback = false;
  let current: TabsDocument<T> | null = null;
  let user: { db: string; storage: string } | null = null;

  const light = (doc: TabsDocument<T>): TabsDocument<T> => ({ ...doc, tabs: doc.tabs.map(withLightScenario) });

  // Records are replaced, never changed in place: each is measured once.
  const mirrorable = new WeakMap<object, boolean>();
  const fitsMirror = (tab: T): boolean => {
    const record = tab.scenario;
    if (typeof record !== 'object' || record === null) return true;
    let fits = mirrorable.get(record);
    if (fits === undefined) {
      fits = jsonFits(stripHeavyCaches(record), MIRROR_RECORD_LIMIT);
      mirrorable.set(record, fits);
    }
    return fits;
  };
  const mirrored = (doc: TabsDocument<T>): TabsDocument<T> => light({ ...doc, tabs: doc.tabs.filter(fitsMirror) });

  function writeLocal(key: string, doc: TabsDocument<T>): void {
    try {
      setItem(storage, key, JSON.stringify(doc));
    } catch {
      try {
        setItem(storage, key, JSON.stringify(light(doc)));
      } catch {
        // Given up: the tabs stay in memory.
      }
    }
  }

  function readLocal(key: string): TabsDocument<T> | null {
    const doc = parse(storage?.getItem(key));
    return isTabsDocument(doc) ? (doc as TabsDocument<T>) : null;
  }

  function forgetLegacyLocal(): void {
    try {
      storage?.removeItem?.(STORAGE_KEYS.tabs);
    } catch {
      // Read again at the next sign-in of a user without tabs, which is harmless.
    }
  }

  /** The tabs kept before they were per user, moved to this user (local storage only). */
  function adoptLegacyLocal(key: string): TabsDocument<T> | null {
    const legacy = readLocal(STORAGE_KEYS.tabs);
    if (legacy) {
      writeLocal(key, legacy);
      forgetLegacyLocal();
    }
    return legacy;
  }

  return {
    current: () => current,
    usingFallback: () => fallback,

    persist(doc: TabsDocument<T>): void {
      if (!user) return;
      current = doc;
      if (fallback) {
        writeLocal(user.storage, doc);
        return;
      }
      const { storage: localKey } = user;
      db.kvWrite(user.db, doc).catch(() => {
        fallback = true;
        writeLocal(localKey, doc);
      });
      try {
        setItem(storage, localKey, JSON.stringify(mirrored(doc)));
      } catch {
        // Only a mirror.
      }
    },

    /**
     * The tabs of `userId`, who owns every write from now on. The single document kept before
     * tabs were per user goes to the first user who signs in, and is then gone from the old keys.
     */
    async hydrateFor(userId: string): Promise<TabsDocument<T> | null> {
      user = { db: userDbKeys(userId).tabs, storage: userStorageKeys(userId).tabs };
      current = null;
      const own = user;
      if (!db.available()) {
        fallback = true;
        return readLocal(own.storage) ?? adoptLegacyLocal(own.storage);
      }
      try {
        const stored = await db.kvRead(own.db);
        if (isTabsDocument(stored)) return stored as TabsDocument<T>;
        const legacy = await db.kvRead(LOCAL_DB_KEYS.tabs);
        const local = readLocal(own.storage);
        const adopted = isTabsDocument(legacy) ? (legacy as TabsDocument<T>) : (local ?? readLocal(STORAGE_KEYS.tabs));
        if (adopted && (adopted.tabs.length > 0 || isTabsDocument(legacy))) {
          await db.kvWriteMany([
            [own.db, adopted],
            [LOCAL_DB_KEYS.tabs, undefined],
          ]);
        }
        forgetLegacyLocal();
        return adopted;
      } catch {
        fallback = true;
        return readLocal(own.storage) ?? adoptLegacyLocal(own.storage);
      }
    },

    /** The user left: the tabs stay under that user's keys and nothing more is written. */
    close(): void {
      user = null;
      current = null;
    },
  };
}
