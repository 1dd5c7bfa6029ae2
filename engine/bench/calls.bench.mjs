// WebAssembly timings of the analysis calls, on the requests of BM_SensitivityCall and
// BM_Ranking50 (the benchmark thesis: the BTS fixture with three variations of its exit cap).
// usage: node engine/bench/calls.bench.mjs build-wasm/bin/orv_engine.mjs
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath, pathToFileURL } from 'node:url';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), '../tests/fixtures');
globalThis.window = globalThis;
const { default: createOrvEngine } = await import(pathToFileURL(resolve(process.argv[2])).href);
const engine = await createOrvEngine();

const fixture = JSON.parse(readFileSync(join(fixtures, 'bts_cri.json'), 'utf8'));
const base = fixture.tese.data;
const tese = {
  ...fixture.tese,
  cenarios: [1, 2, 3].map((i) => ({
    id: `c${i}`,
    nome: `C${i}`,
    data: { ...base, equity: { ...base.equity, exit_cap_rate: 8 + 0.25 * i } },
  })),
};
const properties = Array.from({ length: 50 }, (_, i) => ({
  id: `p${i}`,
  scenario: { detalhamento: { ...fixture.property.detalhamento, teses: [tese, tese] } },
}));
const requests = [
  ['sensitivity', { data: base, property: fixture.property, macro: fixture.macro }],
  ['ranking', { properties, macro: fixture.macro }],
];
for (const [name, request] of requests) {
  const text = JSON.stringify(request);
  let best = Infinity;
  for (let i = 0; i < 8; i += 1) {
    const start = performance.now();
    JSON.parse(engine.call(name, text));
    best = Math.min(best, performance.now() - start);
  }
  console.log(`${name.padEnd(12)} ${best.toFixed(1).padStart(8)} ms (best of 8, call + JSON.parse)`);
}
