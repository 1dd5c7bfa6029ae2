// Lease edits of one warehouse or yard: the fixed-rent steps and the shown monthly rent.
import { round2 } from '../../../common/round';
import type { JsonObject } from '../../engine/types';
import { withIds } from '../buildings';

export type Degrau = JsonObject & { id: string; de: number | null; ate: number | null; valor_m2: number | null };

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function stepsOf(building: JsonObject | undefined): Degrau[] {
  return withIds<Degrau>(building?.aluguel_degraus, 'faixa');
}

/** A new step starts after the last one, lasts 12 months and keeps its rent (0 for the first). */
export function newStep(steps: Degrau[], id: string): Degrau {
  const last = steps[steps.length - 1];
  const de = last ? (num(last.ate) ?? -1) + 1 : 0;
  return { id, de, ate: de + 11, valor_m2: last ? (num(last.valor_m2) ?? 0) : 0 };
}

/** "Aluguel / mês": round2(rent per m² × ABL); null without either. */
export function rentPerMonth(rentM2: number | null | undefined, abl: number | null | undefined): number | null {
  if (typeof rentM2 !== 'number' || typeof abl !== 'number') return null;
  return round2(rentM2 * abl);
}
