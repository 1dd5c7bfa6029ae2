// Offline data for the calculation service in end-to-end runs: monthly values of the
// official series imported into the server's own store, and every upstream pointed at a
// closed local port, so no run depends on the internet and the header has numbers.
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const pad = (n) => String(n).padStart(2, '0');
const br = (y, m, d = 1) => `${pad(d)}/${pad(m)}/${y}`;

function months(count) {
  const now = new Date();
  const list = [];
  for (let i = count; i >= 1; i--) {
    const date = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() - i, 1));
    list.push([date.getUTCFullYear(), date.getUTCMonth() + 1]);
  }
  return list;
}

/** Monthly percentages that rise slowly, so the strip shows a ▲. */
function monthlySeries(start, step, count = 72) {
  return months(count).map(([y, m], i) => ({ data: br(y, m), valor: (start + step * i).toFixed(4) }));
}

export function offlineCalcData() {
  const last = months(1)[0];
  return {
    series: {
      13522: monthlySeries(3.9, 0.01),
      433: monthlySeries(0.3, 0.001),
      189: monthlySeries(0.35, 0.001),
      190: monthlySeries(0.33, 0.001),
      192: monthlySeries(0.4, 0.001),
      188: monthlySeries(0.31, 0.001),
      226: monthlySeries(0.07, 0.0005),
      4390: monthlySeries(0.9, 0.002),
      4391: monthlySeries(0.88, 0.002),
      432: monthlySeries(13.0, 0.02),
      4389: monthlySeries(12.9, 0.02),
    },
    ntn_b: { data: br(last[0], last[1], 15), vencimento: '2035-05-15', taxa: '6.12' },
  };
}

/** Imports the data into dataDir and returns the server arguments that use it. */
export function prepareOfflineCalc(serverBin, dataDir, config = {}) {
  const dataFile = join(dataDir, 'macro-import.json');
  writeFileSync(dataFile, JSON.stringify(offlineCalcData()));
  const imported = spawnSync(serverBin, ['macro', 'import', dataFile, '--data-dir', dataDir], {
    encoding: 'utf8',
  });
  if (imported.status !== 0) {
    throw new Error(`macro import falhou: ${imported.stdout}${imported.stderr}`);
  }
  const closed = 'http://127.0.0.1:9';
  const configFile = join(dataDir, 'calc-config.json');
  writeFileSync(
    configFile,
    JSON.stringify({
      sgs_url: `${closed}/sgs/{code}?de={from}&ate={to}`,
      anbima_url: '',
      feeds: [],
      quotes: [],
      connect_timeout_ms: 500,
      request_timeout_ms: 1000,
      retries: 0,
      ...config,
    }),
  );
  return ['--calc-config', configFile];
}
