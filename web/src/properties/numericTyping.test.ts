import { describe, expect, it } from 'vitest';
import { shownPtBrNumber, typeMonth, typePtBrNumber } from './numericTyping';

describe('pt-BR number typing', () => {
  it.each([
    ['1234,567', '1.234,56', 1234.56],
    [',', '0,', null],
    ['', '', null],
    ['abc', '', null],
    ['0001234', '1.234', 1234],
    ['000', '0', 0],
    [',5', '0,5', 0.5],
    ['1.000.000', '1.000.000', 1000000],
    ['12,3,4', '12,34', 12.34],
    ['R$ 7,', '7,', 7],
  ])('%j shows %j and stores %j', (typed, text, value) => {
    expect(typePtBrNumber(typed)).toEqual({ text, value });
  });

  it('reformats on blur', () => {
    expect(shownPtBrNumber(1234.5)).toBe('1.234,50');
    expect(shownPtBrNumber(1234.5, 0)).toBe('1.234,5');
    expect(shownPtBrNumber(null)).toBe('');
  });

  it.each([
    ['1', '1'],
    ['12', '12'],
    ['123', '12/3'],
    ['12/20267', '12/2026'],
    ['ab0x5-2026', '05/2026'],
  ])('month %j → %j', (typed, shown) => {
    expect(typeMonth(typed)).toBe(shown);
  });
});
