// The document tree's rules as pure functions: reading a stored tree, the one-time
// normalisation when the tab opens, and every folder and document operation. Each operation
// returns a new tree and leaves the given one untouched.

import { outgoingUrl } from '../../common/outgoingLink';
import {
  DEFAULT_FOLDER_NAMES,
  DETALHAMENTO_FOLDER_ID,
  DETALHAMENTO_FOLDER_NAME,
  LAYER_PALETTE,
  NEW_FOLDER_NAME,
  NOVOS_NEGOCIOS,
  VIABILIDADE_FOLDER_ID,
  VIABILIDADE_FOLDER_NAME,
} from './defaults';
import { isObject, type DocEntry, type DocFolder, type DocumentsTree, type LegacySitePlan } from './shape';

export const emptyTree = (): DocumentsTree => ({ folders: [], docs: [], seeded: false, cleanedV2: false, openViabId: null });

const text = (value: unknown, fallback = ''): string => (typeof value === 'string' ? value : fallback);
const finite = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function folderOf(value: unknown): DocFolder | null {
  if (!isObject(value) || typeof value.id !== 'string') return null;
  return { id: value.id, name: text(value.name), parentId: typeof value.parentId === 'string' ? value.parentId : null };
}

function docOf(value: unknown): DocEntry | null {
  if (!isObject(value) || typeof value.id !== 'string') return null;
  // Unknown fields travel on untouched.
  return {
    ...value,
    id: value.id,
    name: text(value.name),
    folderId: typeof value.folderId === 'string' ? value.folderId : null,
    filename: text(value.filename),
    mime: typeof value.mime === 'string' ? value.mime : null,
    size: finite(value.size),
    added_at: text(value.added_at),
    geo: value.geo === true,
  } as DocEntry;
}

function legacyPlansOf(value: unknown): LegacySitePlan[] {
  const list = isObject(value) && Array.isArray(value.data) ? value.data : value;
  if (!Array.isArray(list)) return [];
  return list.filter((p): p is LegacySitePlan => isObject(p) && typeof p.id === 'string');
}

/**
 * The tree of a record's cache: the `projetos` entry's data; without one, the older site-plan
 * list shown as documents; else an empty tree.
 */
export function treeFromCache(cache: unknown, now: Date = new Date()): DocumentsTree {
  const entry = isObject(cache) ? cache.projetos : undefined;
  const data = isObject(entry) && typeof entry.updatedAt === 'string' ? entry.data : undefined;
  if (isObject(data)) {
    return {
      folders: (Array.isArray(data.folders) ? data.folders : []).map(folderOf).filter((f): f is DocFolder => f !== null),
      docs: (Array.isArray(data.docs) ? data.docs : []).map(docOf).filter((d): d is DocEntry => d !== null),
      seeded: data.seeded === true,
      cleanedV2: data.cleanedV2 === true,
      openViabId: typeof data.openViabId === 'string' ? data.openViabId : null,
    };
  }
  const legacy = legacyPlansOf(isObject(cache) ? cache.implantacao : undefined);
  return {
    ...emptyTree(),
    docs: legacy.map((p) => ({
      id: p.id,
      name: text(p.label),
      folderId: null,
      filename: `${text(p.label)}.png`,
      mime: 'image/png',
      size: finite(p.size_bytes),
      added_at: text(p.added_at) || now.toISOString(),
      geo: false,
      legacyImage: true,
    })),
  };
}

/** Ids of a folder and every folder below it. */
export function folderAndDescendants(tree: DocumentsTree, id: string): Set<string> {
  const out = new Set([id]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const f of tree.folders) {
      if (f.parentId !== null && out.has(f.parentId) && !out.has(f.id)) {
        out.add(f.id);
        grew = true;
      }
    }
  }
  return out;
}

/** The folder's ancestors, nearest first. */
export function ancestorsOf(tree: DocumentsTree, folderId: string | null): string[] {
  const byId = new Map(tree.folders.map((f) => [f.id, f]));
  const out: string[] = [];
  let current = folderId === null ? undefined : byId.get(folderId);
  while (current && current.parentId !== null && !out.includes(current.parentId)) {
    out.push(current.parentId);
    current = byId.get(current.parentId);
  }
  return out;
}

/**
 * Removes the folders in `removed` and moves their documents to the nearest surviving
 * ancestor (else the root).
 */
