import { describe, expect, it, vi } from 'vitest';
import { createAnalyses, TOPO, type AnalysesDeps } from './runAnalyses';
import { ENV_NONE_ANSWERED, ENV_SOURCES, type EnvSource } from './environmental';
import { loadGeometryKit } from './geometryKit';
import { createMemo, MEMO_TTL_MS } from './memo';
import { createOverpass, MIRRORS_DOWN } from './overpassApi';
import { createPublicData } from './publicDataApi';
import { analysisStatus, analysisStatusStore, statusFor } from './statusStore';
import type { TerrainJobs } from './terrainJobsType';

const deferred = <T>() => {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
};

describe('memoFetch', () => {
  it('shares a pending request, keeps a value 15 minutes, never keeps failures or rejected values', async () => {
    let now = 0;
    const memo = createMemo(() => now);
    const producer = vi.fn(async () => 'v');
    const [a, b] = await Promise.all([memo.memoFetch('k', producer), memo.memoFetch('k', producer)]);
    expect([a, b, producer.mock.calls.length]).toEqual(['v', 'v', 1]);
    now = MEMO_TTL_MS - 1;
    await memo.memoFetch('k', producer);
    expect(producer).toHaveBeenCalledTimes(1);
    now = MEMO_TTL_MS;
    await memo.memoFetch('k', producer);
    expect(producer).toHaveBeenCalledTimes(2);

    const failing = vi.fn(async () => {
      throw new Error('x');
    });
    await expect(memo.memoFetch('f', failing)).rejects.toThrow('x');
    await expect(memo.memoFetch('f', failing)).rejects.toThrow('x');
    expect(failing).toHaveBeenCalledTimes(2);

    const empty = vi.fn(async () => [] as number[]);
    await memo.memoFetch('pois:1', empty, (l) => l.length > 0);
    await memo.memoFetch('pois:1', empty, (l) => l.length > 0);
    expect(empty).toHaveBeenCalledTimes(2);
  });

  it('invalidation by prefix drops stored and pending entries', async () => {
    const memo = createMemo();
    const slow = deferred<string>();
    const first = memo.memoFetch('hydro:1', () => slow.promise);
    await memo.memoFetch('viz:1', async () => 'kept');
    memo.memoInvalidate('hydro:');
    const again = vi.fn(async () => 'fresh');
    expect(await memo.memoFetch('hydro:1', again)).toBe('fresh');
    slow.resolve('stale');
    await first;
    expect(await memo.memoFetch('hydro:1', again)).toBe('fresh');
    expect(again).toHaveBeenCalledTimes(1);
    expect(await memo.memoFetch('viz:1', async () => 'new')).toBe('kept');
  });
});

