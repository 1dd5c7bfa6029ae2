// Starts a real orv-server on a free loopback port with a fresh data directory.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { prepareOfflineCalc } from './calcFixture.mjs';

const repo = resolve(import.meta.dirname, '../../..');

export function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

/**
 * calc: settings for the calculation service (merged over the offline defaults), or false
 * to leave it with its built-in upstreams.
 */
export async function startServer({ extraArgs = [], calc = {}, webDir = join(repo, 'web/dist') } = {}) {
  const port = await freePort();
  const dataDir = mkdtempSync(join(tmpdir(), 'orv-e2e-'));
  // ORV_SERVER_BIN points at another build directory's server.
  const bin = process.env.ORV_SERVER_BIN ?? join(repo, 'build/bin/orv-server');
  const calcArgs = calc === false ? [] : prepareOfflineCalc(bin, dataDir, calc);
  const child = spawn(
    bin,
    ['--port', String(port), '--data-dir', dataDir, '--web-dir', webDir, ...calcArgs, ...extraArgs],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 15_000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`orv-server saiu: ${output}`);
    try {
      const res = await fetch(`${url}/`);
      if (res.ok) break;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) throw new Error(`orv-server não respondeu: ${output}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  return {
    url,
    dataDir,
    output: () => output,
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await new Promise((r) => child.once('exit', r));
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
