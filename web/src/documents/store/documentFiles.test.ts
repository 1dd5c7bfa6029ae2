// @vitest-environment node
// Node's own Blob, which IndexedDB (fake-indexeddb here) can store as a real browser does.
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { ApiError } from '../../platform/platformApi';
import { createDocumentFiles, type BlobApi } from './documentFiles';
import { openDocFiles, openSitePlanImages } from './localFiles';

const QUEUE_KEY = 'orv.docs.pending.v1';

/** The platform's blob space; `down` makes every call fail as an unreachable server does. */
function fakePlatform() {
  const blobs = new Map<string, { bytes: Uint8Array; type: string }>();
  const calls: string[] = [];
  const state = { down: false, refuseWith: 0 };
  const key = (s: string, k: string, n: string) => `${s}/${k}/${n}`;
  const api: BlobApi = {
    async putBlob(scope, kind, name, body, type) {
      calls.push(`PUT ${key(scope, kind, name)}`);
      if (state.down) throw new TypeError('Failed to fetch');
      if (state.refuseWith) throw new ApiError(state.refuseWith, 'grande demais');
      blobs.set(key(scope, kind, name), { bytes: new Uint8Array(await new Response(body).arrayBuffer()), type });
    },
    async getBlob(scope, kind, name) {
      calls.push(`GET ${key(scope, kind, name)}`);
      if (state.down) throw new TypeError('Failed to fetch');
      return blobs.get(key(scope, kind, name))?.bytes ?? null;
    },
    async deleteBlob(scope, kind, name) {
      calls.push(`DELETE ${key(scope, kind, name)}`);
      if (state.down) throw new TypeError('Failed to fetch');
      blobs.delete(key(scope, kind, name));
    },
  };
  return { api, blobs, calls, state };
}

function memoryStorage() {
  const data = new Map<string, string>();
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
}

/** One "page": its own handles on the same databases and local storage, as after a restart. */
function page(idb: IDBFactory, storage: ReturnType<typeof memoryStorage>, api: BlobApi, user: string | null = 'u1') {
  return createDocumentFiles({
    files: openDocFiles(() => idb),
    sitePlans: openSitePlanImages(() => idb),
    api,
    storage,
    queueKey: QUEUE_KEY,
    currentUser: () => user,
  });
}

const settle = () => new Promise((r) => setTimeout(r, 20));

describe('document files and the queue of sends that wait', () => {
  it('keeps a failed upload and a failed removal across a restart, marks the file, and sends both once the platform answers', async () => {
    const idb = new IDBFactory();
    const storage = memoryStorage();
    const platform = fakePlatform();
    platform.state.down = true;

    const first = page(idb, storage, platform.api);
    await first.saveDocument('p1', 'planta', new Blob(['%PDF-1.4 planta'], { type: 'application/pdf' }));
    await first.saveDocument('p1', 'velho', new Blob(['x'], { type: 'text/plain' }));
    await settle();
    await first.deleteDocument('p1', 'velho');
    expect(first.isUnsynced('p1', 'planta')).toBe(true);
    // The removal replaced the upload of the same file: nothing of it is left to upload.
    expect(first.isUnsynced('p1', 'velho')).toBe(false);
    expect(platform.blobs.size).toBe(0);

    // Restart while the platform is still down: the queue and the marks come back.
    const second = page(idb, storage, platform.api);
    expect(second.isUnsynced('p1', 'planta')).toBe(true);
    expect(second.pending.getState().map((p) => `${p.op} ${p.docId}`)).toEqual(['put planta', 'delete velho']);

    platform.state.down = false;
    platform.blobs.set('p1/document/velho', { bytes: new Uint8Array([1]), type: 'text/plain' });
    await second.retryPending();
    expect(second.isUnsynced('p1', 'planta')).toBe(false);
    expect(second.pending.getState()).toEqual([]);
    expect(JSON.parse(storage.data.get(QUEUE_KEY) ?? 'null')).toEqual([]);
    const stored = platform.blobs.get('p1/document/planta');
    expect(stored?.type).toBe('application/pdf');
    expect(new TextDecoder().decode(stored?.bytes)).toBe('%PDF-1.4 planta');
    expect(platform.blobs.has('p1/document/velho')).toBe(false);
  });

  it('does not send what another user left waiting on this browser, nor resend a body the platform refused', async () => {
    const idb = new IDBFactory();
    const storage = memoryStorage();
    const platform = fakePlatform();
    platform.state.down = true;
    await page(idb, storage, platform.api, 'u1').saveDocument('p1', 'd1', new Blob(['a']));
    await settle();

    platform.state.down = false;
    const other = page(idb, storage, platform.api, 'u2');
    await other.retryPending();
    expect(platform.blobs.size).toBe(0);
    expect(other.isUnsynced('p1', 'd1')).toBe(true);

    platform.state.refuseWith = 413;
    const owner = page(idb, storage, platform.api, 'u1');
    await owner.retryPending();
    const tries = platform.calls.filter((c) => c.startsWith('PUT')).length;
    await owner.retryPending();
    expect(platform.calls.filter((c) => c.startsWith('PUT')).length).toBe(tries);
    expect(owner.isUnsynced('p1', 'd1')).toBe(true);
  });

  it('fetches a colleague\'s file from the platform once and reads it locally afterwards; a file nowhere is null', async () => {
    const idb = new IDBFactory();
    const platform = fakePlatform();
    platform.blobs.set('p1/document/d9', { bytes: new TextEncoder().encode('conteúdo'), type: 'application/pdf' });
    const files = page(idb, memoryStorage(), platform.api);
    expect(await (await files.loadDocument('p1', 'd9'))?.text()).toBe('conteúdo');
    platform.state.down = true;
    expect(await (await files.loadDocument('p1', 'd9'))?.text()).toBe('conteúdo');
    expect(platform.calls.filter((c) => c === 'GET p1/document/d9')).toHaveLength(1);
    expect(await files.loadDocument('p1', 'falta')).toBeNull();
  });

  it('fails the save when the local copy cannot be written, and queues nothing', async () => {
    const platform = fakePlatform();
    const broken = createDocumentFiles({
      files: { get: async () => null, put: () => Promise.reject(new Error('QuotaExceededError')), delete: async () => undefined },
      sitePlans: openSitePlanImages(() => new IDBFactory()),
      api: platform.api,
      storage: memoryStorage(),
      queueKey: QUEUE_KEY,
      currentUser: () => 'u1',
    });
    await expect(broken.saveDocument('p1', 'd1', new Blob(['a']))).rejects.toThrow('QuotaExceededError');
    expect(broken.pending.getState()).toEqual([]);
    expect(platform.calls).toEqual([]);
  });
});
