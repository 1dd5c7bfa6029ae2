// Speed of the engine's WebAssembly build under node, and its IRR against formulajs's.
// usage: node bench/engine.bench.mjs [path/to/orv_engine.mjs]   (from web/)
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';
import * as formulajs from '@formulajs/formulajs';

const here = dirname(fileURLToPath(import.meta.url));
const modulePath = resolve(process.argv[2] ?? join(here, '../src/generated/orv_engine.mjs'));
const fixtures = join(here, '../../engine/tests/fixtures');

globalThis.window = globalThis;
const { default: createOrvEngine } = await import(pathToFileURL(modulePath).href);
const engine = await createOrvEngine();

const fixture = (name) => JSON.parse(readFileSync(join(fixtures, name), 'utf8'));

function timeIt(label, fn, minMs = 1500) {
  for (let i = 0; i < 3; i += 1) fn();
  let runs = 0;
  const start = performance.now();
  let elapsed = 0;
  while (elapsed < minMs) {
    fn();
    runs += 1;
    elapsed = performance.now() - start;
  }
  const perRun = elapsed / runs;
  console.log(`${label.padEnd(44)} ${perRun.toFixed(3).padStart(10)} ms/run  (${runs} runs)`);
  return perRun;
}

// Same inputs as engine/bench/engine_bench.cpp.
const condominio = fixture('condominio_permuta.json');
condominio.tese.data.cri.duration_meses = 216;
const scenarioText = JSON.stringify({ data: condominio.tese.data, property: condominio.property, macro: condominio.macro });

const bts = fixture('bts_cri.json');
bts.tese.cenarios = [1, 2, 3].map((i) => {
  const data = structuredClone(bts.tese.data);
  data.equity.exit_cap_rate = 8 + 0.25 * i;
  data.obras.galpoes[0].custo_total = 61600000 * (1 + 0.05 * i);
  return { id: `c${i}`, nome: `C${i}`, data };
});
const thesisText = JSON.stringify(bts);

const call = (name, text) => {
  const answer = engine.call(name, text);
  if (answer.startsWith('{"error"')) throw new Error(answer);
  return answer;
};

console.log(`node ${process.version}, módulo ${modulePath}`);
timeIt('cenário 240 meses (call + JSON)', () => call('scenario', scenarioText));
timeIt('cenário 240 meses (call + JSON.parse)', () => JSON.parse(call('scenario', scenarioText)));
timeIt('tese CB + 3 cenários (call + JSON)', () => call('thesis', thesisText));
timeIt('tese CB + 3 cenários (call + JSON.parse)', () => JSON.parse(call('thesis', thesisText)));
// What a screen comparing scenarios asks for: every figure, no statement views.
const slimText = JSON.stringify({ ...bts, include: { statements: [] } });
timeIt('tese sem demonstrativos (call + JSON)', () => call('thesis', slimText));
timeIt('tese sem demonstrativos (call + JSON.parse)', () => JSON.parse(call('thesis', slimText)));
console.log(`resposta da tese: ${call('thesis', thesisText).length} caracteres; sem demonstrativos: ${call('thesis', slimText).length}`);

// IRR on 360 monthly flows: the engine's (through the call, JSON included) and formulajs's.
const flowSets = [
  [-1000000, ...Array.from({ length: 359 }, () => 9000), 900000],
  [-5e7, ...Array.from({ length: 360 }, (_, k) => (k < 24 ? -1e5 : 4.2e5))],
  [-1000, ...Array.from({ length: 360 }, () => 1000 * 0.0075 / (1 - 1.0075 ** -360))],
];
for (const flows of flowSets) {
  const ours = JSON.parse(call('irr', JSON.stringify({ flows }))).monthly;
  const theirs = formulajs.IRR(flows, 0.01);
  const converged = typeof theirs === 'number' && Number.isFinite(theirs);
  const equal = converged && ours !== null && Math.abs(ours - theirs) < 1e-9;
  console.log(`TIR mensal: engine ${ours}  formulajs ${converged ? theirs : String(theirs)}  ${converged ? (equal ? 'iguais (|Δ| < 1e-9)' : 'DIFERENTES') : 'formulajs não converge'}`);
  if (converged && !equal) process.exitCode = 1;
}
const irrText = JSON.stringify({ flows: flowSets[0] });
const typed = Float64Array.from(flowSets[0]);
const direct = engine.monthlyIrr(typed);
if (Math.abs(direct - JSON.parse(call('irr', irrText)).monthly) > 0) {
  console.log('DIFERENTE: monthlyIrr direto e call("irr")');
  process.exitCode = 1;
}
const ourCall = timeIt('TIR 360 fluxos, engine (call + JSON)', () => call('irr', irrText));
const ourDirect = timeIt('TIR 360 fluxos, engine (monthlyIrr, Float64Array)', () => engine.monthlyIrr(typed));
const theirIrr = timeIt('TIR 360 fluxos, formulajs', () => formulajs.IRR(flowSets[0], 0.01));
console.log(`razão formulajs / engine: ${(theirIrr / ourDirect).toFixed(1)}x direto, ${(theirIrr / ourCall).toFixed(1)}x pelo call JSON`);
