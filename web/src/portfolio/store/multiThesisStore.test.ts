import { describe, expect, it } from 'vitest';
import type { Portfolio } from '../record/shape';
import { readPortfolios } from '../record/shape';
import { mergePortfolioLists } from './mergePortfolios';
import { chosenScenario, createMultiThesisStore, toggleScenario } from './multiThesisStore';

/** The platform's KV space as one shared map: what two pages write lands in the same place. */
function sharedKv() {
  const values = new Map<string, string>();
  return {
    values,
    platform: {
      async getKv<T>(key: string): Promise<T | null> {
        const text = values.get(key);
        return text === undefined ? null : (JSON.parse(text) as T);
      },
      async putKv(key: string, value: unknown): Promise<void> {
        values.set(key, JSON.stringify(value));
      },
    },
  };
}

/** One page: its own way to the shared space, which can be cut while its user keeps editing. */
function page(kv: ReturnType<typeof sharedKv>, clock: { t: number }, prefix: string) {
  let n = 0;
  const link = { down: false };
  const platform = {
    getKv: <T,>(key: string) => (link.down ? Promise.reject(new Error('offline')) : kv.platform.getKv<T>(key)),
    putKv: (key: string, value: unknown) => (link.down ? Promise.reject(new Error('offline')) : kv.platform.putKv(key, value)),
  };
  const store = createMultiThesisStore({
    storageKey: 'orv.multiteses.v1',
    platform,
    storage: null,
    now: () => new Date(Date.UTC(2026, 0, 1) + clock.t++ * 1000),
    newId: () => `${prefix}${++n}`,
  });
  return Object.assign(store, { link });
}

const platformList = (kv: ReturnType<typeof sharedKv>): Portfolio[] => readPortfolios(JSON.parse(kv.values.get('multiteses') ?? '[]'));

describe('two people editing the shared portfolio list', () => {
  it('keeps both edits of different portfolios, and a removal does not take a colleague’s edit with it', async () => {
    const kv = sharedKv();
    const clock = { t: 0 };
    const ana = page(kv, clock, 'a');
    const bia = page(kv, clock, 'b');
    const p1 = ana.create('Sul');
    const p2 = ana.create('Norte');
    const p3 = ana.create('Leste');
    await ana.flush();
    await bia.hydrate();

    // Both work from the same list; Bia's edits are still on their way when Ana's land.
    bia.link.down = true;
    ana.rename(p1.id, 'Sul I');
    ana.setOffset(p2.id, 's', 't', 3); // no such item: nothing changes but the stamp
    bia.rename(p2.id, 'Norte II');
    bia.remove(p1.id);
    ana.toggleScenario(p3.id, 'imovel-1', 'tese-1', '__cb__');
    bia.toggleScenario(p3.id, 'imovel-2', 'tese-2', 'c1');
    await ana.flush();
    await bia.flush();
    bia.link.down = false;
    await bia.flush();

    const names = platformList(kv).map((p) => p.nome);
    // Bia removed "Sul" without seeing Ana's rename: the renamed one stays.
    expect(names).toEqual(['Sul I', 'Norte II', 'Leste']);
    const leste = platformList(kv).find((p) => p.id === p3.id);
    expect(leste?.itens.map((i) => `${i.savedId}/${i.cenarioId}`).sort()).toEqual(['imovel-1/__cb__', 'imovel-2/c1']);
    // Bia's page shows what it wrote; Ana's once live sync re-reads the value.
    expect(bia.list().map((p) => p.nome).sort()).toEqual(['Leste', 'Norte II', 'Sul I']);
    await ana.hydrate();
    expect(ana.get(p2.id)?.nome).toBe('Norte II');
  });

  it('a removal of an untouched portfolio holds, and a portfolio added meanwhile is kept', async () => {
    const kv = sharedKv();
    const clock = { t: 0 };
    const ana = page(kv, clock, 'a');
    const bia = page(kv, clock, 'b');
    const p1 = ana.create('Sul');
    await ana.flush();
    await bia.hydrate();
    bia.link.down = true;
    ana.remove(p1.id);
    bia.create('Oeste');
    await ana.flush();
    bia.link.down = false;
    await bia.flush();
    expect(platformList(kv).map((p) => p.nome)).toEqual(['Oeste']);
  });

  it('edits made offline wait and are merged when the platform answers again', async () => {
    const kv = sharedKv();
    const clock = { t: 0 };
    const ana = page(kv, clock, 'a');
    const bia = page(kv, clock, 'b');
    const p1 = ana.create('Sul');
    await ana.flush();
    await bia.hydrate();
    ana.link.down = true;
    ana.rename(p1.id, 'Sul (offline)');
    await ana.flush();
    expect(ana.store.getState().unsent).toBe(true);
    ana.link.down = false;
    bia.create('Oeste');
    await bia.flush();
    // Live sync brings Bia's list; the unsent rename stays on top and goes out.
    await ana.hydrate();
    await ana.flush();
    expect(ana.store.getState().unsent).toBe(false);
    expect(platformList(kv).map((p) => p.nome).sort()).toEqual(['Oeste', 'Sul (offline)']);
  });

  it('merges by id with the platform’s order first and additions after it', () => {
    const p = (id: string, nome: string): Portfolio => ({ id, nome, itens: [], criModo: 'portfolio', createdAt: '', updatedAt: '' });
    const base = [p('1', 'a'), p('2', 'b')];
    expect(mergePortfolioLists(base, [p('1', 'a'), p('2', 'b'), p('3', 'mine')], [p('2', 'b'), p('4', 'theirs')]).map((x) => x.id)).toEqual(['2', '4', '3']);
  });
});

