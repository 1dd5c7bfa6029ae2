import { describe, expect, it, vi } from 'vitest';
import { dxf, kml, shapefileZip, square, UTM23S_PRJ, zip } from '../../../e2e/support/geoFixtures.mjs';
import { GeometryFileError, readGeometryFile } from './readers';

// Mutated copies of valid files: every read ends, in a collection or in a message for the user.
const lote = square(-46.64, -23.55, 0.001);
const utm: [number, number][] = [
  [500000, 7400000],
  [500000, 7400100],
  [500100, 7400100],
  [500100, 7400000],
  [500000, 7400000],
];
const enc = (s: string) => new TextEncoder().encode(s);
const SEEDS: [string, Uint8Array][] = [
  ['a.kmz', zip([['d/doc.kml', kml({ polygons: [lote], points: [[-46.6, -23.5]] })]])],
  ['a.kml', enc(kml({ polygons: [lote] }))],
  ['a.zip', shapefileZip([utm], { prj: UTM23S_PRJ })],
  ['a.dxf', enc(dxf([lote]))],
  ['a.geojson', enc(JSON.stringify({ type: 'Polygon', coordinates: [lote] }))],
];

function mutate(bytes: Uint8Array, rand: () => number): Uint8Array {
  const out = Uint8Array.from(bytes);
  const kind = Math.floor(rand() * 3);
  if (kind === 0) {
    for (let i = 0; i < 1 + rand() * 8; i++) out[Math.floor(rand() * out.length)] = Math.floor(rand() * 256);
    return out;
  }
  if (kind === 1) return out.subarray(0, Math.floor(rand() * out.length));
  const at = Math.floor(rand() * out.length);
  const chunk = out.subarray(at, at + Math.floor(rand() * 64));
  const grown = new Uint8Array(out.length + chunk.length);
  grown.set(out.subarray(0, at));
  grown.set(chunk, at);
  grown.set(out.subarray(at), at + chunk.length);
  return grown;
}

describe('readers on mutated files', () => {
  it('never hang or throw anything but a message', async () => {
    // The DXF parser reports every odd group on the console.
    for (const level of ['log', 'warn', 'error', 'info', 'debug'] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
    let seed = 12345;
    const rand = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
    let messages = 0;
    for (let round = 0; round < 60; round++) {
      for (const [name, bytes] of SEEDS) {
        const read = readGeometryFile(new File([mutate(bytes, rand) as BlobPart], name));
        const outcome = await Promise.race([
          read.then(
            (fc) => (Array.isArray(fc.features) ? 'ok' : 'bad collection'),
            (error: unknown) => (error instanceof GeometryFileError && error.message.length > 0 ? 'message' : `raw: ${String(error)}`),
          ),
          new Promise<string>((r) => setTimeout(() => r('hang'), 3_000)),
        ]);
        if (outcome === 'message') messages += 1;
        expect([name, outcome]).toEqual([name, expect.stringMatching(/^(ok|message)$/)]);
      }
    }
    expect(messages).toBeGreaterThan(20);
    vi.restoreAllMocks();
  }, 60_000);
});
