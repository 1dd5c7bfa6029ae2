import { IDBFactory, IDBKeyRange } from 'fake-indexeddb';
import { describe, expect, it, vi } from 'vitest';
import { createPropertyListMirror, createPushBaseMirror, createTabsMirror, jsonFits } from './documentMirror';
import { stripHeavyCaches } from './heavyCaches';
import { createLocalDb } from '../../platform/kv/localDb';
import { QUOTA_MESSAGE } from '../../platform/kv/storageErrors';
import { userStorageKeys } from '../../storageKeys';

// The test page has no IndexedDB of its own; the fake's key ranges stand in for the browser's.
globalThis.IDBKeyRange ??= IDBKeyRange;

function memoryStorage(initial: Record<string, string> = {}, refuse?: () => unknown) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (refuse) throw refuse();
      data.set(k, v);
    },
    removeItem: (k: string) => void data.delete(k),
  };
}

const quotaByName = () => Object.assign(new Error('full'), { name: 'QuotaExceededError' });

const heavyRecord = {
  id: 'p1',
  detalhamento: { cache: { analise: { ok: 1 }, topografia: { grid: [1, 2, 3] }, acessos: [9] } },
};
const entry = (id: string, scenario: unknown = heavyRecord) => ({ id, name: id, scenario });

describe('stripHeavyCaches', () => {
  it('drops only the heavy analysis caches, leaving the original untouched', () => {
    const light = stripHeavyCaches(heavyRecord);
    expect(light.detalhamento.cache).toEqual({ analise: { ok: 1 } });
    expect(Object.keys(heavyRecord.detalhamento.cache)).toEqual(['analise', 'topografia', 'acessos']);
  });

  it.each([
    { detalhamento: { cache: { analise: 1, projetos: [] } } },
    { detalhamento: {} },
    { nome: 'sem detalhamento' },
    null,
  ])('returns a record without heavy caches itself: %j', (record) => {
    expect(stripHeavyCaches(record)).toBe(record);
  });
});

describe('writing the property list to local storage', () => {
  it.each([
    [quotaByName(), QUOTA_MESSAGE],
    [Object.assign(new Error('x'), { name: 'NS_ERROR_DOM_QUOTA_REACHED' }), QUOTA_MESSAGE],
    [Object.assign(new Error('legacy'), { code: 22 }), QUOTA_MESSAGE],
    [new Error('disco em pane'), 'Falha ao salvar no armazenamento local: disco em pane'],
  ])('classifies %o', (thrown, message) => {
    const mirror = createPropertyListMirror({ storage: memoryStorage({}, () => thrown) });
    expect(() => mirror.writeLocalProperties([entry('a')])).toThrow(message);
  });

  it('stores light copies only', () => {
    const storage = memoryStorage();
    createPropertyListMirror({ storage }).writeLocalProperties([entry('a')]);
    const stored = JSON.parse(storage.data.get('orv.equity.theses.v1') ?? '[]') as { scenario: typeof heavyRecord }[];
    expect(stored[0]?.scenario.detalhamento.cache).toEqual({ analise: { ok: 1 } });
  });
});

