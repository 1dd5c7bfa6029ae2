// Starts a real orv-server on a free loopback port with a fresh data directory.
import { spawn, spawnSync } from 'node:child_process';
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

// ORV_SERVER_BIN points at another build directory's server.
const serverBin = () => process.env.ORV_SERVER_BIN ?? join(repo, 'build/bin/orv-server');

/**
 * An orv-server on one port and data directory that a test can stop and start again (the
 * server going away under a running page). `start` resolves once the server answers.
 */
export async function restartableServer({ webDir = join(repo, 'web/dist'), prefix = 'orv-e2e-' } = {}) {
  const port = await freePort();
  const url = `http://127.0.0.1:${port}`;
  const dataDir = mkdtempSync(join(tmpdir(), prefix));
  let child = null;
  let output = '';
  return {
    url,
    dataDir,
    output: () => output,
    async start(extraArgs = []) {
      child = spawn(serverBin(), ['--port', String(port), '--data-dir', dataDir, '--web-dir', webDir, ...extraArgs], {
        stdio: ['ignore', 'pipe', 'pipe'],
      });
      child.stdout.on('data', (d) => (output += d));
      child.stderr.on('data', (d) => (output += d));
      const deadline = Date.now() + 15_000;
      for (;;) {
        if (child.exitCode !== null) throw new Error(`orv-server saiu: ${output}`);
        try {
          if ((await fetch(`${url}/`)).ok) return;
        } catch {
          // not listening yet
        }
        if (Date.now() > deadline) throw new Error(`orv-server não respondeu: ${output}`);
        await new Promise((r) => setTimeout(r, 100));
      }
    },
    async stop() {
      if (child && child.exitCode === null) {
        child.kill('SIGTERM');
        await new Promise((r) => child.once('exit', r));
      }
    },
    async remove() {
      await this.stop();
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** Runs one of the server's own commands (`env import …`) on a data directory; throws with its output on failure. */
export function runServerCommand(args, dataDir) {
  const run = spawnSync(serverBin(), [...args, '--data-dir', dataDir], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`orv-server ${args.join(' ')}: ${run.stdout}${run.stderr}`);
  return run.stdout;
}

/**
 * calc: settings for the calculation service (merged over the offline defaults), or false
 * to leave it with its built-in upstreams. prepare(dataDir): runs before the server starts
 * (imports into the fresh data directory).
 */
export async function startServer({ extraArgs = [], calc = {}, webDir = join(repo, 'web/dist'), prepare = null } = {}) {
  const server = await restartableServer({ webDir });
  if (prepare) await prepare(server.dataDir);
  const calcArgs = calc === false ? [] : prepareOfflineCalc(serverBin(), server.dataDir, calc);
  await server.start([...calcArgs, ...extraArgs]);
  return { url: server.url, dataDir: server.dataDir, output: server.output, stop: () => server.remove() };
}
