import { describe, expect, it, vi } from 'vitest';
import { createLiveSync, LIVE_SYNC_EVENT } from './liveSync';
import type { SavedProperty, SyncState } from './platformApi';

function harness() {
  const sync: SyncState = { theses: {}, kv: {} };
  const remote = new Map<string, SavedProperty>();
  const local = new Map<string, SavedProperty>();
  const dirty: string[] = [];
  const pending: string[] = [];
  let online = true;
  const target = new EventTarget() as unknown as Window;
  const events: string[][] = [];
  target.addEventListener(LIVE_SYNC_EVENT, (e) => events.push((e as CustomEvent<{ ns: string[] }>).detail.ns));
  const rehydrated: string[] = [];
  const known = new Map<string, string>();
  const reachable = vi.fn();
  const getProperty = vi.fn(async (id: string) => {
    const r = remote.get(id);
    if (!r) throw new Error('404');
    return { record: structuredClone(r), stamp: sync.theses?.[id] ?? null };
  });
  const getSyncState = vi.fn(async () => structuredClone(sync));
  const refreshSavedList = vi.fn();
  const live = createLiveSync({
    api: { hasSession: () => true, getSyncState, getProperty },
    properties: {
      get: (id) => local.get(id),
      pendingPushIds: () => pending,
      applyRemote: (r) => void local.set(r.id, r),
      applyRemoteDelete: (id) => void local.delete(id),
      knownStamp: (id) => known.get(id),
    },
    onReachable: reachable,
    dirtySavedIds: () => dirty,
    refreshSavedList,
    rehydrate: {
      crm: () => void rehydrated.push('crm'),
      empresas: () => void rehydrated.push('empresas'),
      chat: async () => {
        rehydrated.push('chat');
        throw new Error('fails quietly');
      },
    },
    target,
    isOnline: () => online,
    isHidden: () => false,
  });
  const put = (id: string, name: string, stamp: string) => {
    remote.set(id, { id, name, scenario: { id, v: name }, createdAt: 'c', updatedAt: 'u' });
    sync.theses![id] = stamp;
  };
  return {
    sync, remote, local, dirty, pending, live, known, reachable, events, rehydrated, getProperty, getSyncState, refreshSavedList, put,
    setOnline: (v: boolean) => void (online = v),
    target,
  };
}

describe('live sync', () => {
  it('the first poll only records; later changes apply unless protected', async () => {
    const h = harness();
    h.put('a', 'one', '1');
    h.put('b', 'one', '1');
    await h.live.poll();
    expect(h.local.size).toBe(0);
    expect(h.getProperty).not.toHaveBeenCalled();

    h.put('a', 'two', '2');
    h.put('b', 'two', '2');
    h.dirty.push('b');
    await h.live.poll();
    expect(h.local.get('a')?.name).toBe('two');
    expect(h.local.has('b')).toBe(false);
    expect(h.refreshSavedList).toHaveBeenCalledTimes(1);

    // Same stamps: nothing fetched again; the protected id is examined once released.
    h.getProperty.mockClear();
    await h.live.poll();
    expect(h.getProperty).toHaveBeenCalledTimes(0);
    h.dirty.length = 0;
    await h.live.poll();
    expect(h.local.get('b')?.name).toBe('two');
  });

  it('an equal remote copy is recorded without applying; a failed fetch is retried', async () => {
    const h = harness();
    await h.live.poll();
    h.put('a', 'x', '1');
    h.local.set('a', structuredClone(h.remote.get('a')!));
    h.sync.theses!.ghost = '1';
    await h.live.poll();
    expect(h.refreshSavedList).not.toHaveBeenCalled();
    expect(h.getProperty).toHaveBeenCalledTimes(2);
    await h.live.poll();
    expect(h.getProperty).toHaveBeenCalledTimes(3);
    expect(h.getProperty).toHaveBeenLastCalledWith('ghost');
  });

  it("the user's own write is not fetched back; a copy known to be older is fetched after priming", async () => {
    const h = harness();
    h.put('mine', 'v1', '1');
    h.put('stale', 'v2', '7');
    h.known.set('stale', '6');
    await h.live.poll();
    expect(h.reachable).toHaveBeenCalledTimes(1);
    // This page wrote "mine": the write's answer gave stamp 2, which the state now lists.
    h.put('mine', 'v2', '2');
    h.known.set('mine', '2');
    await h.live.poll();
    expect(h.getProperty.mock.calls.map(([id]) => id)).toEqual(['stale']);
    expect(h.local.get('stale')?.name).toBe('v2');
    expect(h.local.has('mine')).toBe(false);
  });

  it('remote deletes skip protected ids', async () => {
    const h = harness();
    h.put('a', 'x', '1');
    h.put('b', 'x', '1');
    h.local.set('a', h.remote.get('a')!);
    h.local.set('b', h.remote.get('b')!);
    await h.live.poll();
    delete h.sync.theses!.a;
    delete h.sync.theses!.b;
    h.pending.push('b');
    await h.live.poll();
    expect([...h.local.keys()]).toEqual(['b']);
  });

  it('changed KV keys rehydrate their namespace only and raise the event', async () => {
    const h = harness();
    h.sync.kv = { 'crm.contatos': '1', crmx: '1', 'chat.reads': '1' };
    await h.live.poll();
    h.sync.kv = { 'crm.contatos': '2', crmx: '2', empresas: '1' };
    await h.live.poll();
    expect(h.rehydrated.sort()).toEqual(['chat', 'crm', 'empresas']);
    expect(h.events).toEqual([['crm.contatos', 'crmx', 'empresas', 'chat.reads']]);
    h.rehydrated.length = 0;
    h.sync.kv = { 'crm.contatos': '2', crmx: '3', empresas: '1' };
    await h.live.poll();
    expect(h.rehydrated).toEqual([]);
    expect(h.events.at(-1)).toEqual(['crmx']);
  });

  it('offline makes no request and one poll runs at a time', async () => {
    const h = harness();
    h.setOnline(false);
    await h.live.poll();
    expect(h.getSyncState).not.toHaveBeenCalled();
    h.setOnline(true);
    await Promise.all([h.live.poll(), h.live.poll()]);
    expect(h.getSyncState).toHaveBeenCalledTimes(1);
  });

  it('the online event polls at once; start primes again and stop removes the listeners', async () => {
    const h = harness();
    const stop = h.live.start();
    await vi.waitFor(() => expect(h.getSyncState).toHaveBeenCalledTimes(1));
    await new Promise((r) => setTimeout(r, 10)); // the first poll has settled
    h.target.dispatchEvent(new Event('online'));
    await vi.waitFor(() => expect(h.getSyncState).toHaveBeenCalledTimes(2));
    stop();
    stop();
    h.target.dispatchEvent(new Event('online'));
    await Promise.resolve();
    expect(h.getSyncState).toHaveBeenCalledTimes(2);
  });
});
