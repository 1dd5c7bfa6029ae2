// Time to export a thesis statement workbook of a 240-month CRI life: premises (with the
// engine writing the index texts), the two sheets with their formulas, and the .xlsx bytes.
// The statement is already on screen, so the scenario run itself is not counted.
// usage: node bench/thesisWorkbook.bench.mjs   (from web/)
import { readFileSync, rmSync } from 'node:fs';
import { loadavg, cpus } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';
import { build } from 'vite';

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, '..');
// Inside node_modules so the bundle finds exceljs.
const out = join(web, 'node_modules/.cache/orv-wb-bench');

// The export modules are TypeScript: bundle them for node (packages stay external).
await build({
  configFile: false,
  root: web,
  logLevel: 'silent',
  build: {
    ssr: true,
    outDir: out,
    emptyOutDir: true,
    rollupOptions: { input: { workbook: 'src/exports/workbook.ts', premises: 'src/exports/premises.ts' } },
  },
});
const { cashFlowWorkbook, workbookBytes } = await import(pathToFileURL(join(out, 'workbook.js')).href);
const { loadPremises } = await import(pathToFileURL(join(out, 'premises.js')).href);

globalThis.window = globalThis;
const { default: createOrvEngine } = await import(pathToFileURL(join(web, 'src/generated/orv_engine.mjs')).href);
const engine = await createOrvEngine();
const engineCall = async (name, request) => JSON.parse(engine.call(name, JSON.stringify(request)));

const f = JSON.parse(readFileSync(join(web, '../engine/tests/fixtures/condominio_permuta.json'), 'utf8'));
f.tese.data.cri.duration_meses = 216;
const result = await engineCall('scenario', { data: f.tese.data, property: f.property, macro: f.macro });
const statement = result.statement.cri;

async function exportOnce() {
  const premises = await loadPremises(engineCall, result, f.property, f.macro);
  const wb = await cashFlowWorkbook(statement, premises, { imovel: 'Condomínio', cenario: 'CB' });
  return workbookBytes(wb);
}

console.log(`node ${process.version}, ${cpus().length} núcleos, carga ${loadavg().map((l) => l.toFixed(1)).join(' / ')}`);
console.log(`visão cri: ${statement.rows.length} meses × ${statement.cols.length} linhas\n`);
let t = performance.now();
await import('exceljs');
console.log(`carregar exceljs (1ª vez, o chunk)       ${(performance.now() - t).toFixed(0).padStart(6)} ms`);
t = performance.now();
const bytes = await exportOnce();
console.log(`primeira exportação                      ${(performance.now() - t).toFixed(0).padStart(6)} ms  (${bytes.length} bytes)`);
const runs = [];
for (let i = 0; i < 10; i += 1) {
  t = performance.now();
  await exportOnce();
  runs.push(performance.now() - t);
}
runs.sort((a, b) => a - b);
console.log(`exportação seguinte, mediana de 10       ${runs[5].toFixed(0).padStart(6)} ms  (mín ${runs[0].toFixed(0)}, máx ${runs[9].toFixed(0)})`);
rmSync(out, { recursive: true, force: true });
