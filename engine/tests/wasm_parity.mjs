// The WebAssembly build must answer exactly what the native build answers, byte for byte.
// usage: node wasm_parity.mjs <orv_engine.mjs> <orv-calc>
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [modulePath, calcPath] = process.argv.slice(2);
if (!modulePath || !calcPath) {
  console.error('uso: node wasm_parity.mjs <orv_engine.mjs> <orv-calc>');
  process.exit(2);
}

globalThis.window = globalThis;
const { default: createOrvEngine } = await import(pathToFileURL(resolve(modulePath)).href);
const engine = await createOrvEngine();

const fixtures = join(dirname(fileURLToPath(import.meta.url)), 'fixtures');
const requests = [];
for (const file of readdirSync(fixtures).filter((f) => f.endsWith('.json')).sort()) {
  const fixture = JSON.parse(readFileSync(join(fixtures, file), 'utf8'));
  requests.push([`${file} thesis`, 'thesis', { ...fixture, teseIndex: 1 }]);
  requests.push([
    `${file} scenario sem macro`,
    'scenario',
    { data: fixture.tese.data, property: fixture.property, macro: null },
  ]);
  requests.push([`${file} normalize`, 'normalize', { data: fixture.tese.data, property: fixture.property }]);
  requests.push([
    `${file} analysis-export`,
    'analysis-export',
    { data: fixture.tese.data, property: fixture.property, macro: fixture.macro },
  ]);
  requests.push([
    `${file} sensitivity`,
    'sensitivity',
    { data: fixture.tese.data, property: fixture.property, macro: fixture.macro },
  ]);
}
const ranked = readdirSync(fixtures)
  .filter((f) => f.endsWith('.json'))
  .map((file) => {
    const { property, tese } = JSON.parse(readFileSync(join(fixtures, file), 'utf8'));
    return { id: file, name: file, scenario: { detalhamento: { ...property.detalhamento, teses: [tese] } } };
  });
requests.push(['ranking', 'ranking', { properties: ranked, macro: JSON.parse(readFileSync(join(fixtures, 'bts_cri.json'), 'utf8')).macro }]);
requests.push([
  'portfolio',
  'portfolio',
  {
    portfolio: {
      itens: ranked.slice(0, 2).flatMap((p, i) => [
        { savedId: p.id, teseId: p.scenario.detalhamento.teses[0].id, cenarioId: null, offset: 6 * i },
        { savedId: p.id, teseId: p.scenario.detalhamento.teses[0].id, cenarioId: null, offset: 12.4 },
      ]),
    },
    properties: ranked,
    macro: JSON.parse(readFileSync(join(fixtures, 'bts_cri.json'), 'utf8')).macro,
  },
]);
// The same portfolio under one CRI, both exits, with reserves, a parking index and a payoff fee.
const bts = JSON.parse(readFileSync(join(fixtures, 'bts_cri.json'), 'utf8'));
const criUnico = {
  ...bts.tese.data.cri,
  volume_bruto: 150000000,
  pmts_extras_n: 3,
  pmts_extras_origem: 'hibrido',
  pmts_extras_indexacao: { indexer: 'cdi', mode: 'atualizando', spread: null },
  parking_equity_indexacao: { indexer: 'selic', mode: 'atualizando', spread: null },
};
for (const exitModo of ['alinhado', 'guarda_chuva']) {
  const base = requests.find(([label]) => label === 'portfolio')[2];
  requests.push([
    `portfolio CRI único ${exitModo}`,
    'portfolio',
    { ...base, portfolio: { ...base.portfolio, criModo: 'unico', criUnico, exitModo, exitMes: exitModo === 'alinhado' ? 40 : null } },
  ]);
}
requests.push([
  'feasibility',
  'feasibility',
  {
    viabilidade: {
      valor_total_terreno: 10000000,
      permuta_pct: 30,
      area_terreno_m2: 50000,
      receita_galpoes: [{ abl_m2: 10000, custo_obra_m2: 2000, prazo_obra_meses: 12, aluguel_m2: 25, inicio_pagamento_mes: 13 }],
      abl_patio_m2: 3000,
      patio_custo_obra_m2: 400,
      aluguel_patio_m2: 6,
      cap_rate_min: 7,
      cap_rate_max: 11,
      tempo_saida_meses: 120,
    },
    property: null,
    options: { permutaNaVenda: true },
  },
]);
const condominio = JSON.parse(readFileSync(join(fixtures, 'condominio_permuta.json'), 'utf8'));
requests.push(['thesis só o demonstrativo cri', 'thesis', { ...condominio, include: { statements: ['cri'] } }]);
const annuity = (n, rate) => [-1000, ...Array.from({ length: n }, () => (1000 * rate) / (1 - (1 + rate) ** -n))];
const late = annuity(399, 0.01);
late[340] -= 400;
late[399] += 200;
requests.push(
  ['irr 360', 'irr', { flows: annuity(360, 0.0075) }],
  ['irr 400 mixed', 'irr', { flows: late }],
  ['irr nulo', 'irr', { flows: [-100, 0, 0] }],
  ['index-rate', 'index-rate', { spec: { indexer: 'igpm', mode: 'atualizando', spread: 3.1 }, macro: { igpm: 0.0381 } }],
  ['monthly-pct', 'monthly-pct', { annual: 13.65 }],
  ['index-text', 'index-text', { spec: { indexer: 'igpm', mode: 'travado', locked_rate: 2.675, spread: 1234.125 } }],
  ['s-curve', 's-curve', { n: 23 }],
  ['erro', 'scenario', { data: 1 }],
);

let failures = 0;
for (const [label, name, request] of requests) {
  const text = JSON.stringify(request);
  const wasm = engine.call(name, text);
  const native = spawnSync(calcPath, [name], { input: text, encoding: 'utf8', maxBuffer: 1 << 28 });
  const nativeText = native.stdout.replace(/\n$/, '');
  if (wasm !== nativeText) {
    failures += 1;
    let i = 0;
    while (i < wasm.length && wasm[i] === nativeText[i]) i += 1;
    console.error(`DIFERENTE ${label}: primeiro desvio no caractere ${i}`);
    console.error(`  wasm:   …${wasm.slice(Math.max(0, i - 60), i + 60)}`);
    console.error(`  nativo: …${nativeText.slice(Math.max(0, i - 60), i + 60)}`);
  } else {
    console.log(`igual ${label} (${wasm.length} bytes)`);
  }
}
process.exit(failures === 0 ? 0 : 1);
