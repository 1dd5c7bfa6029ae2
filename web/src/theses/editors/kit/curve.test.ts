import { describe, expect, it } from 'vitest';
import { clearCurve, curveFilled, curveSums, distributeEqually, setCurveMonth, withDefaultCurve, type Curva } from './curve';

describe('curve editing', () => {
  it.each<[string, Curva | null, boolean]>([
    ['absent', null, false],
    ['empty months', { modo: 'pct', meses: [null, null], mes0: null }, false],
    ['only month 0', { mes0: 10 }, true],
    ['a zero month is filled', { meses: [null, 0] }, true],
  ])('%s: filled %s', (_name, c, filled) => {
    expect(curveFilled(c)).toBe(filled);
  });

  it('keeps the stored mode and writes percentages through the total in an amount curve', () => {
    const reais: Curva = { modo: 'valor', meses: [500], mes0: 100 };
    expect(distributeEqually(reais, 3, 1000)).toEqual({ modo: 'valor', meses: [333.3, 333.3, 333.3], mes0: null });
    expect(distributeEqually({}, 3, null)).toEqual({ modo: 'pct', meses: [33.33, 33.33, 33.33], mes0: null });
    expect(withDefaultCurve({ modo: 'valor' }, [60, 40], 2000).meses).toEqual([1200, 800]);
    expect(clearCurve(reais, 2)).toEqual({ modo: 'valor', meses: [null, null], mes0: null });
  });

  it('sets a month beyond the stored ones, padding with empty months', () => {
    expect(setCurveMonth({}, 3, 25)).toEqual({ modo: 'pct', meses: [null, null, 25], mes0: null });
    expect(setCurveMonth({ modo: 'valor', meses: [1] }, 0, 7)).toEqual({ modo: 'valor', meses: [1], mes0: 7 });
  });

  it.each<[string, Curva, number, number | null, { pct: number | null; reais: number | null }]>([
    ['pct with a total', { meses: [40, 40, 99], mes0: 20 }, 2, 1000, { pct: 100, reais: 1000 }],
    ['pct without a total', { meses: [50] }, 1, null, { pct: 50, reais: null }],
    ['amounts', { modo: 'valor', meses: [250, 250] }, 2, 1000, { pct: 50, reais: 500 }],
  ])('sums: %s', (_name, c, n, total, sums) => {
    expect(curveSums(c, n, total)).toEqual(sums);
  });
});
