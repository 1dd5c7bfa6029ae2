// Time from runAnalyses to all analyses done on a 50 ha terrain, against local stand-ins of
// Overpass, Nominatim, IBGE and the geo proxy (answers delayed by DELAY ms each, default 50).
// The interface's own modules run in node through Vite's module loader.
// Usage (from web/): node bench/runAnalyses.bench.mjs [runs] [delayMs]
import { performance } from 'node:perf_hooks';
import { resolve } from 'node:path';
import { createServer } from 'vite';
import { startAnalysisFakes } from '../e2e/support/analysisFakes.mjs';

const runs = Number(process.argv[2] ?? 5);
const delayMs = Number(process.argv[3] ?? 50);
const [LON, LAT] = [-47.06, -22.9];
// 707 m × 707 m ≈ 50 ha.
const side = 0.707 / 111;
const sideLon = 0.707 / (111 * Math.cos((LAT * Math.PI) / 180));
const ring = [[LON, LAT], [LON + sideLon, LAT], [LON + sideLon, LAT + side], [LON, LAT + side], [LON, LAT]];

const fakes = await startAnalysisFakes({ lon: LON, lat: LAT, scale: 10, failingEnv: [], delayMs, primaryScenario: false });
globalThis.__ORV_HOST__ = fakes.settings;
const vite = await createServer({ root: resolve(import.meta.dirname, '..'), logLevel: 'error', server: { middlewareMode: true } });
try {
  const mod = await vite.ssrLoadModule('/src/analyses/runAnalyses.ts');
  const memo = await vite.ssrLoadModule('/src/analyses/memo.ts');
  const status = await vite.ssrLoadModule('/src/analyses/statusStore.ts');
  const times = [];
  for (let i = 0; i <= runs; i += 1) {
    // A fresh memo each run: every answer comes from the stand-ins again.
    const analyses = mod.createAnalyses({ ...mod.defaultAnalysesDeps(), memo: memo.createMemo(), warn: () => undefined });
    status.analysisStatus.reset();
    const record = {
      id: `bench-${i}`,
      detalhamento: {
        centroid_lat: LAT + side / 2,
        centroid_lon: LON + sideLon / 2,
        geojson: { type: 'FeatureCollection', features: [{ type: 'Feature', properties: {}, geometry: { type: 'Polygon', coordinates: [ring] } }] },
      },
    };
    const written = new Set();
    const t0 = performance.now();
    await analyses.runAnalyses(record, (path) => written.add(path.split('.').pop()));
    const ms = performance.now() - t0;
    if (written.size !== 5) throw new Error(`only ${[...written]} written`);
    if (i > 0) times.push(ms); // the first run loads the geometry chunk
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  console.log(`runAnalyses, 50 ha terrain, stand-ins answering after ${delayMs} ms (topography not included):`);
  console.log(`  median ${median.toFixed(0)} ms over ${times.length} runs (${times.map((t) => t.toFixed(0)).join(', ')} ms)`);
} finally {
  await vite.close();
  await fakes.close();
}
