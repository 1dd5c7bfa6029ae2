import { describe, expect, it } from 'vitest';
import { deltaAgainstBase } from './delta';

describe('delta against CB', () => {
  it.each([
    // value, base, text (null: no mark)
    [110, 100, '▲ +10,00%'],
    [90, 100, '▼ -10,00%'],
    // A negative base: the change is measured on its size, so rising is still "▲".
    [-50, -100, '▲ +50,00%'],
    [-150, -100, '▼ -50,00%'],
    [100.04, 100, null],
    [100.05, 100, '▲ +0,05%'],
    [99.95, 100, '▼ -0,05%'],
    [5, 0, null],
    [null, 100, null],
    [100, null, null],
    [undefined, 100, null],
    [Number.NaN, 100, null],
    [1234567, 1000, '▲ +123.356,70%'],
  ])('%s against %s → %s', (value, base, text) => {
    expect(deltaAgainstBase(value, base)?.text ?? null).toBe(text);
  });
});
