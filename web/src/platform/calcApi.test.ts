import { afterEach, describe, expect, it, vi } from 'vitest';
import { calcApi } from './calcApi';

function answer(status: number, statusText: string, body: string) {
  return vi.fn(async () => new Response(body, { status, statusText }));
}

describe('calcApi', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('GETs the same-origin /api path with a JSON content type, forced when asked', async () => {
    const fetchMock = answer(200, 'OK', '{"ipca":0.05}');
    vi.stubGlobal('fetch', fetchMock);
    await expect(calcApi.macroCurrent()).resolves.toEqual({ ipca: 0.05 });
    await calcApi.macroHistory('igpm', true);
    await calcApi.homeNews();
    expect(fetchMock.mock.calls.map((c) => (c as unknown[])[0])).toEqual([
      '/api/macro/current',
      '/api/macro/history/igpm?force_refresh=true',
      '/api/home/news',
    ]);
    const init = (fetchMock.mock.calls[0] as unknown[])[1] as RequestInit;
    expect(init.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(init.credentials).toBeUndefined();
  });

  it('rejects a non-2xx answer with status, reason phrase and body', async () => {
    vi.stubGlobal('fetch', answer(502, 'Bad Gateway', 'upstream'));
    await expect(calcApi.homeMarket()).rejects.toThrow(/^502 Bad Gateway: upstream$/);
  });
});