describe('portfolio items', () => {
  it('a badge adds the thesis at month 0, switches its scenario, and removes it when clicked again', () => {
    const added = toggleScenario([], 'p', 't', '__cb__');
    expect(added).toEqual([{ savedId: 'p', teseId: 't', cenarioId: '__cb__', offset: 0 }]);
    const moved = toggleScenario([{ ...added[0]!, offset: 12 }], 'p', 't', 'c1');
    // One item per thesis: the other scenario replaces the first and keeps its start month.
    expect(moved).toEqual([{ savedId: 'p', teseId: 't', cenarioId: 'c1', offset: 12 }]);
    expect(toggleScenario(moved, 'p', 't', 'c1')).toEqual([]);
  });

  it.each([
    ['12', 12],
    [7.5, 8],
    ['2,4', 2],
    [-3, 0],
    ['', 0],
    ['abc', 0],
    [null, 0],
  ])('"início mês" %j reads as %i', (value, offset) => {
    const kv = sharedKv();
    const store = page(kv, { t: 0 }, 'x');
    const p = store.create();
    store.toggleScenario(p.id, 'p', 't', '__cb__');
    store.setOffset(p.id, 'p', 't', value);
    expect(store.get(p.id)?.itens[0]?.offset).toBe(offset);
  });

  it('a scenario deleted from its thesis shows CB as chosen, while the item keeps its id', () => {
    const item = { savedId: 'p', teseId: 't', cenarioId: 'gone', offset: 0 };
    expect(chosenScenario(item, ['__cb__', 'c1'])).toBe('__cb__');
    expect(chosenScenario({ ...item, cenarioId: 'c1' }, ['__cb__', 'c1'])).toBe('c1');
  });

  it('lists newest first; a copy gets a new id, "(cópia)" and its own stamps', () => {
    const store = page(sharedKv(), { t: 0 }, 'x');
    const a = store.create();
    const b = store.create('B');
    store.rename(a.id, 'A');
    expect(store.list().map((p) => p.nome)).toEqual(['A', 'B']);
    const copy = store.duplicate(store.get(a.id)!);
    expect(copy).toMatchObject({ nome: 'A (cópia)', criModo: 'portfolio' });
    expect(copy.id).not.toBe(a.id);
    expect(store.list()[0]?.id).toBe(copy.id);
    store.remove(b.id);
    expect(store.list().map((p) => p.nome)).toEqual(['A (cópia)', 'A']);
  });
});
