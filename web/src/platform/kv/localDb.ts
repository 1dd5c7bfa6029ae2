// The local database "orv-kv": one object store "kv" with explicit text keys. It holds what
// does not fit local storage: the saved records one per key (so a save writes one record, not
// the whole base) and the open tabs.

const DB_NAME = 'orv-kv';
const DB_VERSION = 1;
const STORE = 'kv';

export interface LocalDb {
  available(): boolean;
  kvRead<T = unknown>(key: string): Promise<T | null>;
  kvWrite(key: string, value: unknown): Promise<void>;
  /** Every record whose key starts with `prefix`, as [key without the prefix, value]. */
  kvReadPrefix<T = unknown>(prefix: string): Promise<[string, T][]>;
  /** Writes and deletions (value undefined) in one transaction: all land or none. */
  kvWriteMany(entries: readonly (readonly [string, unknown])[]): Promise<void>;
}

function errorOf(error: unknown, fallback: string): Error {
  return error instanceof Error ? error : new Error(fallback);
}

/** A handle on "orv-kv" through the given factory; the open request is made once and shared. */
export function createLocalDb(factory: () => IDBFactory | undefined): LocalDb {
  let opening: Promise<IDBDatabase> | null = null;

  function open(idb: IDBFactory): Promise<IDBDatabase> {
    opening ??= new Promise<IDBDatabase>((resolve, reject) => {
      const request = idb.open(DB_NAME, DB_VERSION);
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE);
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(errorOf(request.error, 'Falha ao abrir IndexedDB (orv-kv)'));
      request.onblocked = () => reject(new Error('Falha ao abrir IndexedDB (orv-kv)'));
    });
    return opening;
  }

  return {
    available: () => factory() !== undefined,

    async kvRead<T>(key: string): Promise<T | null> {
      const idb = factory();
      if (!idb) return null;
      const db = await open(idb);
      return new Promise<T | null>((resolve, reject) => {
        try {
          const request = db.transaction(STORE, 'readonly').objectStore(STORE).get(key);
          request.onsuccess = () => resolve((request.result as T | undefined) ?? null);
          request.onerror = () => reject(errorOf(request.error, 'Falha ao ler do IndexedDB'));
        } catch (error) {
          reject(errorOf(error, 'Falha ao ler do IndexedDB'));
        }
      });
    },

    kvWrite(key: string, value: unknown): Promise<void> {
      return writeMany([[key, value]]);
    },

    kvWriteMany: writeMany,

    async kvReadPrefix<T>(prefix: string): Promise<[string, T][]> {
      const idb = factory();
      if (!idb) return [];
      const db = await open(idb);
      return new Promise<[string, T][]>((resolve, reject) => {
        try {
          const range = IDBKeyRange.bound(prefix, `${prefix}\uffff`);
          const store = db.transaction(STORE, 'readonly').objectStore(STORE);
          const keys = store.getAllKeys(range);
          const values = store.getAll(range);
          values.onsuccess = () => {
            const all = values.result as T[];
            resolve((keys.result as string[]).map((key, i) => [key.slice(prefix.length), all[i] as T]));
          };
          values.onerror = () => reject(errorOf(values.error, 'Falha ao ler do IndexedDB'));
        } catch (error) {
          reject(errorOf(error, 'Falha ao ler do IndexedDB'));
        }
      });
    },
  };

  async function writeMany(entries: readonly (readonly [string, unknown])[]): Promise<void> {
    const idb = factory();
    if (!idb) throw new Error('IndexedDB indisponível');
    const db = await open(idb);
    return new Promise<void>((resolve, reject) => {
      try {
        const tx = db.transaction(STORE, 'readwrite');
        const store = tx.objectStore(STORE);
        for (const [key, value] of entries) {
          if (value === undefined) store.delete(key);
          else store.put(value, key);
        }
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(errorOf(tx.error, 'Falha ao gravar no IndexedDB'));
        tx.onabort = () => reject(errorOf(tx.error, 'Falha ao gravar no IndexedDB'));
      } catch (error) {
        reject(errorOf(error, 'Falha ao gravar no IndexedDB'));
      }
    });
  }
}

function pageIndexedDb(): IDBFactory | undefined {
  try {
    return globalThis.indexedDB ?? undefined;
  } catch {
    return undefined;
  }
}

export const localDb: LocalDb = createLocalDb(pageIndexedDb);
