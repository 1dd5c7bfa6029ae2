import { useEffect, useMemo, useState } from 'react';
import { engineCall } from '../../theses/engine/engineClient';
import { EngineError, type EngineRequests, type Feasibility } from '../../theses/engine/types';
import type { Json } from '../record/shape';

export type FeasibilityRequest = EngineRequests['feasibility'];
export type FeasibilityEngine = (request: FeasibilityRequest) => Promise<Feasibility>;

export const workerFeasibility: FeasibilityEngine = (request) => engineCall('feasibility', request);

export interface FeasibilityOptions {
  considerarPermuta: boolean;
  permutaNaVenda: boolean;
}

/**
 * The engine's answer for the inputs; the previous answer stays on screen while the next one
 * is computed. Only the land area and asking price of the property matter to the engine, so
 * the request carries those instead of the whole record.
 */
export function useFeasibility(
  engine: FeasibilityEngine,
  viab: Json,
  landArea: number | null,
  askingPrice: number | null,
  options: FeasibilityOptions,
): { answer: Feasibility | null; error: string | null } {
  const key = JSON.stringify([viab, landArea, askingPrice, options.considerarPermuta, options.permutaNaVenda]);
  const request = useMemo<FeasibilityRequest>(() => {
    const [v, area, price, considerar, naVenda] = JSON.parse(key) as [Json, number | null, number | null, boolean, boolean];
    return {
      viabilidade: v,
      property: { landArea: area, askingSalePrice: price },
      options: { considerarPermuta: considerar, permutaNaVenda: considerar && naVenda },
    };
  }, [key]);
  const [state, setState] = useState<{ answer: Feasibility | null; error: string | null }>({ answer: null, error: null });
  useEffect(() => {
    let live = true;
    engine(request).then(
      (answer) => live && setState({ answer, error: null }),
      (e: unknown) =>
        live && setState((s) => ({ answer: s.answer, error: e instanceof EngineError ? e.message : 'O motor de cálculo não respondeu.' })),
    );
    return () => {
      live = false;
    };
  }, [engine, request]);
  return state;
}
