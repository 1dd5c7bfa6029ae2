// @vitest-environment node
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { GEOCODE_FAILED, searchPlaces } from './geocodingApi';

// A local stand-in for the map service: /ok answers, /slow never does, /down fails.
let server: Server;
let base = '';
const seen: string[] = [];
beforeAll(async () => {
  server = createServer((req: IncomingMessage, res) => {
    seen.push(req.url ?? '');
    if (req.url?.startsWith('/slow')) return; // never answers
    if (req.url?.startsWith('/down')) {
      res.writeHead(503).end();
      return;
    }
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(
      JSON.stringify({
        features: [
          { text: 'Avenida Paulista', place_name: 'Avenida Paulista, São Paulo - SP', center: [-46.65, -23.56] },
          { text: 'sem centro', place_name: 'x' },
        ],
      }),
    );
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  const address = server.address();
  base = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
});
afterAll(() => {
  server.closeAllConnections();
  server.close();
});

describe('searchPlaces', () => {
  it('asks with the query keys and keeps only usable hits', async () => {
    const hits = await searchPlaces({ baseUrl: `${base}/ok/`, token: 'pk.a.b', text: 'av paulista/1000', proximity: [-46.6, -23.5] });
    expect(hits).toEqual([{ text: 'Avenida Paulista', place_name: 'Avenida Paulista, São Paulo - SP', center: [-46.65, -23.56] }]);
    const url = new URL(seen.at(-1) ?? '', base);
    expect(url.pathname).toBe('/ok/geocoding/v5/mapbox.places/av%20paulista%2F1000.json');
    expect(Object.fromEntries(url.searchParams)).toEqual({
      access_token: 'pk.a.b',
      country: 'br',
      language: 'pt',
      limit: '6',
      autocomplete: 'true',
      proximity: '-46.6,-23.5',
    });
  });

  it('fails with the same text on an error answer, a silent service and an unreachable one; an abort stays an abort', async () => {
    const q = { token: 't', text: 'centro', proximity: [0, 0] as [number, number] };
    await expect(searchPlaces({ ...q, baseUrl: `${base}/down` })).rejects.toThrow(GEOCODE_FAILED);
    await expect(searchPlaces({ ...q, baseUrl: `${base}/slow`, timeoutMs: 200 })).rejects.toThrow(GEOCODE_FAILED);
    await expect(searchPlaces({ ...q, baseUrl: 'http://127.0.0.1:9' })).rejects.toThrow(GEOCODE_FAILED);
    const controller = new AbortController();
    const pending = searchPlaces({ ...q, baseUrl: `${base}/slow`, signal: controller.signal });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
  });
});
