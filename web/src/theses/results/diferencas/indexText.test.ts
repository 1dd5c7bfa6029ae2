// @vitest-environment node
import { beforeAll, expect, it } from 'vitest';
import { indexDiffText } from './differences';

let engineText: (spec: unknown) => string;

beforeAll(async () => {
  (globalThis as unknown as { window: unknown }).window = globalThis;
  const { default: createOrvEngine } = await import('../../../generated/orv_engine.mjs');
  const engine = await createOrvEngine();
  engineText = (spec) => (JSON.parse(engine.call('index-text', JSON.stringify({ spec }))) as { differences: string }).differences;
});

// The table prints indexes without a round trip to the engine; it must write them as the engine does.
it.each([
  [{ indexer: 'ipca', mode: 'atualizando', spread: 0 }, 'IPCA'],
  [{ indexer: 'cdi', mode: 'atualizando', spread: 1.5 }, 'CDI + 1,50%'],
  [{ indexer: 'igpm', mode: 'travado', locked_rate: 4.125, spread: 6 }, 'IGP-M travado 4,13% + 6,00%'],
  [{ indexer: 'incc', mode: 'travado' }, 'INCC travado —%'],
  [{ indexer: 'ipca', mode: 'manual', manual_rate: 12, spread: 0.5 }, 'Fixo 12,00% + 0,50%'],
  [{ indexer: 'ipca-15', mode: 'atualizando', spread: -1.005 }, 'IPCA-15 + -1,01%'],
  [{ indexer: 'selic', mode: 'manual', manual_rate: 2.675 }, 'Fixo 2,68%'],
  [null, '—'],
])('%j → %s', (spec, text) => {
  expect(indexDiffText(spec)).toBe(text);
  expect(engineText(spec)).toBe(text);
});
