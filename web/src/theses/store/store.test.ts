import { describe, expect, it } from 'vitest';
import { EngineError, type ScenarioResult } from '../engine/types';
import { createThesisRunStore, type ThesisRunInput } from './thesisRunStore';
import { createTesesUiStore, DEFAULT_TESES_UI } from './tesesUiStore';

const result = (tag: unknown) => ({ cn: { data: tag } }) as unknown as ScenarioResult;
const input = (cost: number, extra: unknown[] = []): ThesisRunInput => ({
  record: { detalhamento: { area_m2: 10, teses: ['big'], comments: ['x'] } },
  thesis: { id: 't', data: { cost }, cenarios: extra },
  thesisIndex: 0,
  macro: null,
});

/** A fake engine whose answers are released by hand. */
function gatedEngine(refuse: (request: { data?: { cost?: number } }) => boolean = () => false) {
  const calls: { name: string; request: Record<string, unknown>; release: () => void }[] = [];
  const seen: string[] = [];
  const call = ((name: string, request: Record<string, unknown>) =>
    new Promise((resolve, reject) => {
      if (name === 'scenario') seen.push(String((request.data as { cost: number }).cost));
      const answer = () => {
        if (name === 'normalize') return resolve({ data: request.data });
        if (name === 'scenario') {
          if (refuse(request as { data?: { cost?: number } })) return reject(new EngineError('cenário recusado'));
          return resolve(result((request.data as { cost: number }).cost));
        }
        const tese = request.tese as { data: { cost: number }; cenarios: { data: { cost: number } }[] };
        if ([tese.data, ...tese.cenarios.map((c) => c.data)].some((d) => refuse({ data: d }))) return reject(new EngineError('recusado'));
        resolve({ scenarios: [tese.data, ...tese.cenarios.map((c) => c.data)].map((d) => ({ result: result(d.cost) })) });
      };
      calls.push({ name, request, release: answer });
    })) as never;
  const releaseAll = async () => {
    while (calls.length > 0) {
      calls.splice(0).forEach((c) => c.release());
      await new Promise((r) => setTimeout(r, 0));
    }
  };
  return { call, calls, seen, releaseAll };
}

describe('the thesis run', () => {
  it('keeps the shown figures while typing and runs only the newest waiting request', async () => {
    const engine = gatedEngine();
    const run = createThesisRunStore(engine.call);
    run.run(input(1));
    // The property reaches the engine without its theses or comments.
    expect(engine.calls[0]?.request.property).toEqual({
      terrain_name: null,
      detalhamento: { nome: null, area_manual_m2: null, area_m2: 10, comercial: { asking_sale_price: null, owner_name: null } },
    });
    expect(engine.calls[0]?.request.include).toEqual({ statements: [] });
    run.run(input(2));
    run.run(input(3));
    expect(run.busy.getState()).toBe(true);
    await engine.releaseAll();
    // 2 was overtaken while 1 ran.
    expect(engine.seen).toEqual(['1', '3']);
    const state = run.store.getState();
    expect(state.results.map((r) => r?.cn.data)).toEqual([3]);
    expect(state.normalized[0]?.data).toEqual({ cost: 3 });
    expect(run.busy.getState()).toBe(false);
  });

  it('names the refused scenario and still shows the others', async () => {
    const engine = gatedEngine((r) => r.data?.cost === 9);
    const run = createThesisRunStore(engine.call);
    run.run(input(1, [{ id: 'c1', nome: 'C1', data: { cost: 9 } }]));
    await engine.releaseAll();
    const state = run.store.getState();
    expect(state.results.map((r) => r?.cn.data ?? null)).toEqual([1, null]);
    expect(state.errors).toEqual([null, 'cenário recusado']);
  });
});

describe('the Teses-mode toggles', () => {
  const storage = (initial: Record<string, string> = {}, failing = false) => {
    const data = new Map(Object.entries(initial));
    return {
      data,
      getItem: (k: string) => {
        if (failing) throw new Error('negado');
        return data.get(k) ?? null;
      },
      setItem: (k: string, v: string) => {
        if (failing) throw new Error('cheio');
        data.set(k, v);
      },
    };
  };
  it.each([
    ['nothing stored', {}, DEFAULT_TESES_UI],
    ['broken JSON', { 'orv.teses.ui.v1': '{' }, DEFAULT_TESES_UI],
    ['partial', { 'orv.teses.ui.v1': '{"showMap":false,"showBase":"yes"}' }, { showBase: false, showComments: false, showMap: false }],
  ])('%s', (_, initial, expected) => {
    expect(createTesesUiStore(storage(initial)).store.getState()).toEqual(expected);
  });
  it('stores every toggle and survives a failing storage', () => {
    const s = storage();
    const ui = createTesesUiStore(s);
    ui.toggle('showBase');
    expect(JSON.parse(s.data.get('orv.teses.ui.v1') ?? '')).toEqual({ showBase: true, showComments: false, showMap: true });
    const broken = createTesesUiStore(storage({}, true));
    broken.toggle('showMap');
    expect(broken.store.getState().showMap).toBe(false);
  });
});
