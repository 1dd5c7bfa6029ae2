import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../platform/platformApi';
import { createAutosaveWatcher } from './autosave';
import { createPropertyStore, PENDING_PUSHES_KEY, RETRY_MAX_MS, type SavedProperty } from './propertyStore';
import { userStorageKeys } from '../../storageKeys';
import { createWorkspaceTabsStore, GENERAL_TAB_ID, setAtPath, type WorkspaceTab } from './workspaceTabsStore';

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

function fakeApi(remote: SavedProperty[] = []) {
  let revision = 0;
  const stampOf = new Map<string, string>();
  const server = new Map<string, SavedProperty>();
  const write = (record: SavedProperty) => {
    server.set(record.id, structuredClone(record));
    revision += 1;
    stampOf.set(record.id, String(revision));
    return String(revision);
  };
  remote.forEach(write);
  let down = false;
  const offline = () => {
    if (down) throw new Error('offline');
  };
  return {
    server,
    stampOf,
    /** A colleague's write, straight to the server. */
    write,
    setDown: (value: boolean) => void (down = value),
    listProperties: vi.fn(async (): Promise<SavedProperty[]> => {
      offline();
      return [...server.values()].map((r) => structuredClone(r));
    }),
    propertyStamps: vi.fn(async () => {
      offline();
      return Object.fromEntries(stampOf);
    }),
    getProperty: vi.fn(async (id: string) => {
      offline();
      const record = server.get(id);
      if (!record) throw new ApiError(404, 'não encontrado');
      return { record: structuredClone(record), stamp: stampOf.get(id) ?? null };
    }),
    putProperty: vi.fn(async (record: SavedProperty, baseStamp: string | null) => {
      offline();
      if (baseStamp !== null && stampOf.get(record.id) !== baseStamp) throw new ApiError(412, 'mudou');
      return write(record);
    }),
    deleteProperty: vi.fn(async (id: string) => {
      offline();
      server.delete(id);
      stampOf.delete(id);
    }),
  };
}

/** Push versions and copies per user, as the database keeps them. */
function fakeBases() {
  const byUser = new Map<string, { bases: Map<string, SavedProperty>; copies: Map<string, SavedProperty> }>();
  let user: string | null = null;
  const of = (id: string) => {
    if (!byUser.has(id)) byUser.set(id, { bases: new Map(), copies: new Map() });
    return byUser.get(id)!;
  };
  const put = (map: Map<string, SavedProperty>, id: string, value: SavedProperty | undefined) =>
    void (value ? map.set(id, value) : map.delete(id));
  return {
    of,
    /** The signed-in user's push versions. */
    get copies() {
      return user ? of(user).bases : new Map<string, SavedProperty>();
    },
    write: (id: string, base: SavedProperty | undefined) => user && put(of(user).bases, id, base),
    writeCopy: (id: string, copy: SavedProperty | undefined) => user && put(of(user).copies, id, copy),
    open: async (id: string) => {
      user = id;
      return { bases: new Map(of(id).bases), copies: new Map(of(id).copies) };
    },
    close: () => void (user = null),
  };
}

function fakeListMirror(initial: SavedProperty[] | null = []) {
  return {
    persisted: [] as SavedProperty[][],
    persist(list: readonly SavedProperty[]) {
      this.persisted.push([...list]);
    },
    hydrateLocal: async () => initial,
    markHydrated: () => undefined,
  };
}

async function setup(
  opts: {
    remote?: SavedProperty[];
    local?: SavedProperty[];
    storage?: ReturnType<typeof memoryStorage>;
    bases?: ReturnType<typeof fakeBases>;
    api?: ReturnType<typeof fakeApi>;
  } = {},
) {
  const api = opts.api ?? fakeApi(opts.remote);
  const storage = opts.storage ?? memoryStorage();
  const bases = opts.bases ?? fakeBases();
  let clock = Date.parse('2026-05-01T10:00:00Z');
  const properties = createPropertyStore({
    api,
    mirror: fakeListMirror(opts.local ?? []),
    bases,
    storage,
    now: () => new Date(clock),
  });
  const tabsPersisted: { tabs: WorkspaceTab[]; activeTabId: string | null }[] = [];
  const workspace = createWorkspaceTabsStore({
    properties,
    mirror: { persist: (doc) => void tabsPersisted.push(doc), hydrateFor: async () => null, close: () => undefined },
  });
  await properties.bindUser('u1');
  return { api, storage, bases, properties, workspace, tabsPersisted, tick: (ms = 1000) => (clock += ms) };
}

