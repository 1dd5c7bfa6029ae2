import { describe, expect, it } from 'vitest';
import { heatTint, sensitivityNumber, tintBackground, tornadoLayout, tornadoOrder } from './sensitivityView';

describe('heat-map cells', () => {
  it.each([
    // value, base, tint, cell text
    [12.5, 12.5, { tone: 'positive', pct: 0 }, '12,50'],
    [13, 12.5, { tone: 'positive', pct: 3 }, '13,00'],
    [11.25, 12.5, { tone: 'negative', pct: 7.5 }, '11,25'],
    [30, 12.5, { tone: 'positive', pct: 45 }, '30,00'],
    [-4.5, 12.5, { tone: 'negative', pct: 45 }, '-4,50'],
    [1234.567, 1234.567, { tone: 'positive', pct: 0 }, '1.234,57'],
    [null, 12.5, null, '—'],
    [12.5, null, null, '12,50'],
    [Number.NaN, 12.5, null, '—'],
  ] as const)('%s against base %s', (value, base, tint, text) => {
    expect(heatTint(value, base)).toEqual(tint);
    expect(sensitivityNumber(value)).toBe(text);
  });

  it('mixes the tone colour at the intensity, and nothing at zero or without a tint', () => {
    expect(tintBackground({ tone: 'negative', pct: 7.5 })).toBe('color-mix(in srgb, var(--negative) 7.5%, transparent)');
    expect(tintBackground({ tone: 'positive', pct: 0.12000000000000001 })).toBe('color-mix(in srgb, var(--positive) 0.12%, transparent)');
    expect(tintBackground({ tone: 'positive', pct: 0 })).toBeUndefined();
    expect(tintBackground(null)).toBeUndefined();
  });
});

describe('tornado', () => {
  it.each([
    ['widest first', [['a', 0, 1], ['b', 0, 3], ['c', 1, 3]], ['b', 'c', 'a']],
    ['equal spans keep their order', [['obra', 10, 12], ['aluguel', 9, 11], ['cap', 11, 14]], ['cap', 'obra', 'aluguel']],
    ['already ordered stays', [['x', 0, 5], ['y', 1, 2]], ['x', 'y']],
  ] as const)('ordering: %s', (_name, bars, expected) => {
    const input = bars.map(([label, low, high]) => ({ label, low, high }));
    expect(tornadoOrder(input).map((b) => b.label)).toEqual(expected);
  });

  it('draws every bar on one scale over the bars and the base, split at the base', () => {
    const layout = tornadoLayout(
      [
        { label: 'Aluguel ±10%', low: 16, high: 24 },
        { label: 'Custo de obra ±10%', low: 10, high: 30 },
      ],
      20,
      '%',
    );
    expect(layout?.basePos).toBe(50);
    expect(layout?.caption).toBe('Linha = base (20,00%). Vermelho = piora · verde = melhora.');
    expect(layout?.bars).toEqual([
      { label: 'Custo de obra ±10%', range: '10,00–30,00%', negFrom: 0, negTo: 50, posFrom: 50, posTo: 100 },
      { label: 'Aluguel ±10%', range: '16,00–24,00%', negFrom: 30, negTo: 50, posFrom: 50, posTo: 70 },
    ]);
  });

  it('clamps the split into a bar that lies wholly on one side of the base', () => {
    // A stress that can only help (both ends above the base) is all green, one that can only hurt all red.
    const layout = tornadoLayout(
      [
        { label: 'above', low: 1.5, high: 2 },
        { label: 'below', low: 0.5, high: 0.75 },
      ],
      1,
      'x',
    );
    const [above, below] = layout?.bars ?? [];
    expect(above).toMatchObject({ negFrom: 66.66666666666666, negTo: 66.66666666666666, posTo: 100, range: '1,50–2,00x' });
    expect(below).toMatchObject({ negFrom: 0, negTo: 16.666666666666664, posFrom: 16.666666666666664, posTo: 16.666666666666664 });
  });

  it('keeps a flat tornado drawable and draws nothing without a base or bars', () => {
    const flat = tornadoLayout([{ label: 'DSCR', low: 1.2, high: 1.2 }], 1.2, 'x');
    expect(flat?.bars[0]).toMatchObject({ negFrom: 0, negTo: 0, posTo: 0 });
    expect(flat?.basePos).toBe(0);
    expect(tornadoLayout([{ label: 'a', low: 1, high: 2 }], null, '%')).toBeNull();
    expect(tornadoLayout([], 12, '%')).toBeNull();
  });
});
