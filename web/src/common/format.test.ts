import { describe, expect, it } from 'vitest';
import {
  compactBiMmMil,
  compactDotSigned,
  compactMiMil,
  compactMm,
  compactMmK,
  formatArea,
  formatCompact,
  formatInt,
  formatPct,
  formatValue,
  moneyDot,
} from './format';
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

describe('compact money variants', () => {
  // One row per variant and magnitude, including the edges where a form switches unit.
  it.each([
    ['dotSigned M', compactDotSigned, 1_500_000, '1.50M'],
    ['dotSigned negative k', compactDotSigned, -350_000, '-350.0k'],
    ['dotSigned B', compactDotSigned, 2_345_000_000, '2.35B'],
    ['dotSigned small', compactDotSigned, 999.4, '999'],
    ['dotSigned tiny negative', compactDotSigned, -0.2, '0'],
    ['dotSigned missing', compactDotSigned, null, '—'],
    ['miMil mi', compactMiMil, 12_500_000, 'R$ 12,5 mi'],
    ['miMil whole mi', compactMiMil, 3_000_000, 'R$ 3 mi'],
    ['miMil mil', compactMiMil, 849_600, 'R$ 850 mil'],
    ['miMil reais', compactMiMil, 720.4, 'R$ 720'],
    ['miMil negative', compactMiMil, -1_250_000, 'R$ -1,3 mi'],
    ['mmK MM', compactMmK, 1_234_567, '1,23 MM'],
    ['mmK negative k', compactMmK, -950_400, '−950 k'],
    ['mmK small', compactMmK, 12.4, '12'],
    ['mmK zero', compactMmK, 0, '—'],
    ['mmK rounds to zero', compactMmK, -0.3, '—'],
    ['mmK NaN', compactMmK, Number.NaN, '—'],
    ['biMmMil bi', compactBiMmMil, 1_520_000_000, 'R$ 1,5 bi'],
    ['biMmMil MM', compactBiMmMil, 12_500_000, 'R$ 12,5 MM'],
    ['biMmMil mil', compactBiMmMil, 12_340, 'R$ 12 mil'],
    ['biMmMil reais', compactBiMmMil, 950, 'R$ 950'],
    ['mm MM', compactMm, 12_540_000, 'R$ 12,5 MM'],
    ['mm below a million', compactMm, 850_000.4, 'R$ 850.000'],
    ['moneyDot', moneyDot, 1_500_000, 'R$ 1.50M'],
    ['moneyDot negative', moneyDot, -350_000, 'R$ (350.0k)'],
    ['moneyDot missing', moneyDot, undefined, '—'],
  ] as const)('%s', (_name, format, value, expected) => {
    expect(format(value)).toBe(expected);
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