function dropFolders(tree: DocumentsTree, removed: Set<string>): DocumentsTree {
  const survivorOf = (folderId: string | null): string | null => {
    if (folderId === null || !removed.has(folderId)) return folderId;
    return ancestorsOf(tree, folderId).find((a) => !removed.has(a)) ?? null;
  };
  return {
    ...tree,
    folders: tree.folders.filter((f) => !removed.has(f.id)),
    docs: tree.docs.map((d) => (d.folderId !== null && removed.has(d.folderId) ? { ...d, folderId: survivorOf(d.folderId) } : d)),
  };
}

/**
 * What opening the tab does once: seeds the default folders, runs the one-time clean-up of an
 * older seeded tree, and makes sure "Detalhamento do Imóvel" exists. `changed` is false when
 * nothing needs writing.
 */
export function normalizeTree(tree: DocumentsTree, newId: () => string): { tree: DocumentsTree; changed: boolean } {
  let next = tree;
  if (!next.seeded) {
    const added: DocFolder[] = DEFAULT_FOLDER_NAMES.map((name) => ({ id: newId(), name, parentId: null }));
    if (!next.folders.some((f) => f.id === DETALHAMENTO_FOLDER_ID)) {
      added.push({ id: DETALHAMENTO_FOLDER_ID, name: DETALHAMENTO_FOLDER_NAME, parentId: null });
    }
    next = { ...next, folders: [...added, ...next.folders], seeded: true, cleanedV2: true };
  } else if (!next.cleanedV2) {
    const top = next.folders.filter((f) => f.parentId === null);
    const removed = new Set<string>();
    for (const f of top) {
      if (f.id === VIABILIDADE_FOLDER_ID || f.name === NOVOS_NEGOCIOS) {
        for (const id of folderAndDescendants(next, f.id)) removed.add(id);
      } else if ((DEFAULT_FOLDER_NAMES as readonly string[]).includes(f.name)) {
        for (const id of folderAndDescendants(next, f.id)) if (id !== f.id) removed.add(id);
      }
    }
    next = { ...dropFolders(next, removed), cleanedV2: true };
  }
  if (!next.folders.some((f) => f.id === DETALHAMENTO_FOLDER_ID)) {
    next = { ...next, folders: [...next.folders, { id: DETALHAMENTO_FOLDER_ID, name: DETALHAMENTO_FOLDER_NAME, parentId: null }] };
  }
  return { tree: next, changed: next !== tree };
}

export function addFolder(tree: DocumentsTree, parentId: string | null, id: string): DocumentsTree {
  return { ...tree, folders: [...tree.folders, { id, name: NEW_FOLDER_NAME, parentId }] };
}

/** An empty name keeps the old one. */
export function renameFolder(tree: DocumentsTree, id: string, name: string): DocumentsTree {
  const trimmed = name.trim();
  if (!trimmed) return tree;
  return { ...tree, folders: tree.folders.map((f) => (f.id === id ? { ...f, name: trimmed } : f)) };
}

/** The folder and all below it go; their documents return to the root. */
export function deleteFolder(tree: DocumentsTree, id: string): DocumentsTree {
  const removed = folderAndDescendants(tree, id);
  return {
    ...tree,
    folders: tree.folders.filter((f) => !removed.has(f.id)),
    docs: tree.docs.map((d) => (d.folderId !== null && removed.has(d.folderId) ? { ...d, folderId: null } : d)),
  };
}

export function moveDoc(tree: DocumentsTree, docId: string, folderId: string | null): DocumentsTree {
  if (folderId !== null && !tree.folders.some((f) => f.id === folderId)) return tree;
  return { ...tree, docs: tree.docs.map((d) => (d.id === docId ? { ...d, folderId } : d)) };
}

export function renameDoc(tree: DocumentsTree, docId: string, name: string): DocumentsTree {
  const trimmed = name.trim();
  if (!trimmed) return tree;
  return patchDoc(tree, docId, { name: trimmed });
}

export function patchDoc(tree: DocumentsTree, docId: string, patch: Partial<DocEntry>): DocumentsTree {
  return { ...tree, docs: tree.docs.map((d) => (d.id === docId ? { ...d, ...patch } : d)) };
}

export function linkDoc(url: string, name: string, folderId: string | null, id: string, now: Date = new Date()): DocEntry {
  const address = outgoingUrl(url);
  return {
    id,
    name: name.trim() || address,
    folderId,
    filename: '',
    mime: null,
    size: 0,
    added_at: now.toISOString(),
    geo: false,
    kind: 'link',
    url: address,
  };
}