describe('overpassQuery', () => {
  const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
  function setup(answers: Record<string, (() => Response)[]>, maxBytes?: number) {
    const calls: string[] = [];
    const sleeps: number[] = [];
    const fetchFn = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input);
      const host = url.split('/api/')[0] as string;
      calls.push(host);
      expect(init?.method).toBe('POST');
      expect(String(init?.body)).toMatch(/^data=%5Bout%3Ajson%5D/);
      const next = answers[host]?.shift();
      if (!next) throw new TypeError('connection refused');
      return next();
    });
    const o = createOverpass({ fetch: fetchFn as typeof fetch, endpoints: () => ['http://p', 'http://m'], sleep: async (ms) => void sleeps.push(ms), maxBytes });
    return { o, calls, sleeps };
  }
  const ok = () => json({ elements: [{ type: 'node', id: 1, lat: 1, lon: 2, tags: { a: 'b', n: 3 } }, { type: 'node' }, 'junk'] });

  it.each([
    ['429 twice then 200: three attempts with waits of 700 and 1,600 ms', { 'http://p': [() => json({}, 429), () => json({}, 429), ok] }, ['http://p', 'http://p', 'http://p'], [700, 1600]],
    ['400: no retry, the mirror at once', { 'http://p': [() => json({}, 400)], 'http://m': [ok] }, ['http://p', 'http://m'], []],
    ['a remark without elements ends the primary attempts', { 'http://p': [() => json({ remark: 'runtime error: timeout', elements: [] })], 'http://m': [ok] }, ['http://p', 'http://m'], []],
    ['504 three times, then the mirror', { 'http://p': [() => json({}, 504), () => json({}, 504), () => json({}, 504)], 'http://m': [ok] }, ['http://p', 'http://p', 'http://p', 'http://m'], [700, 1600]],
  ])('%s', async (_name, answers, calls, sleeps) => {
    const s = setup(answers as Record<string, (() => Response)[]>);
    const elements = await s.o.overpassQuery('[out:json];node;out;');
    // Only well-formed elements and string tags survive.
    expect(elements).toEqual([{ type: 'node', id: 1, lat: 1, lon: 2, tags: { a: 'b' } }]);
    expect(s.calls).toEqual(calls);
    expect(s.sleeps).toEqual(sleeps);
  });

  it.each([
    ['the last failure', { 'http://p': [() => json({}, 400)], 'http://m': [() => json({ remark: 'out of memory' })] }, 'http://m: Overpass remark — out of memory'],
    ['an answer past the size cap', { 'http://p': [() => json({ elements: [{ pad: 'x'.repeat(200) }] })], 'http://m': [() => new Response('{not json')] }, 'http://m: resposta inválida'],
  ])('fails with %s', async (_name, answers, message) => {
    const s = setup(answers as Record<string, (() => Response)[]>, 100);
    await expect(s.o.overpassQuery('[out:json];')).rejects.toThrow(message);
  });

  it('with no endpoint at all says the mirrors are down, and runs one query at a time', async () => {
    const none = createOverpass({ fetch: vi.fn() as unknown as typeof fetch, endpoints: () => [] });
    await expect(none.overpassQuery('q')).rejects.toThrow(MIRRORS_DOWN);

    const gate = deferred<Response>();
    let inFlight = 0;
    let most = 0;
    const fetchFn = vi.fn(async () => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      const r = fetchFn.mock.calls.length === 1 ? await gate.promise : ok();
      inFlight -= 1;
      return r;
    });
    const o = createOverpass({ fetch: fetchFn as unknown as typeof fetch, endpoints: () => ['http://p'] });
    const a = o.overpassQuery('[out:json];a');
    const b = o.overpassQuery('[out:json];b');
    await new Promise((r) => setTimeout(r, 10));
    expect(fetchFn).toHaveBeenCalledTimes(1);
    gate.resolve(json({}, 500));
    await expect(a).rejects.toThrow('HTTP 500');
    await b;
    expect(most).toBe(1);
  });
});

// A record with a 0.01° terrain and its point, and deps whose outside calls are fakes.
const record = (id: string) => ({
  id,
  detalhamento: {
    centroid_lat: -22.895,
    centroid_lon: -46.995,
    geojson: {
      type: 'FeatureCollection',
      features: [{ type: 'Feature', properties: {}, geometry: { type: 'Polygon', coordinates: [[[-47, -22.9], [-46.99, -22.9], [-46.99, -22.89], [-47, -22.9]]] } }],
    },
  },
});

function deps(over: Partial<AnalysesDeps> = {}, env: (s: EnvSource) => Promise<unknown> = async () => ({ features: [] })): AnalysesDeps {
  const fetchFn = vi.fn(async (input: RequestInfo | URL) => {
    const url = String(input);
    const source = ENV_SOURCES.find((s) => url.includes(`/proxy/${s.path}?`) && !/count=20(&|$)/.test(url));
    if (source) {
      try {
        return new Response(JSON.stringify(await env(source)));
      } catch {
        return new Response('', { status: 503 });
      }
    }
    return new Response('', { status: 404 });
  });
  return {
    memo: createMemo(),
    overpass: async () => [],
    data: createPublicData({ fetch: fetchFn as unknown as typeof fetch, addresses: () => ({ overpass: [], nominatim: 'http://n', ibge: 'http://i', geo: 'http://g' }) }),
    kit: loadGeometryKit,
    terrain: () => null,
    isRunning: analysisStatus.isRunning,
    status: () => statusFor(),
    sleep: async () => undefined,
    warn: () => undefined,
    now: () => new Date('2026-12-15T12:00:00Z'),
    ...over,
  };
}