describe('the local database and its fallback', () => {
  it('keeps full records in the database and reads them back in a new page', async () => {
    const idb = new IDBFactory();
    const storage = memoryStorage();
    const first = createPropertyListMirror({ db: createLocalDb(() => idb), storage });
    first.persist([entry('a')]);
    await vi.waitFor(async () => {
      const next = createPropertyListMirror({ db: createLocalDb(() => idb), storage: memoryStorage() });
      expect(await next.hydrateLocal()).toEqual([entry('a')]);
    });
    // While the database works, local storage is not rewritten with the list.
    expect(storage.data.has('orv.equity.theses.v1')).toBe(false);
    expect(first.usingFallback()).toBe(false);
  });

  it('writes only the records that changed, one database record each', async () => {
    const idb = new IDBFactory();
    const db = createLocalDb(() => idb);
    const writes: string[][] = [];
    const spy = { ...db, kvWriteMany: (entries: readonly (readonly [string, unknown])[]) => {
      writes.push(entries.map(([key, value]) => `${value === undefined ? '-' : '+'}${key}`));
      return db.kvWriteMany(entries);
    } };
    const mirror = createPropertyListMirror({ db: spy, storage: memoryStorage() });
    const [a, b, c] = [entry('a'), entry('b'), entry('c')];
    mirror.persist([a, b, c]);
    mirror.persist([a, { ...b, name: 'B' }, c]);
    mirror.persist([a, { ...b, name: 'B' }]);
    mirror.persist([a]);
    expect(writes).toEqual([['+theses/a', '+theses/b', '+theses/c'], ['+theses/b'], ['+theses/b', '-theses/c'], ['-theses/b']]);
    await vi.waitFor(async () => expect(await db.kvReadPrefix('theses/')).toEqual([['a', a]]));
  });

  it.each([
    ['the whole list in one database record', true],
    ['a list kept only in local storage', false],
  ])('moves %s into one record per property, nothing lost', async (_label, inDatabase) => {
    const idb = new IDBFactory();
    const db = createLocalDb(() => idb);
    const old = [entry('velho', { id: 'velho' }), entry('outro', { id: 'outro' })];
    if (inDatabase) await db.kvWrite('theses', old);
    const storage = memoryStorage(inDatabase ? {} : { 'orv.equity.theses.v1': JSON.stringify(old) });
    expect(await createPropertyListMirror({ db, storage }).hydrateLocal()).toEqual(old);
    expect(await db.kvRead('theses')).toBeNull();
    // A new page reads the moved records.
    const next = createPropertyListMirror({ db: createLocalDb(() => idb), storage: memoryStorage() });
    expect(((await next.hydrateLocal()) ?? []).map((p) => p.id).sort()).toEqual(['outro', 'velho']);
  });

  it('reports the quota message when the database is missing and local storage is full', async () => {
    const onStorageError = vi.fn();
    const mirror = createPropertyListMirror({
      db: createLocalDb(() => undefined),
      storage: memoryStorage({}, quotaByName),
      onStorageError,
    });
    expect(await mirror.hydrateLocal()).toEqual([]);
    expect(mirror.usingFallback()).toBe(true);
    mirror.persist([entry('a')]);
    expect(onStorageError).toHaveBeenCalledWith(new Error(QUOTA_MESSAGE));
  });

  it('switches to local storage for good after the database fails a write', async () => {
    const storage = memoryStorage();
    const db = {
      available: () => true,
      kvRead: vi.fn(),
      kvWrite: vi.fn(),
      kvReadPrefix: vi.fn(),
      kvWriteMany: vi.fn().mockRejectedValue(new Error('x')),
    };
    const onStorageError = vi.fn();
    const mirror = createPropertyListMirror({ db, storage, onStorageError });
    mirror.persist([entry('a')]);
    await vi.waitFor(() => expect(mirror.usingFallback()).toBe(true));
    mirror.persist([entry('a'), entry('b')]);
    expect(db.kvWriteMany).toHaveBeenCalledTimes(1);
    expect(JSON.parse(storage.data.get('orv.equity.theses.v1') ?? '[]')).toHaveLength(2);
    expect(onStorageError).not.toHaveBeenCalled();
  });

  it('a failed open fails every call once and for all, and the documents fall back', async () => {
    let opens = 0;
    const failing = {
      open: () => {
        opens += 1;
        const request = {} as IDBOpenDBRequest & { onerror: (() => void) | null };
        Object.defineProperty(request, 'error', { value: null });
        setTimeout(() => request.onerror?.(), 0);
        return request;
      },
    } as unknown as IDBFactory;
    const db = createLocalDb(() => failing);
    await expect(db.kvRead('theses')).rejects.toThrow('Falha ao abrir IndexedDB (orv-kv)');
    await expect(db.kvWrite('session', {})).rejects.toThrow('Falha ao abrir IndexedDB (orv-kv)');
    expect(opens).toBe(1);

    const tabs = createTabsMirror({ db, storage: memoryStorage({ 'orv.equity.session.v1': '{"tabs":"x"}' }) });
    expect(await tabs.hydrateFor('u1')).toBeNull();
    expect(tabs.usingFallback()).toBe(true);
  });

  it('tries the stripped tabs when the full ones do not fit, then gives up silently', async () => {
    const writes: string[] = [];
    const storage = {
      getItem: () => null,
      setItem: (_k: string, v: string) => {
        writes.push(v);
        if (v.includes('topografia')) throw quotaByName();
      },
    };
    const tabs = createTabsMirror({ db: createLocalDb(() => undefined), storage });
    await tabs.hydrateFor('u1');
    tabs.persist({ tabs: [entry('t1')], activeTabId: 't1' });
    expect(writes).toHaveLength(2);
    expect(JSON.parse(writes[1] ?? '{}')).toMatchObject({ activeTabId: 't1', tabs: [{ id: 't1' }] });
  });
});

