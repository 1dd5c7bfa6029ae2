// WebAssembly timings of the analysis calls, on the requests of BM_SensitivityCall,
// BM_Ranking50 and BM_PortfolioSingleCri10 (the benchmark thesis: the BTS fixture with three
// variations of its exit cap).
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
// BM_PortfolioSingleCri10: ten properties, one thesis each in one of its four scenarios.
const portfolio = (exitModo) => ({
  portfolio: {
    itens: Array.from({ length: 10 }, (_, i) => ({
      savedId: `q${i}`,
      teseId: tese.id,
      cenarioId: i % 4 === 0 ? '__cb__' : `c${i % 4}`,
      offset: 3 * i,
    })),
    criModo: 'unico',
    criUnico: { ...base.cri, volume_bruto: 600e6, pmts_extras_n: 3 },
    exitModo,
  },
  properties: Array.from({ length: 10 }, (_, i) => ({
    id: `q${i}`,
    scenario: { detalhamento: { ...fixture.property.detalhamento, teses: [tese] } },
  })),
  macro: fixture.macro,
});
const requests = [
  ['sensitivity', { data: base, property: fixture.property, macro: fixture.macro }],
  ['ranking', { properties, macro: fixture.macro }],
  ['portfolio', portfolio('alinhado'), 'portfolio 10 alinhado'],
  ['portfolio', portfolio('guarda_chuva'), 'portfolio 10 guarda-chuva'],
];
for (const [name, request, label = name] of requests) {
  const text = JSON.stringify(request);
  let best = Infinity;
  for (let i = 0; i < 8; i += 1) {
    const start = performance.now();
    JSON.parse(engine.call(name, text));
    best = Math.min(best, performance.now() - start);
  }
  console.log(`${label.padEnd(26)} ${best.toFixed(1).padStart(8)} ms (best of 8, call + JSON.parse)`);
}
