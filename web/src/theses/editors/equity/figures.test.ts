import { describe, expect, it } from 'vitest';
import type { ScenarioResult } from '../../engine/types';
import { cotasNoTakeOut, noiSaida, noiYoc } from './figures';

const result = (noiValuationMensal: number | null, noiAnual: number | null, ablGalpao: number) =>
  ({ flux: { noiValuationMensal }, eqc: { noiAnual }, loc: { ablGalpao } }) as unknown as ScenarioResult;

describe('Equity tab NOI lines', () => {
  it.each([
    // forward NOI a month, regime NOI a year, warehouse ABL → saída, YoC
    [100_000.4, 1_200_000, 20_000, { anual: 1_200_005, m2Mes: 5.00002 }, { anual: 1_200_000, m2Mes: 5 }],
    [100_000, 1_200_000, 0, { anual: 1_200_000, m2Mes: null }, { anual: 1_200_000, m2Mes: null }], // yards only
    [null, null, 20_000, null, null],
  ])('%s/mês, %s/ano over %s m²', (mensal, anual, abl, saida, yoc) => {
    expect(noiSaida(result(mensal, anual, abl))).toEqual(saida);
    expect(noiYoc(result(mensal, anual, abl))).toEqual(yoc);
  });

  it('grows a partner’s quotas by its index over the hold, in years', () => {
    expect(cotasNoTakeOut(1_000_000, 10, 24)).toBeCloseTo(1_210_000, 6);
    expect(cotasNoTakeOut(1_000_000, 10, 6)).toBeCloseTo(1_048_808.85, 2);
    expect(cotasNoTakeOut(1_000_000, null, 36)).toBe(1_000_000);
    expect(cotasNoTakeOut(1_000_000, 10, null)).toBe(1_000_000);
  });
});