const saved = (id: string, updatedAt: string, extra: Partial<SavedProperty> = {}): SavedProperty => ({
  id,
  name: id,
  scenario: { id: `rec-${id}`, name: id },
  createdAt: updatedAt,
  updatedAt,
  ...extra,
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('dotted path updates', () => {
  it.each([
    ['top-level field', {}, 'name', 'X', { name: 'X' }],
    ['creates a list for a numeric segment', { detalhamento: {} }, 'detalhamento.built_areas.0.nome', 'G', { detalhamento: { built_areas: [{ nome: 'G' }] } }],
    ['replaces null containers', { detalhamento: null }, 'detalhamento.cache.analise', null, { detalhamento: { cache: { analise: null } } }],
    ['indexes an existing list', { a: [{ x: 1 }, { x: 2 }] }, 'a.1.x', 3, { a: [{ x: 1 }, { x: 3 }] }],
  ])('%s', (_label, root, path, value, expected) => {
    const before = structuredClone(root);
    expect(setAtPath(root, path, value)).toEqual(expected);
    expect(root).toEqual(before);
  });

  it('shares untouched branches', () => {
    const root = { asset: { a: 1 }, detalhamento: { x: 1 } };
    const next = setAtPath(root, 'detalhamento.x', 2);
    expect(next.asset).toBe(root.asset);
  });
});

describe('property store', () => {
  it('lists newest first with a stable order on equal updatedAt', async () => {
    const { properties } = await setup({ local: [saved('a', '2026-01-01'), saved('b', '2026-02-01'), saved('c', '2026-01-01')] });
    await properties.hydrate();
    expect(properties.list().map((p) => p.id)).toEqual(['b', 'a', 'c']);
  });

  it('pushes 2.5 s after the last save and keeps failed pushes pending', async () => {
    const { properties, api } = await setup();
    const first = properties.save('A', { id: 'r1' });
    vi.advanceTimersByTime(2000);
    properties.save('A2', { id: 'r1' }, first.id);
    vi.advanceTimersByTime(2000);
    expect(api.putProperty).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(600);
    expect(api.putProperty).toHaveBeenCalledTimes(1);
    expect(api.server.get(first.id)?.name).toBe('A2');

    api.setDown(true);
    properties.save('A3', { id: 'r1' }, first.id);
    await vi.advanceTimersByTimeAsync(2600);
    expect(properties.pendingPushIds()).toEqual([first.id]);
    api.setDown(false);
    const other = properties.save('B', { id: 'r2' });
    await vi.advanceTimersByTimeAsync(2600);
    expect(api.server.get(first.id)?.name).toBe('A3');
    expect(api.server.has(other.id)).toBe(true);
    expect(properties.pendingPushIds()).toEqual([]);
  });

  it('save keeps createdAt, and an unknown id creates a new record', async () => {
    const { properties, tick } = await setup();
    const a = properties.save('A', { id: 'r' });
    tick();
    const again = properties.save('A!', { id: 'r' }, a.id);
    expect(again).toMatchObject({ id: a.id, createdAt: a.createdAt });
    expect(again.updatedAt > a.updatedAt).toBe(true);
    const fresh = properties.save('Z', { id: 'z' }, 'gone');
    expect(fresh.id).not.toBe('gone');
  });

  it('hydration from the platform keeps pending local records and pushes them', async () => {
    // A page closed before its push: the pending id survives beside the local list.
    const storage = memoryStorage({ [PENDING_PUSHES_KEY]: JSON.stringify(['mine']) });
    const { properties, api } = await setup({
      storage,
      remote: [saved('mine', '2026-01-01', { name: 'old' }), saved('both', '2026-03-01', { name: 'server' }), saved('theirs', '2026-01-01')],
      local: [
        saved('mine', '2026-01-02', { name: 'edited' }),
        saved('both', '2026-02-01', { name: 'stale' }),
        saved('newer', '2026-01-01'),
        saved('gone', '2026-01-01'),
      ],
    });
    await properties.hydrate();
    // "newer" never reached the platform and is not pending: it was deleted there.
    expect(await properties.hydrateFromServer()).toBe(true);
    const byId = Object.fromEntries(properties.list().map((p) => [p.id, p.name]));
    expect(byId).toEqual({ mine: 'edited', both: 'server', theirs: 'theirs' });
    await vi.advanceTimersByTimeAsync(2600);
    expect(api.server.get('mine')?.name).toBe('edited');
    // Kept by a page from before edits were per user: adopted by the user who signed in.
    expect(JSON.parse(storage.data.get(userStorageKeys('u1').pendingPushes) ?? '')).toEqual({});
    expect(storage.data.has(PENDING_PUSHES_KEY)).toBe(false);
  });

  it("a local copy stamped later by a clock running ahead does not beat the platform's", async () => {
    const { properties, api } = await setup({
      remote: [saved('p', '2026-01-01', { name: 'server' })],
      local: [saved('p', '2026-04-01', { name: 'local' })],
    });
    await properties.hydrate();
    await properties.hydrateFromServer();
    expect(properties.get('p')?.name).toBe('server');
    await vi.advanceTimersByTimeAsync(2600);
    expect(api.putProperty).not.toHaveBeenCalled();
  });

  it('a pending edit whose starting version changed on the platform is merged field by field', async () => {
    // Ana saved two fields here while offline; meanwhile Carla changed one of them and another.
    const start = saved('p', '2026-01-01', { scenario: { id: 'r', notas: 'a', abl: 1, tipo: 'x' } });
    const api = fakeApi([start]);
    const first = await setup({ api });
    await first.properties.hydrate();
    await first.properties.hydrateFromServer();
    api.setDown(true);
    first.properties.save('p', { id: 'r', notas: 'a', abl: 2, tipo: 'da Ana' }, 'p');
    await vi.advanceTimersByTimeAsync(2600);
    expect(first.properties.store.getState()).toMatchObject({ pending: ['p'], pushFailed: true });
    api.write({ ...start, scenario: { id: 'r', notas: 'da Carla', abl: 1, tipo: 'da Carla' } });

    // The page is reopened (same machine): the pending edit and its starting version survive.
    const local = first.properties.list();
    const again = await setup({ api, storage: first.storage, bases: first.bases, local });
    api.setDown(false);
    await again.properties.hydrate();
    await again.properties.hydrateFromServer();
    await vi.advanceTimersByTimeAsync(2600);
    expect(api.server.get('p')?.scenario).toEqual({ id: 'r', notas: 'da Carla', abl: 2, tipo: 'da Ana' });
    expect(again.properties.store.getState()).toMatchObject({
      pending: [],
      pushFailed: false,
      lastMerge: { id: 'p', conflicts: ['scenario.tipo'] },
    });
    expect(again.bases.copies.size).toBe(0);
  });

  it('a failed push is retried with a growing pause and at once when the platform answers', async () => {
    const { properties, api } = await setup();
    api.setDown(true);
    const a = properties.save('A', { id: 'r1' });
    await vi.advanceTimersByTimeAsync(2600);
    expect(api.putProperty).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(api.putProperty).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(9000);
    expect(api.putProperty).toHaveBeenCalledTimes(2);
    api.setDown(false);
    properties.retryNow();
    await vi.advanceTimersByTimeAsync(0);
    expect(api.server.get(a.id)?.name).toBe('A');
    expect(properties.store.getState()).toMatchObject({ pending: [], pushFailed: false });
  });

  it("one user's unpushed edits are neither shown nor sent under another user's sign-in", async () => {
    const api = fakeApi([saved('p', '2026-01-01', { name: 'platform' }), saved('q', '2026-01-01')]);
    const { properties } = await setup({ api });
    await properties.hydrate();
    await properties.hydrateFromServer();
    api.setDown(true);
    properties.save('da Ana', { id: 'rec-p' }, 'p');
    const draft = properties.save('novo da Ana', { id: 'rec-n' });
    properties.remove('q');
    await vi.advanceTimersByTimeAsync(2600);
    expect(properties.unsyncedCount()).toBe(2);

    properties.unbindUser();
    expect(properties.list().map((p) => p.name)).toEqual(['platform']);
    api.setDown(false);
    api.putProperty.mockClear();
    api.deleteProperty.mockClear();
    await properties.bindUser('u2');
    await properties.hydrateFromServer();
    await vi.advanceTimersByTimeAsync(RETRY_MAX_MS);
    expect(properties.list().map((p) => p.name).sort()).toEqual(['platform', 'q']);
    expect(api.putProperty).not.toHaveBeenCalled();
    expect(api.deleteProperty).not.toHaveBeenCalled();
    expect(properties.store.getState()).toMatchObject({ pending: [], pushFailed: false });

    properties.unbindUser();
    await properties.bindUser('u1');
    expect(properties.list().map((p) => p.name).sort()).toEqual(['da Ana', 'novo da Ana']);
    await vi.advanceTimersByTimeAsync(2600);
    expect(api.server.get('p')?.name).toBe('da Ana');
    expect(api.server.get(draft.id)?.name).toBe('novo da Ana');
    expect(api.server.has('q')).toBe(false);
  });

  it('an unreachable platform leaves the local list alone', async () => {
    const { properties, api } = await setup({ local: [saved('a', '2026-01-01')] });
    api.setDown(true);
    await properties.hydrate();
    expect(await properties.hydrateFromServer()).toBe(false);
    expect(properties.list()).toHaveLength(1);
    expect(properties.store.getState().listUnreadable).toBe(false);
  });

  it('a list the page cannot read is reported, not shown as an empty base', async () => {
    const { properties, api } = await setup({ local: [saved('a', '2026-01-01')] });
    await properties.hydrate();
    api.listProperties.mockRejectedValueOnce(new SyntaxError('Unexpected token'));
    expect(await properties.hydrateFromServer()).toBe(false);
    expect(properties.store.getState().listUnreadable).toBe(true);
    expect(properties.list().map((p) => p.id)).toEqual(['a']);
    expect(await properties.hydrateFromServer()).toBe(true);
    expect(properties.store.getState().listUnreadable).toBe(false);
  });
});

describe('workspace tabs', () => {
  async function withSaved(...ids: string[]) {
    const ctx = await setup({ local: ids.map((id) => saved(id, '2026-01-01')) });
    await ctx.properties.hydrate();
    ctx.workspace.bootstrap(null);
    return ctx;
  }
  const state = (ctx: { workspace: { store: { getState(): { tabs: WorkspaceTab[]; activeTabId: string } } } }) =>
    ctx.workspace.store.getState();

  it('opening an open property or thesis activates the existing tab', async () => {
    const ctx = await withSaved('a', 'b');
    ctx.workspace.openSaved('a');
    const first = state(ctx).activeTabId;
    ctx.workspace.openSaved('b');
    ctx.workspace.openSaved('a');
    expect(state(ctx).tabs).toHaveLength(2);
    expect(state(ctx).activeTabId).toBe(first);
    ctx.workspace.openTese('t1');
    const tese = state(ctx).activeTabId;
    ctx.workspace.switchTab(first);
    ctx.workspace.openTese('t1');
    expect(state(ctx).activeTabId).toBe(tese);
    expect(state(ctx).tabs).toHaveLength(3);
    ctx.workspace.openSaved('nope');
    expect(state(ctx).activeTabId).toBe(tese);
  });

  it.each([
    ['first of three while active', 3, 0, 1],
    ['middle while active', 3, 1, 0],
    ['the only tab', 1, 0, -1],
  ])('closing %s', async (_label, count, closeAt, expectAt) => {
    const ctx = await withSaved('a', 'b', 'c');
    ['a', 'b', 'c'].slice(0, count).forEach((id) => ctx.workspace.openSaved(id));
    const ids = state(ctx).tabs.map((t) => t.id);
    ctx.workspace.switchTab(ids[closeAt] as string);
    ctx.workspace.closeTab(ids[closeAt] as string);
    expect(state(ctx).activeTabId).toBe(expectAt < 0 ? GENERAL_TAB_ID : ids[expectAt]);
  });

  it('a thesis tab shares the working copy and saves under the property name', async () => {
    const ctx = await withSaved('a');
    ctx.workspace.openSaved('a');
    ctx.workspace.updateActiveField('detalhamento.terrain_name', 'Lote A');
    ctx.workspace.openTese('t1');
    const [prop, tese] = state(ctx).tabs;
    expect(tese?.name).toBe('Lote A');
    expect(tese?.scenario).toBe(prop?.scenario);
    ctx.workspace.updateActiveField('detalhamento.teses', [{ id: 't1' }]);
    const [prop2, tese2] = state(ctx).tabs;
    expect(prop2?.scenario).toBe(tese2?.scenario);
    ctx.workspace.saveActive();
    expect(ctx.properties.get('a')?.name).toBe('a');
    expect(ctx.properties.list()).toHaveLength(1);
    // The property tab keeps its own dirty flag.
    expect(state(ctx).tabs.map((t) => t.isDirty)).toEqual([true, false]);
  });

  it('saving a tab whose property was deleted creates a new entry that the tab follows', async () => {
    const ctx = await withSaved('a');
    ctx.workspace.openSaved('a');
    ctx.workspace.updateActiveField('name', 'changed');
    ctx.properties.remove('a');
    const record = ctx.workspace.saveActive();
    expect(record?.id).not.toBe('a');
    expect(state(ctx).tabs[0]?.savedId).toBe(record?.id);
    expect(ctx.properties.list().map((p) => p.id)).toEqual([record?.id]);
  });

  it("a colleague's version reaches a clean tab; a dirty tab's save merges with it", async () => {
    const api = fakeApi([saved('p', '2026-01-01', { scenario: { id: 'r', notas: '', abl: 1 } })]);
    const ctx = await setup({ api });
    await ctx.properties.hydrate();
    await ctx.properties.hydrateFromServer();
    ctx.workspace.bootstrap(null);
    ctx.workspace.openSaved('p');
    const colleague = (scenario: Record<string, unknown>) => {
      const stamp = api.write({ ...api.server.get('p')!, scenario });
      ctx.properties.applyRemote(api.server.get('p')!, stamp);
    };
    colleague({ id: 'r', notas: 'da Carla', abl: 1 });
    expect(state(ctx).tabs[0]?.scenario.notas).toBe('da Carla');

    // Ana starts typing; Carla saves again before Ana's autosave.
    ctx.workspace.updateActiveField('abl', 5);
    const stamp = api.write({ ...api.server.get('p')!, scenario: { id: 'r', notas: 'da Carla 2', abl: 1 } });
    ctx.properties.applyRemote(api.server.get('p')!, stamp); // refused: an edit is open
    expect(state(ctx).tabs[0]?.scenario).toMatchObject({ notas: 'da Carla', abl: 5 });
    ctx.workspace.saveActive();
    await vi.advanceTimersByTimeAsync(2600);
    expect(api.server.get('p')?.scenario).toEqual({ id: 'r', notas: 'da Carla 2', abl: 5 });
    expect(ctx.properties.store.getState().lastMerge?.conflicts).toEqual([]);
    // The merge reaches the now clean tab.
    expect(state(ctx).tabs[0]?.scenario).toMatchObject({ notas: 'da Carla 2', abl: 5 });
  });

  it('a removed property never comes back: tabs detach, the delete is retried, hydration skips it', async () => {
    const api = fakeApi([saved('p', '2026-01-01'), saved('q', '2026-01-01')]);
    const ctx = await setup({ api });
    await ctx.properties.hydrate();
    await ctx.properties.hydrateFromServer();
    ctx.workspace.bootstrap(null);
    const watcher = createAutosaveWatcher(ctx.workspace);
    ctx.workspace.openSaved('p');
    ctx.workspace.updateActiveField('name', 'editando');
    api.setDown(true);
    ctx.workspace.removeProperty('p');
    expect(state(ctx).tabs[0]).toMatchObject({ savedId: null, isDirty: true });
    await vi.advanceTimersByTimeAsync(3000);
    expect(ctx.properties.list().map((p) => p.id)).toEqual(['q']);
    api.setDown(false);
    await ctx.properties.hydrateFromServer();
    expect(ctx.properties.list().map((p) => p.id)).toEqual(['q']);
    await vi.advanceTimersByTimeAsync(RETRY_MAX_MS);
    expect(api.server.has('p')).toBe(false);
    expect(ctx.properties.pendingPushIds()).toEqual([]);
    watcher.stop();
  });

  it('restores tabs through the migration and falls back to the general tab', async () => {
    const ctx = await setup();
    const tab = (id: string): WorkspaceTab => ({
      id,
      savedId: null,
      name: id,
      scenario: { id: 'r', settings: { deal_start_date: 'x' } },
      isDirty: true,
    });
    ctx.workspace.bootstrap({ tabs: [tab('t1'), tab('t2')], activeTabId: 'missing' });
    expect(state(ctx).activeTabId).toBe(GENERAL_TAB_ID);
    expect(state(ctx).tabs[0]?.scenario).toEqual({ id: 'r', settings: {} });
    ctx.workspace.bootstrap({ tabs: [tab('t1')], activeTabId: 't1' });
    expect(state(ctx).activeTabId).toBe('t1');
  });

  it('persists the tabs 400 ms after the last change', async () => {
    const ctx = await withSaved('a');
    ctx.workspace.openSaved('a');
    vi.advanceTimersByTime(300);
    ctx.workspace.updateActiveField('name', 'x');
    vi.advanceTimersByTime(300);
    expect(ctx.tabsPersisted).toHaveLength(0);
    vi.advanceTimersByTime(150);
    expect(ctx.tabsPersisted).toHaveLength(1);
    expect(ctx.tabsPersisted[0]?.tabs[0]?.scenario.name).toBe('x');
  });

  it('setImovelTeses stores at once; a clean tab stays clean, an edited one keeps its edit marked', async () => {
    const ctx = await withSaved('a', 'b');
    ctx.workspace.openSaved('a');
    ctx.workspace.openTese('t');
    ctx.workspace.openSaved('b');
    ctx.workspace.updateActiveField('name', 'b editado');
    ctx.workspace.setImovelTeses('a', [{ id: 't', name: 'Tese 1' }]);
    ctx.workspace.setImovelTeses('b', [{ id: 'u', name: 'Tese 1' }]);
    expect(state(ctx).tabs.map((t) => t.isDirty)).toEqual([false, false, true]);
    // The tabs of a property still share one copy, which holds the new list.
    const [own, thesisTab] = state(ctx).tabs;
    expect(thesisTab?.scenario).toBe(own?.scenario);
    expect((own?.scenario.detalhamento as { teses: unknown[] }).teses).toHaveLength(1);
    expect((ctx.properties.get('a')?.scenario.detalhamento as { teses: unknown[] }).teses).toHaveLength(1);
    // The edited tab's unsaved name went with its copy; the tab is still marked for autosave.
    expect(ctx.properties.get('b')?.scenario).toMatchObject({ name: 'b editado', detalhamento: { teses: [{ id: 'u' }] } });
  });

  it('autosave saves a saved dirty tab 1 s after the last change, never a new tab', async () => {
    const ctx = await withSaved('a');
    const watcher = createAutosaveWatcher(ctx.workspace);
    ctx.workspace.openBlank();
    expect(watcher.state.getState().status).toBe('unsaved');
    vi.advanceTimersByTime(5000);
    expect(ctx.properties.list()).toHaveLength(1);
    ctx.workspace.openSaved('a');
    expect(watcher.state.getState().status).toBe('idle');
    ctx.workspace.updateActiveField('name', 'x1');
    vi.advanceTimersByTime(800);
    ctx.workspace.updateActiveField('name', 'x2');
    vi.advanceTimersByTime(800);
    expect(watcher.state.getState().status).toBe('pending');
    vi.advanceTimersByTime(300);
    expect(watcher.state.getState().status).toBe('saved');
    expect(ctx.properties.get('a')?.scenario.name).toBe('x2');
    watcher.stop();
  });
});

describe('analysis results and the open property', () => {
  it('a hydrography answer for A arriving after the switch to B is stored on A, not on B', async () => {
    const geojson = {
      type: 'FeatureCollection',
      features: [{ type: 'Feature', properties: {}, geometry: { type: 'Polygon', coordinates: [[[-47, -22.9], [-46.99, -22.9], [-46.99, -22.89], [-47, -22.9]]] } }],
    };
    const withTerrain = (id: string) => saved(id, '2026-05-01T09:00:00Z', { scenario: { id: `rec-${id}`, name: id, detalhamento: { geojson } } });
    const ctx = await setup({ local: [withTerrain('a'), withTerrain('b')] });
    await ctx.properties.hydrate();
    ctx.workspace.bootstrap(null);
    ctx.workspace.openSaved('a');
    let answer!: (elements: never[]) => void;
    const { createAnalyses, defaultAnalysesDeps } = await import('../../analyses/runAnalyses');
    const { createMemo } = await import('../../analyses/memo');
    const analyses = createAnalyses({ ...defaultAnalysesDeps(), memo: createMemo(), overpass: () => new Promise((r) => (answer = r)) });
    const recordA = ctx.workspace.activeTab()!.scenario;
    const run = analyses.runHydrography(recordA, (path, value) => ctx.workspace.updateRecordField('rec-a', path, value));
    ctx.workspace.openSaved('b');
    answer([]);
    await run;
    const cacheOf = (id: string) =>
      (ctx.workspace.store.getState().tabs.find((t) => t.savedId === id)?.scenario.detalhamento as { cache?: Record<string, unknown> }).cache;
    expect(cacheOf('a')?.hidrografia).toMatchObject({ data: { totalWaterways: 0 } });
    expect(cacheOf('b')).toBeUndefined();
    expect(ctx.workspace.activeTab()?.savedId).toBe('b');
    expect(ctx.workspace.store.getState().tabs.find((t) => t.savedId === 'a')?.isDirty).toBe(true);
  });
});
