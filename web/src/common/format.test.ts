import { describe, expect, it } from 'vitest';
import { formatArea, formatCompact, formatInt, formatPct, formatValue } from './format';
import { round2 } from './round';
import { hasPermission } from './permissions';
import { uuidV4 } from './ids';

describe('pt-BR number texts', () => {
  it.each([
    ['formatInt', () => formatInt(1234567.891), '1.234.568'],
    ['formatInt decimals', () => formatInt(1234.5, 2), '1.234,50'],
    ['formatInt negative', () => formatInt(-1500), '(1.500)'],
    ['formatInt tiny negative', () => formatInt(-0.2), '0'],
    ['formatInt missing', () => formatInt(null), '—'],
    ['formatInt NaN', () => formatInt(Number.NaN), '—'],
    ['formatCompact billions', () => formatCompact(2_345_000_000), '2.35B'],
    ['formatCompact millions', () => formatCompact(1_500_000), '1.50M'],
    ['formatCompact thousands', () => formatCompact(12_340), '12.3k'],
    ['formatCompact below', () => formatCompact(950), '950'],
    ['formatCompact negative', () => formatCompact(-1_500_000), '(1.50M)'],
    ['formatPct', () => formatPct(0.0453), '4,53%'],
    ['formatPct decimals', () => formatPct(0.12345, 1), '12,3%'],
    ['formatPct negative', () => formatPct(-0.005), '-0,50%'],
    ['formatPct missing', () => formatPct(undefined), '—'],
    ['formatArea', () => formatArea(12345.6), '12.346 m²'],
    ['formatArea zero', () => formatArea(0), '—'],
    ['formatArea negative', () => formatArea(-3), '—'],
    ['formatValue', () => formatValue(1234.5), '1.234,50'],
    ['formatValue whole', () => formatValue(1234, 0), '1.234'],
    ['formatValue at most two', () => formatValue(1.23456, 4), '1,23'],
  ])('%s', (_name, run, expected) => {
    expect(run()).toBe(expected);
  });
});

describe('round2', () => {
  it.each([
    [1.005, 1],
    [0.125, 0.13],
    [-0.125, -0.12],
    [2.675, 2.68],
    [1234.565, 1234.57],
  ])('round2(%s) = %s', (input, expected) => {
    expect(round2(input)).toBe(expected);
  });
});

describe('hasPermission', () => {
  it.each([
    ['no user', null, 'imoveis', false],
    ['admin with false key', { role: 'admin', permissoes: { imoveis: false } }, 'imoveis', true],
    ['member without map', { role: 'membro' }, 'teses', true],
    ['member, key missing in map', { role: 'membro', permissoes: { crm: false } }, 'imoveis', true],
    ['member, key false', { role: 'membro', permissoes: { imoveis: false } }, 'imoveis', false],
  ] as const)('%s', (_name, user, key, expected) => {
    expect(hasPermission(user, key)).toBe(expected);
  });
});

describe('uuidV4', () => {
  it('has the version-4 form with and without the platform source', () => {
    const form = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    expect(uuidV4()).toMatch(form);
    const original = globalThis.crypto;
    Object.defineProperty(globalThis, 'crypto', { value: undefined, configurable: true });
    try {
      const ids = new Set(Array.from({ length: 50 }, uuidV4));
      expect(ids.size).toBe(50);
      for (const id of ids) expect(id).toMatch(form);
    } finally {
      Object.defineProperty(globalThis, 'crypto', { value: original, configurable: true });
    }
  });
});
