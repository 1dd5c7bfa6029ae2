// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { createEngineClient, type EngineTransport } from './engineClient';
import { EngineError, type EngineRequests } from './types';

const fixture = (name: string): EngineRequests['thesis'] =>
  JSON.parse(
    readFileSync(fileURLToPath(new URL(`../../../../engine/tests/fixtures/${name}`, import.meta.url)), 'utf8'),
  ) as EngineRequests['thesis'];

let transport: EngineTransport;
let calls = 0;

beforeAll(async () => {
  // The module is built for the browser; under node it only needs a `window`.
  (globalThis as unknown as { window: unknown }).window = globalThis;
  const { default: createOrvEngine } = await import('../../generated/orv_engine.mjs');
  const engine = await createOrvEngine();
  transport = {
    call: (name, text) => {
      calls += 1;
      return Promise.resolve(engine.call(name, text));
    },
  };
});

describe('thesis engine (WebAssembly)', () => {
  it('computes the BTS thesis with its headline figures', async () => {
    const engineCall = createEngineClient(transport);
    const answer = await engineCall('thesis', fixture('bts_cri.json'));
    expect(answer.scenarios.map((s) => s.nome)).toEqual(['CB', 'C1']);
    const cb = answer.scenarios[0]!.result;
    expect(cb.cc.capexTotal).toBe(89086000);
    expect(cb.flux.ok).toBe(true);
    expect(cb.flux.valorSaida).toBe(131201840);
    expect(cb.equityReturns.to).toBe(36);
    expect(cb.equityReturns.tirEquity).toBe(25.89);
    const rows = cb.statement.equity!.rows;
    expect(rows[rows.length - 1]!.v['acum']).toBe(cb.equityReturns.caixa);

    // A thesis-wide screen leaves the statements out and keeps every figure.
    const slim = await engineCall('thesis', { ...fixture('bts_cri.json'), include: { statements: [] } });
    expect(slim.scenarios[0]!.result.statement).toEqual({});
    expect(slim.scenarios[0]!.result.equityReturns).toEqual(cb.equityReturns);
  });

  it('memoises by request text and reports refused requests in Portuguese', async () => {
    const engineCall = createEngineClient(transport);
    const before = calls;
    const a = await engineCall('irr', { flows: [-100, 110] });
    const b = await engineCall('irr', { flows: [-100, 110] });
    expect(a).toBe(b);
    expect(calls - before).toBe(1);
    expect(a.annual).toBe(213.84);
    await expect(engineCall('s-curve', { n: 2.5 })).rejects.toThrow(EngineError);
    await expect(engineCall('s-curve', { n: 2.5 })).rejects.toThrow(/número inteiro de meses/);
    expect(calls - before).toBe(3);
  });
});