/** Appends documents; one with an id already in the tree replaces it (keeping its layer colour and visibility). */
export function putDocs(tree: DocumentsTree, docs: readonly DocEntry[]): DocumentsTree {
  let list = tree.docs;
  for (const doc of docs) {
    const at = list.findIndex((d) => d.id === doc.id);
    if (at < 0) {
      list = [...list, doc];
      continue;
    }
    const old = list[at] as DocEntry;
    const merged: DocEntry = { ...doc, color: doc.color && old.color ? old.color : doc.color, visible: old.visible ?? doc.visible };
    list = [...list.slice(0, at), merged, ...list.slice(at + 1)];
  }
  return { ...tree, docs: list };
}

/** The document leaves the tree; a removed open feasibility snapshot is no longer open. */
export function removeDoc(tree: DocumentsTree, docId: string): DocumentsTree {
  return {
    ...tree,
    docs: tree.docs.filter((d) => d.id !== docId),
    openViabId: tree.openViabId === docId ? null : tree.openViabId,
  };
}

export function ensureFolder(tree: DocumentsTree, id: string, name: string): DocumentsTree {
  if (tree.folders.some((f) => f.id === id)) return tree;
  return { ...tree, folders: [...tree.folders, { id, name, parentId: null }] };
}

/** Documents in each folder and its subfolders. */
export function folderTotals(tree: DocumentsTree): Map<string, number> {
  const totals = new Map<string, number>(tree.folders.map((f) => [f.id, 0]));
  for (const doc of tree.docs) {
    if (doc.folderId === null || !totals.has(doc.folderId)) continue;
    for (const id of [doc.folderId, ...ancestorsOf(tree, doc.folderId)]) totals.set(id, (totals.get(id) ?? 0) + 1);
  }
  return totals;
}

/** The next geographic layer colour: by the number of geographic documents already present. */
export function nextLayerColor(tree: DocumentsTree, extra = 0): string {
  const count = tree.docs.filter((d) => d.geo).length + extra;
  return LAYER_PALETTE[count % LAYER_PALETTE.length] as string;
}

/** Documents whose folder is gone count as root documents. */
export function effectiveFolderId(tree: DocumentsTree, doc: DocEntry): string | null {
  return doc.folderId !== null && tree.folders.some((f) => f.id === doc.folderId) ? doc.folderId : null;
}

export const extensionOf = (name: string): string => {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
};

export const withoutExtension = (name: string): string => {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
};

export function isPdfDoc(doc: Pick<DocEntry, 'mime' | 'filename' | 'name'>): boolean {
  return doc.mime === 'application/pdf' || extensionOf(doc.filename || doc.name) === 'pdf';
}

export function isImageDoc(doc: Pick<DocEntry, 'mime' | 'filename' | 'name'>): boolean {
  return (doc.mime ?? '').startsWith('image/') || ['png', 'jpg', 'jpeg', 'webp'].includes(extensionOf(doc.filename || doc.name));
}

/** The site plans: PDFs and images in "Detalhamento do Imóvel". */
export function sitePlans(tree: DocumentsTree): DocEntry[] {
  return tree.docs.filter((d) => d.folderId === DETALHAMENTO_FOLDER_ID && !d.kind && (isPdfDoc(d) || isImageDoc(d)));
}

const pad2 = (n: number) => String(n).padStart(2, '0');

/**
 * Files the feasibility inputs as a snapshot in "Viabilidade Brasil" (made when missing) and
 * makes it the open one. With `replaceId` of an existing snapshot, that snapshot keeps its id,
 * name and date and takes the new inputs.
 */
export function saveSnapshot(
  tree: DocumentsTree,
  viab: Record<string, unknown>,
  options: { id: string; now?: Date; replaceId?: string | null },
): DocumentsTree {
  const now = options.now ?? new Date();
  const copy = JSON.parse(JSON.stringify(viab)) as Record<string, unknown>;
  const old = options.replaceId ? tree.docs.find((d) => d.id === options.replaceId && d.kind === 'viabilidade') : undefined;
  const stamp = `${pad2(now.getDate())}/${pad2(now.getMonth() + 1)}/${now.getFullYear()} ${pad2(now.getHours())}:${pad2(now.getMinutes())}`;
  const doc: DocEntry = old
    ? { ...old, viab: copy }
    : {
        id: options.id,
        name: `Viabilidade ${stamp}`,
        folderId: VIABILIDADE_FOLDER_ID,
        filename: '',
        mime: 'application/x-viabilidade',
        size: 0,
        added_at: now.toISOString(),
        geo: false,
        kind: 'viabilidade',
        viab: copy,
      };
  const withFolder = ensureFolder(tree, VIABILIDADE_FOLDER_ID, VIABILIDADE_FOLDER_NAME);
  const docs = old ? withFolder.docs.map((d) => (d.id === old.id ? doc : d)) : [...withFolder.docs, doc];
  return { ...withFolder, docs, openViabId: doc.id };
}
