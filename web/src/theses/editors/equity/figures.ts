// The few display derivations of the Equity tab that the engine's answer does not carry as
// such: annual NOI lines with their R$/m²·mês, and a swap partner's quotas at the take-out.
import type { ScenarioResult } from '../../engine/types';

export interface NoiLine {
  /** R$ a year, whole reais. */
  anual: number;
  /** NOI ÷ warehouse ABL per month; null without warehouse ABL. */
  m2Mes: number | null;
}

function line(mensal: number | null | undefined, ablGalpao: number): NoiLine | null {
  if (typeof mensal !== 'number' || !Number.isFinite(mensal)) return null;
  return { anual: Math.round(mensal * 12), m2Mes: ablGalpao > 0 ? mensal / ablGalpao : null };
}

/** "NOI anual · saída" (forward NOI of the valuation month). */
export function noiSaida(result: ScenarioResult | null): NoiLine | null {
  return result ? line(result.flux.noiValuationMensal, result.loc.ablGalpao) : null;
}

/** "NOI anual · YoC" (regime NOI). */
export function noiYoc(result: ScenarioResult | null): NoiLine | null {
  const anual = result?.eqc.noiAnual;
  return result && typeof anual === 'number' ? line(anual / 12, result.loc.ablGalpao) : null;
}

/** "≈ R$ … em cotas no take-out": the partner's capital grown by its locked index over T months. */
export function cotasNoTakeOut(capital: number, indexPct: number | null, takeOut: number | null): number {
  return capital * Math.pow(1 + (indexPct ?? 0) / 100, (takeOut ?? 0) / 12);
}
