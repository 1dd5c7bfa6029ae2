// Document files: the local copy first, the platform's /blobs as the team's copy. A colleague's
// machine fetches a file once from the platform and keeps it locally.
//
// An upload or a removal the platform did not take is not dropped: it waits in a queue kept in
// local storage (so a restart keeps it) and is sent again after the next poll that reaches the
// platform or when the browser comes back online. Until then the file reads as not synchronised.

import { createStore, type Store } from '../../common/store';
import { isApiError } from '../../platform/platformApi';
import { fileKey, type LocalFiles } from './localFiles';

export type BlobKind = 'document' | 'implantacao';

export interface BlobApi {
  putBlob(scope: string, kind: string, name: string, bytes: BodyInit, contentType: string): Promise<void>;
  getBlob(scope: string, kind: string, name: string): Promise<Uint8Array | null>;
  deleteBlob(scope: string, kind: string, name: string): Promise<void>;
}

export interface PendingBlob {
  propertyId: string;
  docId: string;
  kind: BlobKind;
  op: 'put' | 'delete';
  /** Who asked: another user signed in on this browser does not send it under their own session. */
  userId: string | null;
  /** The platform refused the body itself (too large, wrong type): kept as not synchronised, not resent. */
  refused?: boolean;
}

type QueueStorage = Pick<Storage, 'getItem' | 'setItem'>;

export interface DocumentFilesDeps {
  files: LocalFiles<Blob>;
  sitePlans: LocalFiles<string>;
  api: BlobApi;
  storage: QueueStorage | null;
  queueKey: string;
  currentUser: () => string | null;
}

const queueId = (p: Pick<PendingBlob, 'propertyId' | 'docId' | 'kind'>) => `${p.kind}/${fileKey(p.propertyId, p.docId)}`;

// Answers that resending the same body cannot change.
const PERMANENT = new Set([400, 413, 415]);

function readQueue(storage: QueueStorage | null, key: string): PendingBlob[] {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(key) ?? '[]');
    return Array.isArray(parsed)
      ? parsed.filter(
          (p): p is PendingBlob =>
            typeof p === 'object' && p !== null && typeof p.propertyId === 'string' && typeof p.docId === 'string' && (p.op === 'put' || p.op === 'delete'),
        )
      : [];
  } catch {
    return [];
  }
}

function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('Falha ao ler o arquivo'));
    reader.readAsDataURL(blob);
  });
}

export function createDocumentFiles(deps: DocumentFilesDeps) {
  const { files, sitePlans, api } = deps;
  /** The queue; views read which files are not on the platform yet from it. */
  const pending: Store<PendingBlob[]> = createStore(readQueue(deps.storage, deps.queueKey));

  function persist(): void {
    try {
      deps.storage?.setItem(deps.queueKey, JSON.stringify(pending.getState()));
    } catch {
      // The in-memory queue still serves this page.
    }
  }

  function enqueue(entry: PendingBlob): void {
    const id = queueId(entry);
    pending.setState((list) => [...list.filter((p) => queueId(p) !== id), entry]);
    persist();
  }

  function settle(entry: PendingBlob): void {
    const id = queueId(entry);
    // A newer request for the same file may have replaced this one meanwhile.
    pending.setState((list) => list.filter((p) => !(queueId(p) === id && p.op === entry.op)));
    persist();
  }

  async function send(entry: PendingBlob): Promise<void> {
    if (entry.op === 'delete') {
      await api.deleteBlob(entry.propertyId, entry.kind, entry.docId);
      return;
    }
    const blob = await files.get(fileKey(entry.propertyId, entry.docId));
    // Removed locally since: nothing left to send.
    if (!blob) return;
    await api.putBlob(entry.propertyId, entry.kind, entry.docId, blob, blob.type || 'application/octet-stream');
  }

  async function attempt(entry: PendingBlob): Promise<void> {
    try {
      await send(entry);
      settle(entry);
    } catch (error) {
      // It stays queued, unless a newer request for the same file took its place.
      if (entry.op === 'put' && isApiError(error) && PERMANENT.has(error.status)) {
        const id = queueId(entry);
        pending.setState((list) => list.map((p) => (queueId(p) === id && p.op === 'put' ? { ...p, refused: true } : p)));
        persist();
      }
    }
  }

  let retrying: Promise<void> | null = null;

  return {
    pending,

    /** Not yet on the platform (an upload waits or was refused). */
    isUnsynced(propertyId: string, docId: string): boolean {
      return pending.getState().some((p) => p.op === 'put' && p.propertyId === propertyId && p.docId === docId);
    },

    /** Writes the file locally (a failure fails the call), then sends it; a failed send waits in the queue. */
    async saveDocument(propertyId: string, docId: string, blob: Blob): Promise<void> {
      await files.put(fileKey(propertyId, docId), blob);
      const entry: PendingBlob = { propertyId, docId, kind: 'document', op: 'put', userId: deps.currentUser() };
      // Marked first, so the row reads as not synchronised until the platform answers.
      enqueue(entry);
      void attempt(entry);
    },

    /** The local copy, else the platform's (kept locally from then on); null when neither has it. */
    async loadDocument(propertyId: string, docId: string): Promise<Blob | null> {
      try {
        const local = await files.get(fileKey(propertyId, docId));
        if (local) return local;
      } catch {
        // Fall through to the platform.
      }
      try {
        const bytes = await api.getBlob(propertyId, 'document', docId);
        if (!bytes) return null;
        const blob = new Blob([bytes as BlobPart]);
        await files.put(fileKey(propertyId, docId), blob).catch(() => undefined);
        return blob;
      } catch {
        return null;
      }
    },

    async deleteDocument(propertyId: string, docId: string): Promise<void> {
      await files.delete(fileKey(propertyId, docId)).catch(() => undefined);
      const entry: PendingBlob = { propertyId, docId, kind: 'document', op: 'delete', userId: deps.currentUser() };
      enqueue(entry);
      await attempt(entry);
    },

    /** Older site-plan images by id as data URLs; ids found nowhere are left out. */
    async loadSitePlans(propertyId: string, ids: readonly string[]): Promise<Map<string, string>> {
      const out = new Map<string, string>();
      for (const id of ids) {
        try {
          const local = await sitePlans.get(fileKey(propertyId, id));
          if (local) {
            out.set(id, local);
            continue;
          }
          const bytes = await api.getBlob(propertyId, 'implantacao', id);
          if (!bytes) continue;
          const url = await blobToDataUrl(new Blob([bytes as BlobPart], { type: 'image/png' }));
          await sitePlans.put(fileKey(propertyId, id), url).catch(() => undefined);
          out.set(id, url);
        } catch {
          // Left out.
        }
      }
      return out;
    },

    async deleteSitePlan(propertyId: string, imageId: string): Promise<void> {
      await sitePlans.delete(fileKey(propertyId, imageId)).catch(() => undefined);
      const entry: PendingBlob = { propertyId, docId: imageId, kind: 'implantacao', op: 'delete', userId: deps.currentUser() };
      enqueue(entry);
      await attempt(entry);
    },

    /** Sends what waits for the signed-in user (one run at a time). */
    retryPending(): Promise<void> {
      retrying ??= (async () => {
        const user = deps.currentUser();
        for (const entry of pending.getState()) {
          if (entry.refused || entry.userId !== user) continue;
          await attempt(entry);
        }
      })().finally(() => {
        retrying = null;
      });
      return retrying;
    },
  };
}

export type DocumentFiles = ReturnType<typeof createDocumentFiles>;
