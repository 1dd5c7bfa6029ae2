import { describe, expect, it } from 'vitest';
import {
  NUMBER_LIMITS,
  NUMBER_TEXTS,
  readMonth,
  readMonthCount,
  readPastedNumber,
  readTypedNumber,
  shownPtBrNumber,
  typeMonth,
  typePtBrNumber,
} from './numericTyping';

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

describe('number entry: sign, limits and pasted formats', () => {
  const area = NUMBER_LIMITS.areaM2;
  it.each([
    // typed text, shown text, stored value (undefined: not stored), message
    ['1234,5', '1.234,5', 1234.5, null],
    ['1234,567', '1.234,56', 1234.56, NUMBER_TEXTS.decimalsCut],
    ['-500', '-500', undefined, NUMBER_TEXTS.negative],
    ['R$ -5', 'R$ -5', undefined, NUMBER_TEXTS.negative],
    ['100000000', '100.000.000', 100_000_000, null],
    ['100000001', '100.000.001', undefined, NUMBER_TEXTS.aboveLimit('100.000.000')],
    ['1'.repeat(30), '1'.repeat(30).replace(/\B(?=(\d{3})+(?!\d))/g, '.'), undefined, NUMBER_TEXTS.aboveLimit('100.000.000')],
    ['', '', null, null],
  ])('typed %j shows %j, stores %j', (typed, text, value, message) => {
    const entry = readTypedNumber(typed, area);
    expect(entry.text).toBe(text);
    expect(entry.error ? undefined : entry.value).toBe(value);
    expect(entry.error ?? entry.note).toBe(message);
  });

  it.each([
    ['1,234,567.89', '1234567,89', true],
    ['1.234.567,89', '1234567,89', false],
    ['R$ 1.234.567,89', '1234567,89', false],
    ['1234.5', '1234,5', true],
    ['0.25', '0,25', true],
    ['1.234', '1234', false],
    ['1.234.567', '1234567', false],
    ['1,234,567', '1234567', true],
    ['12,5', '12,5', false],
    ['150 000 m²', '150000', false],
  ])('pasted %j reads as %j (converted: %s)', (pasted, text, converted) => {
    expect(readPastedNumber(pasted)).toEqual({ text, converted });
  });

  it.each([
    ['-500', NUMBER_TEXTS.negative],
    ['(1.200)', NUMBER_TEXTS.negative],
    ['abc', NUMBER_TEXTS.unreadable],
    ['1.2.3', NUMBER_TEXTS.unreadable],
    ['1,2,3', NUMBER_TEXTS.unreadable],
  ])('pasted %j is refused', (pasted, error) => {
    expect(readPastedNumber(pasted)).toEqual({ error });
  });

  it.each([
    ['', null, true, null],
    ['05/2026', '05/2026', true, null],
    ['052026', '05/2026', true, null],
    ['13/2024', null, false, NUMBER_TEXTS.monthInvalid],
    ['00', null, false, NUMBER_TEXTS.monthInvalid],
    ['05/20', null, false, NUMBER_TEXTS.monthIncomplete],
    ['05/1890', null, false, NUMBER_TEXTS.yearOutOfRange(1950, 2100)],
  ])('month %j stores %j (valid: %s)', (typed, value, valid, error) => {
    expect(readMonth(typed)).toMatchObject({ value, valid, error });
  });
});

describe('four-decimal percentages and month counts', () => {
  it.each([
    // typed, decimals, shown, stored, message
    ['3,5', 4, '3,5', 3.5, null],
    ['12,345678', 4, '12,3456', 12.3456, NUMBER_TEXTS.decimalsCutFour],
    ['12,345', 2, '12,34', 12.34, NUMBER_TEXTS.decimalsCut],
    ['100,0001', 4, '100,0001', undefined, NUMBER_TEXTS.aboveLimit('100')],
  ] as const)('%j with %i decimals shows %j', (typed, decimals, text, value, message) => {
    const entry = readTypedNumber(typed, 100, decimals);
    expect(entry.text).toBe(text);
    expect(entry.error ? undefined : entry.value).toBe(value);
    expect(entry.error ?? entry.note).toBe(message);
    expect(shownPtBrNumber(12.3456, 2, 4)).toBe('12,3456');
  });

  it.each([
    ['', undefined, '', null, null],
    ['12', undefined, '12', 12, null],
    ['1,5', undefined, '15', 15, null],
    ['-3', undefined, '3', 3, null],
    ['007', undefined, '7', 7, null],
    ['0', 120, '0', 0, null],
    ['121', 120, '121', undefined, NUMBER_TEXTS.monthsAbove(120)],
  ] as const)('month count %j (max %s) shows %j', (typed, max, text, value, error) => {
    const entry = readMonthCount(typed, max);
    expect(entry.text).toBe(text);
    expect(entry.error ? undefined : entry.value).toBe(value);
    expect(entry.error).toBe(error);
  });
});
