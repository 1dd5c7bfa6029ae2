import { describe, expect, it } from 'vitest';
import {
  cashPart,
  editParcelaPct,
  editParcelaValor,
  m2FromValor,
  parcelasTotal,
  readParcelas,
  setParcelaCount,
  valorFromM2,
  type Parcela,
} from './landPayment';
import { zerarOffer } from './fonte';

describe('price ↔ price per m²', () => {
  it.each([
    // per m², area, price written
    [150, 10_000, 1_500_000],
    [123.456, 1_000, 123_456],
    [0.333, 3, 1], // 0.999 to the cent
    [150, null, null], // no area: nothing to write
    [150, 0, null],
    [null, 10_000, null], // emptied field empties the price
  ])('R$/m² %s × %s m² → %s', (perM2, area, valor) => {
    expect(valorFromM2(perM2, area)).toBe(valor);
  });

  it.each([
    [1_000_000, 3_000, 333.33],
    [1_000_000, null, null],
    [null, 3_000, null],
  ])('R$ %s over %s m² shows %s', (valor, area, perM2) => {
    expect(m2FromValor(valor, area)).toBe(perM2);
  });
});

describe('instalments of the land cash part', () => {
  const cash = cashPart(1_000_000, 30); // 700.000

  it('has a cash part of price × (1 − swap), to the cent, and none under a full swap', () => {
    expect(cash).toBe(700_000);
    expect(cashPart(100.01, 33.3)).toBe(66.71);
    expect(cashPart(1_000_000, 100)).toBe(0);
    expect(cashPart(null, null)).toBe(0);
  });

  it('keeps positions when the count changes and appends empty ones', () => {
    let list: Parcela[] = setParcelaCount([], 3);
    expect(list).toEqual([
      { id: 'pc-0', mes: 0, valor: null, pct: null },
      { id: 'pc-1', mes: 1, valor: null, pct: null },
      { id: 'pc-2', mes: 2, valor: null, pct: null },
    ]);
    list = editParcelaValor(list, 1, 70_000, cash);
    list = [...list.slice(0, 2), { ...list[2]!, mes: 12 }];
    const shorter = setParcelaCount(list, 2);
    expect(shorter).toEqual(list.slice(0, 2));
    const longer = setParcelaCount(shorter, 4);
    expect(longer.slice(0, 2)).toEqual(list.slice(0, 2)); // the edited one is where it was
    expect(longer[2]).toEqual({ id: 'pc-2', mes: 2, valor: null, pct: null }); // not the old month 12
    expect(longer[3]!.id).toBe('pc-3');
  });

  it.each([
    [-1, 0],
    [0, 0],
    [2.7, 2],
    [120, 120],
    [500, 120], // "Nº de parcelas" stops at 120
    [null, 0],
  ])('count %s gives %s instalments', (count, n) => {
    expect(setParcelaCount([], count)).toHaveLength(n);
  });

  it.each([
    // field, typed, cash part, valor, pct
    ['valor', 140_000, 700_000, 140_000, 20],
    ['valor', 100_000, 700_000, 100_000, 14.29],
    ['pct', 33.33, 700_000, 233_310, 33.33],
    ['pct', 12.5, 99.99, 12.5, 12.5], // 12.49875 to the cent
    ['valor', null, 700_000, null, null],
    ['pct', null, 700_000, null, null],
    ['valor', 5_000, 0, 5_000, null], // no cash part: no share to compute
    ['pct', 50, 0, 0, 50],
  ] as const)('typing %s %s over a cash part of %s', (field, typed, c, valor, pct) => {
    const list = setParcelaCount([], 2);
    const edited = field === 'valor' ? editParcelaValor(list, 0, typed, c) : editParcelaPct(list, 0, typed, c);
    expect(edited[0]).toMatchObject({ valor, pct });
    expect(edited[1]).toEqual(list[1]); // the other row is untouched
  });

  it.each([
    // rows (valor, pct), cash part, total pct, flagged
    [[[350_000, 50], [350_000, 50]], 700_000, 100, false],
    [[[350_000, 50], [350_070, 50.01]], 700_000, 100.01, false], // rounding noise is accepted
    [[[350_000, 50], [350_100, 50.01]], 700_000, 100.0143, true],
    [[[400_000, null], [400_000, null]], 700_000, 114.2857, true], // kept as typed, only flagged
    [[[null, 60], [null, 45]], 0, 105, true], // no cash part: Σ %
    [[], 700_000, 0, false],
  ] as const)('rows %j of %s add up to %s %%', (rows, c, pct, flagged) => {
    const list = rows.map(([valor, p], i) => ({ id: `pc-${i}`, mes: i, valor, pct: p }));
    const total = parcelasTotal(list, c);
    expect(total.pct).toBeCloseTo(pct, 4);
    expect(total.acima).toBe(flagged);
    expect(total.valor).toBe(list.reduce((s, p) => s + (p.valor ?? 0), 0));
  });

  it('reads stored instalments, giving an id to those without one', () => {
    expect(readParcelas([{ mes: 6, valor: 10 }, 'junk', { id: 'x', pct: 5 }])).toEqual([
      { id: 'pc-0', mes: 6, valor: 10, pct: null },
      { id: 'x', mes: null, valor: null, pct: 5 },
    ]);
    expect(readParcelas(undefined)).toEqual([]);
  });
});

describe('"zerar Δ" offer of a land source', () => {
  it.each([
    ['proporcional', 37.123456, { kind: 'aplicar', pct: 37.1235 }],
    ['hibrido', 0, { kind: 'aplicar', pct: 0 }],
    ['hibrido', 130.6, { kind: 'fora', pct: 131 }],
    ['hibrido', -4.2, { kind: 'fora', pct: -4 }],
    ['cri', 37, null],
    ['equity', 37, null],
    ['hibrido', null, null],
  ] as const)('%s at %s', (fonte, pct, offer) => {
    expect(zerarOffer(fonte, pct)).toEqual(offer);
  });
});