describe('runAnalyses', () => {
  it.each([
    ['all seven failing', ENV_SOURCES.map((s) => s.key), ENV_NONE_ANSWERED],
    ['three failing', ['ucs', 'alertas', 'decea'], '3 de 7 fontes falharam.'],
    ['none failing', [], undefined],
  ] as [string, string[], string | undefined][])('environmental completion with %s', async (_n, failing, message) => {
    analysisStatus.reset();
    const writes: [string, unknown][] = [];
    const a = createAnalyses(deps({}, async (s) => {
      if (failing.includes(s.key)) throw new Error('down');
      return { features: [{ type: 'Feature', properties: { nome: 'X' }, geometry: { type: 'Point', coordinates: [-46.99, -22.9] } }] };
    }));
    await a.runEnvironmental(record('A'), (p, v) => writes.push([p, v]));
    expect(analysisStatusStore.getState().errors.ambiental).toBe(message);
    const data = (writes[0]?.[1] as { data: Record<string, { available: boolean; error?: string; items: unknown[] }> }).data;
    // A failed source is recorded as failed, never as an empty (clear) answer.
    for (const s of ENV_SOURCES) {
      expect(data[s.key]?.available).toBe(!failing.includes(s.key));
      if (failing.includes(s.key)) expect(data[s.key]?.error).toBe('HTTP 503');
      else expect(data[s.key]?.items).toHaveLength(1);
    }
  });

  it('skips the terrain analyses of a point-only property and keeps a cached result unless forced', async () => {
    analysisStatus.reset();
    const overpass = vi.fn(async () => []);
    const a = createAnalyses(deps({ overpass }));
    const pointOnly = { id: 'P', detalhamento: { centroid_lat: -22.9, centroid_lon: -47 } };
    const writes: string[] = [];
    await a.runAnalyses(pointOnly, (p) => writes.push(p));
    // Only the accesses query (empty, so nothing written for it) reached Overpass.
    expect(overpass).toHaveBeenCalledTimes(1);
    expect(writes.sort()).toEqual(['detalhamento.cache.ambiental', 'detalhamento.cache.analise']);
    expect(analysisStatusStore.getState().errors).toEqual({ analise: 'Geocodificação falhou (HTTP 404).' });

    const cached = { ...record('C'), detalhamento: { ...record('C').detalhamento, cache: { hidrografia: { updatedAt: 'x', data: {} } } } };
    await a.runHydrography(cached, () => undefined);
    expect(overpass).toHaveBeenCalledTimes(1);
    await a.runHydrography(cached, () => undefined, true);
    expect(overpass).toHaveBeenCalledTimes(2);
  });

  it('a run for property A that finishes after the switch to B writes to A and leaves B’s status alone', async () => {
    analysisStatus.reset();
    const answer = deferred<never[]>();
    const a = createAnalyses(deps({ overpass: () => answer.promise }));
    const written: Record<string, string[]> = { A: [], B: [] };
    const run = a.runHydrography(record('A'), (p) => written.A!.push(p));
    expect(analysisStatus.isRunning('hidrografia')).toBe(true);
    analysisStatus.reset(); // the view moved to B
    const runB = a.runHydrography(record('B'), (p) => written.B!.push(p));
    expect(analysisStatus.isRunning('hidrografia')).toBe(true);
    answer.resolve([]);
    await Promise.all([run, runB]);
    expect(written).toEqual({ A: ['detalhamento.cache.hidrografia'], B: ['detalhamento.cache.hidrografia'] });
  });

  it.each([
    ['three failed polls end with the port message', ['fail', 'fail', 'fail'], TOPO.portDown, false],
    ['two failures then a success continue', ['fail', 'fail', 'processing', 'complete'], undefined, true],
    ['a job error shows its message', ['pending', 'error'], 'DEM ausente', false],
    ['a job still processing after the last poll times out', Array<string>(TOPO.maxPolls).fill('processing'), TOPO.timeout, false],
  ])('topography: %s', async (_n, polls, error, stored) => {
    analysisStatus.reset();
    const messages: string[] = [];
    const unsubscribe = analysisStatusStore.subscribe(() => {
      const m = analysisStatusStore.getState().message.topografia;
      if (m && messages.at(-1) !== m) messages.push(m);
    });
    const jobs: TerrainJobs = {
      start: vi.fn(async () => {
        throw new Error('já existe');
      }),
      status: vi.fn(async () => {
        const next = polls.shift();
        if (next === 'fail') throw new Error('offline');
        return next === 'error' ? { status: 'error' as const, message: 'DEM ausente' } : { status: next as 'pending', progress: 41.6 };
      }),
      stats: vi.fn(async () => ({ min: 1 })),
    };
    const writes: string[] = [];
    const a = createAnalyses(deps({ terrain: () => ({ jobs, assetId: (id) => `t-${id}` }) }));
    await a.runTopography(record('A'), (p) => writes.push(p));
    unsubscribe();
    expect(analysisStatusStore.getState().errors.topografia).toBe(error);
    expect(writes.includes('detalhamento.cache.topografia')).toBe(stored);
    expect(analysisStatus.isRunning('topografia')).toBe(false);
    if (stored) expect(messages).toEqual(['iniciando…', '42%', 'complete']);
  });
});
