// The two local databases of file contents: "orv-docs" (every uploaded document, as a Blob)
// and "orv-implantacao" (the older site-plan images as data URL texts, read and deleted only).
// Keys are property id + ":" + document id.

export interface LocalFiles<T> {
  get(key: string): Promise<T | null>;
  put(key: string, value: T): Promise<void>;
  delete(key: string): Promise<void>;
}

type Factory = () => IDBFactory | undefined;

const browserIdb: Factory = () => (typeof indexedDB === 'undefined' ? undefined : indexedDB);

export const fileKey = (propertyId: string, docId: string): string => `${propertyId}:${docId}`;

function openStore<T>(dbName: string, storeName: string, factory: Factory): LocalFiles<T> {
  let opening: Promise<IDBDatabase> | null = null;

  function open(): Promise<IDBDatabase> {
    const idb = factory();
    if (!idb) return Promise.reject(new Error(`IndexedDB indisponível (${dbName})`));
    opening ??= new Promise<IDBDatabase>((resolve, reject) => {
      const request = idb.open(dbName, 1);
      request.onupgradeneeded = () => {
        if (!request.result.objectStoreNames.contains(storeName)) request.result.createObjectStore(storeName);
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error ?? new Error(`Falha ao abrir IndexedDB (${dbName})`));
      request.onblocked = () => reject(new Error(`Falha ao abrir IndexedDB (${dbName})`));
    });
    // A failed open is tried again by the next call.
    opening.catch(() => {
      opening = null;
    });
    return opening;
  }

  async function run<R>(mode: IDBTransactionMode, act: (store: IDBObjectStore) => IDBRequest): Promise<R> {
    const db = await open();
    return new Promise<R>((resolve, reject) => {
      const tx = db.transaction(storeName, mode);
      const request = act(tx.objectStore(storeName));
      let result: R;
      request.onsuccess = () => {
        result = request.result as R;
      };
      tx.oncomplete = () => resolve(result);
      tx.onerror = () => reject(tx.error ?? request.error ?? new Error(`Falha no IndexedDB (${dbName})`));
      tx.onabort = () => reject(tx.error ?? new Error(`Falha no IndexedDB (${dbName})`));
    });
  }

  return {
    get: async (key) => (await run<T | undefined>('readonly', (s) => s.get(key))) ?? null,
    put: (key, value) => run<void>('readwrite', (s) => s.put(value, key)),
    delete: (key) => run<void>('readwrite', (s) => s.delete(key)),
  };
}

export const openDocFiles = (factory: Factory = browserIdb) => openStore<Blob>('orv-docs', 'files', factory);
export const openSitePlanImages = (factory: Factory = browserIdb) => openStore<string>('orv-implantacao', 'images', factory);
