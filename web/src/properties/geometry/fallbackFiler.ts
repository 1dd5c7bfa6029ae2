// Until the documents area registers its own filer, geometry copies are filed here the same
// way: an entry in the property's document tree (`projetos` cache entry) and the file in the
// local document store "orv-docs".

import { cacheWrite, readCacheData } from '../record/derived';
import { isObject, type Json } from '../record/shape';
import { workspaceTabs } from '../store/workspaceTabsStore';
import { DETALHAMENTO_FOLDER_ID, DETALHAMENTO_FOLDER_NAME, type GeometryDocument } from './geometryDocument';

function putLocal(key: string, blob: Blob): Promise<void> {
  return new Promise((resolve, reject) => {
    const idb = globalThis.indexedDB;
    if (!idb) return reject(new Error('sem IndexedDB'));
    const open = idb.open('orv-docs', 1);
    open.onupgradeneeded = () => {
      if (!open.result.objectStoreNames.contains('files')) open.result.createObjectStore('files');
    };
    open.onerror = () => reject(open.error ?? new Error('orv-docs'));
    open.onsuccess = () => {
      const tx = open.result.transaction('files', 'readwrite');
      tx.objectStore('files').put(blob, key);
      tx.oncomplete = () => {
        open.result.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error ?? new Error('orv-docs'));
    };
  });
}

export async function fileInTree(propertyId: string, doc: GeometryDocument, now: Date = new Date()): Promise<void> {
  const blob = new Blob([doc.text], { type: doc.mime });
  await putLocal(`${propertyId}:${doc.id}`, blob);
  const tab = workspaceTabs.store.getState();
  const record = tab.tabs.find((t) => t.id === tab.activeTabId)?.scenario;
  if (!isObject(record) || record.id !== propertyId) return;
  const tree = readCacheData(record, 'projetos');
  const base = isObject(tree) ? tree : {};
  const folders = Array.isArray(base.folders) ? (base.folders as Json[]) : [];
  const docs = Array.isArray(base.docs) ? (base.docs as Json[]) : [];
  const previous = docs.find((d) => d.id === doc.id);
  const entry = {
    id: doc.id,
    name: doc.name,
    folderId: doc.folderId,
    filename: doc.filename,
    mime: doc.mime,
    size: blob.size,
    added_at: typeof previous?.added_at === 'string' ? previous.added_at : now.toISOString(),
    geo: true,
  };
  const next = {
    ...base,
    folders: folders.some((f) => f.id === DETALHAMENTO_FOLDER_ID)
      ? folders
      : [...folders, { id: DETALHAMENTO_FOLDER_ID, name: DETALHAMENTO_FOLDER_NAME, parentId: null }],
    docs: previous ? docs.map((d) => (d.id === doc.id ? entry : d)) : [...docs, entry],
  };
  const [path, value] = cacheWrite('projetos', next, now);
  workspaceTabs.updateActiveField(path, value);
}
