// The engine's WebAssembly build inside Debian's Chromium, in a Web Worker as the interface runs
// it: the thesis and sensitivity calls, each also with the worker round trip and JSON.parse on
// the page.
// usage: node bench/engine.browser.bench.mjs [path/to/orv_engine.mjs]   (from web/)
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../e2e/support/browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const modulePath = resolve(process.argv[2] ?? join(here, '../src/generated/orv_engine.mjs'));
const fixtures = join(here, '../../engine/tests/fixtures');

// Same thesis as bench/engine.bench.mjs and engine/bench/engine_bench.cpp.
const bts = JSON.parse(readFileSync(join(fixtures, 'bts_cri.json'), 'utf8'));
bts.tese.cenarios = [1, 2, 3].map((i) => {
  const data = structuredClone(bts.tese.data);
  data.equity.exit_cap_rate = 8 + 0.25 * i;
  data.obras.galpoes[0].custo_total = 61600000 * (1 + 0.05 * i);
  return { id: `c${i}`, nome: `C${i}`, data };
});
const requests = {
  full: { call: 'thesis', text: JSON.stringify(bts) },
  slim: { call: 'thesis', text: JSON.stringify({ ...bts, include: { statements: [] } }) },
  sensitivity: { call: 'sensitivity', text: JSON.stringify({ data: bts.tese.data, property: bts.property, macro: bts.macro }) },
};

const worker = `
import createOrvEngine from '/orv_engine.mjs';
const engine = await createOrvEngine();
const requests = await (await fetch('/requests.json')).json();
function timeIt(fn, minMs) {
  // Long warm-up: the browser compiles WebAssembly in a quick tier first and optimises later.
  const warm = performance.now();
  while (performance.now() - warm < 500) fn();
  let runs = 0;
  const start = performance.now();
  while (performance.now() - start < minMs) { fn(); runs += 1; }
  return (performance.now() - start) / runs;
}
self.onmessage = (event) => {
  const { kind, name } = event.data;
  if (kind === 'time') {
    const { call, text } = requests[name];
    self.postMessage({ call: timeIt(() => engine.call(call, text), 1500),
                       parse: timeIt(() => JSON.parse(engine.call(call, text)), 1500) });
  } else {
    self.postMessage(engine.call(requests[name].call, requests[name].text));
  }
};
self.postMessage('ready');
`;
const page = `<!doctype html><meta charset="utf-8"><script type="module">
window.worker = new Worker('/worker.mjs', { type: 'module' });
window.ready = new Promise((ok) => { window.worker.onmessage = () => ok(); });
</script>`;

const files = {
  '/': ['text/html', page],
  '/worker.mjs': ['text/javascript', worker],
  '/orv_engine.mjs': ['text/javascript', readFileSync(modulePath)],
  '/requests.json': ['application/json', JSON.stringify(requests)],
};
const server = createServer((req, res) => {
  const file = files[req.url ?? ''];
  if (!file) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'content-type': file[0] }).end(file[1]);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const base = `http://127.0.0.1:${server.address().port}`;

const browser = await launchBrowser();
try {
  const tab = await browser.newPage();
  await tab.goto(`${base}/`);
  await tab.evaluate(() => window.ready);
  console.log(`Chromium ${browser.version()}, módulo ${modulePath}`);
  for (const [name, label] of [
    ['full', 'tese CB + 3 cenários'],
    ['slim', 'tese sem demonstrativos'],
    ['sensitivity', 'sensibilidade do CB (3 heatmaps + 3 tornados)'],
  ]) {
    const inWorker = await tab.evaluate(
      (n) =>
        new Promise((ok) => {
          window.worker.onmessage = (event) => ok(event.data);
          window.worker.postMessage({ kind: 'time', name: n });
        }),
      name,
    );
    // What a screen waits for: message to the worker, the call, the answer back, JSON.parse.
    const roundTrip = await tab.evaluate(async (n) => {
      const once = () =>
        new Promise((ok) => {
          window.worker.onmessage = (event) => ok(JSON.parse(event.data));
          window.worker.postMessage({ kind: 'call', name: n });
        });
      for (let i = 0; i < 5; i += 1) await once();
      let runs = 0;
      const start = performance.now();
      while (performance.now() - start < 1500) {
        await once();
        runs += 1;
      }
      return (performance.now() - start) / runs;
    }, name);
    console.log(`${(label + ' (call, dentro do worker)').padEnd(58)} ${inWorker.call.toFixed(3).padStart(8)} ms`);
    console.log(`${(label + ' (call + JSON.parse, dentro do worker)').padEnd(58)} ${inWorker.parse.toFixed(3).padStart(8)} ms`);
    console.log(`${(label + ' (página → worker → página, JSON.parse)').padEnd(58)} ${roundTrip.toFixed(3).padStart(8)} ms`);
  }
} finally {
  await browser.close();
  server.close();
}
