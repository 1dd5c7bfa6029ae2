// Test support: the real engine module under node, and the fixture theses of engine/tests.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { createEngineClient } from '../theses/engine/engineClient';
import type { EngineRequests } from '../theses/engine/types';
import type { EngineCall } from './premises';

export type ThesisFixture = EngineRequests['thesis'];

export function fixture(name: string): ThesisFixture {
  const path = fileURLToPath(new URL(`../../../engine/tests/fixtures/${name}`, import.meta.url));
  return JSON.parse(readFileSync(path, 'utf8')) as ThesisFixture;
}

let engine: Promise<EngineCall> | undefined;

export function testEngine(): Promise<EngineCall> {
  engine ??= (async () => {
    // The module is built for the browser; under node it only needs a `window`.
    (globalThis as unknown as { window: unknown }).window = globalThis;
    const { default: createOrvEngine } = await import('../generated/orv_engine.mjs');
    const module = await createOrvEngine();
    return createEngineClient({ call: (name, text) => Promise.resolve(module.call(name, text)) });
  })();
  return engine;
}