describe('what belongs to one user', () => {
  const doc = (...ids: string[]) => ({ tabs: ids.map((id) => entry(id)), activeTabId: ids[0] ?? null });

  it.each([
    ['in the database', 'db'],
    ['in local storage only', 'local'],
  ])('keeps tabs per user %s; the single document of older pages goes to the first user', async (_label, where) => {
    const db = createLocalDb(() => (where === 'db' ? new IDBFactory() : undefined));
    const storage = memoryStorage();
    if (where === 'db') await db.kvWrite('session', doc('old'));
    else storage.data.set('orv.equity.session.v1', JSON.stringify(doc('old')));
    const tabs = createTabsMirror({ db, storage });

    expect((await tabs.hydrateFor('ana'))?.tabs.map((t) => (t as { id?: string }).id)).toEqual(['old']);
    tabs.persist(doc('old', 'draft'));
    await vi.waitFor(async () => expect(await tabs.hydrateFor('ana')).toMatchObject({ tabs: [{ id: 'old' }, { id: 'draft' }] }));
    tabs.close();
    tabs.persist(doc('lost'));

    expect(await tabs.hydrateFor('bia')).toBeNull();
    tabs.persist(doc('b1'));
    tabs.close();
    await vi.waitFor(async () => expect((await tabs.hydrateFor('ana'))?.tabs.map((t) => (t as { id?: string }).id)).toEqual(['old', 'draft']));
    expect((await tabs.hydrateFor('bia'))?.tabs.map((t) => (t as { id?: string }).id)).toEqual(['b1']);
    expect(storage.data.has('orv.equity.session.v1')).toBe(false);
    expect(await db.kvRead('session')).toBeNull();
  });

  it('keeps push versions per user; those of older pages go to the first user', async () => {
    const db = createLocalDb(() => new IDBFactory());
    await db.kvWrite('theses-base/p1', entry('p1', { v: 'base' }));
    const bases = createPushBaseMirror<ReturnType<typeof entry>>({ db });
    const ana = await bases.open('ana');
    expect([...ana.bases.keys()]).toEqual(['p1']);
    bases.writeCopy('p1', entry('p1', { v: 'ana' }));
    await vi.waitFor(async () => expect((await bases.open('ana')).copies.get('p1')?.scenario).toEqual({ v: 'ana' }));
    expect(await bases.open('bia')).toEqual({ bases: new Map(), copies: new Map() });
    bases.close();
    bases.write('p2', entry('p2'));
    expect(await db.kvReadPrefix('theses-base')).toHaveLength(1);
  });
});

describe('the local-storage mirror of the tabs', () => {
  const ring = (n: number) => Array.from({ length: n }, (_, i) => [-46 - i * 1e-6, -23 - i * 1e-6]);
  const polygon = (n: number) => ({ type: 'Polygon', coordinates: [ring(n)] });
  const terrain = (n: number) => ({ id: 'grande', detalhamento: { geojson: { type: 'FeatureCollection', features: [{ type: 'Feature', properties: {}, geometry: polygon(n) }] } } });

  it.each([
    ['a text', 'um texto'],
    ['an object', { a: [1, 2.5, null, true], b: { 'c d': 'é' } }],
    ['a polygon', polygon(2_000)],
    ['an empty list', []],
  ])('measures %s within a factor of two of its JSON', (_label, value) => {
      const size = JSON.stringify(value).length;
    expect([jsonFits(value, size * 2), jsonFits(value, Math.floor(size / 2))]).toEqual([true, false]);
  });

  it('leaves out a record too big for local storage; the database still restores it after a reload', async () => {
    const idb = new IDBFactory();
    const storage = memoryStorage();
    const tabs = createTabsMirror({ db: createLocalDb(() => idb), storage });
    await tabs.hydrateFor('ana');
    const doc = { tabs: [entry('t-grande', terrain(60_000)), entry('t-pequena')], activeTabId: 't-grande' };
    tabs.persist(doc);

    const mirror = JSON.parse(storage.data.get(userStorageKeys('ana').tabs) ?? 'null') as { tabs: { id: string }[]; activeTabId: string };
    expect(mirror.tabs.map((t) => t.id)).toEqual(['t-pequena']);
    await vi.waitFor(async () => expect(await createTabsMirror({ db: createLocalDb(() => idb), storage }).hydrateFor('ana')).toEqual(doc));
    // A page without the database restores what the mirror holds.
    const withoutDb = await createTabsMirror({ db: createLocalDb(() => undefined), storage }).hydrateFor('ana');
    expect(withoutDb?.tabs.map((t) => (t as { id?: string }).id)).toEqual(['t-pequena']);
  });
});
