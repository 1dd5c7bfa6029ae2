import { describe, expect, it } from 'vitest';
import { DEFAULT_SOFT_COSTS, addSoftCost, constructionShares, outrosRemainder, patchSoftCost, removeSoftCost, softPctFromValue } from './obrasOps';

describe('soft costs', () => {
  it('copies the defaults into the scenario on its first edit, with the edit applied', () => {
    const edited = patchSoftCost({ prazo_meses: 12 }, 'sc-ger', { pct: 6 });
    expect(edited.prazo_meses).toBe(12);
    expect(edited.soft_costs).toEqual([
      { id: 'sc-arq', nome: 'Projeto / Arquitetura', pct: 1, base: 'obra' },
      { id: 'sc-ger', nome: 'Gerenciamento', pct: 6, base: 'obra' },
      { id: 'sc-tax', nome: 'Taxas e Emolumentos', pct: 1, base: 'obra' },
      { id: 'sc-dev', nome: 'Custo de Desenvolvimento', pct: 3.5, base: 'terreno_obra' },
    ]);
    // The shared defaults are never changed by an edit.
    expect(DEFAULT_SOFT_COSTS[1]!.pct).toBe(8);
    expect(removeSoftCost({}, 'sc-dev').soft_costs).toHaveLength(3);
    expect(addSoftCost({ soft_costs: [] }, 'n1').soft_costs).toEqual([{ id: 'n1', nome: 'Novo custo', pct: null }]);
    // An emptied list stays empty (it does not fall back to the defaults).
    expect(removeSoftCost({ soft_costs: [{ id: 'x' }] }, 'x').soft_costs).toEqual([]);
  });

  it.each([
    // R$ typed, base → stored
    [150_000, 10_000_000, { pct: 1.5, valor: null }],
    [123_456.78, 9_876_543.21, { pct: 1.25, valor: null }],
    [1, 3, { pct: 33.3333, valor: null }],
    [null, 1000, { pct: null, valor: null }],
    [500, 0, null],
  ])('R$ %s over a base of %s stores %j', (valor, base, stored) => {
    expect(softPctFromValue(valor, base)).toEqual(stored);
  });
});

describe('cost items and the construction shares', () => {
  it.each([
    [1000, [{ id: 'a', valor: 300 }, { id: 'b', valor: 200 }], 500],
    [1000, [{ id: 'a', valor: 800 }, { id: 'b', valor: 300 }], -100],
    [null, [{ id: 'a', valor: 10 }], -10],
    [1000, [{ id: 'a', valor: null }], 1000],
  ])('Outros of %s with %j is %s', (custo, items, outros) => {
    expect(outrosRemainder(custo, items)).toBe(outros);
  });

  it('lists the months that build, in % of the construction total', () => {
    expect(constructionShares([{ mes: 0, obra: 0 }, { mes: 1, obra: 250 }, { mes: 2, obra: 750 }], 1000)).toEqual([
      { mes: 1, pct: 25 },
      { mes: 2, pct: 75 },
    ]);
    expect(constructionShares([{ mes: 1, obra: 0 }], 0)).toEqual([]);
  });
});
