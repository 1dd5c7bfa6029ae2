import { useEffect, useState } from 'react';
import { engineCall } from '../../engine/engineClient';
import { EngineError, type EngineCallName, type EngineRequests, type EngineResults } from '../../engine/types';

export interface EngineAnswer<T> {
  value: T | null;
  error: string | null;
  pending: boolean;
}

/** The engine's answer to `request` (memoised by the client on its text); null asks nothing.
 *  Callers keep `request` the same object while its inputs are unchanged. The previous answer
 *  stays on screen while a new one is computed. */
export function useEngineAnswer<N extends EngineCallName>(name: N, request: EngineRequests[N] | null): EngineAnswer<EngineResults[N]> {
  const [state, setState] = useState<{ for: EngineRequests[N] | null; value: EngineResults[N] | null; error: string | null }>({
    for: null,
    value: null,
    error: null,
  });
  useEffect(() => {
    if (!request) return;
    let live = true;
    engineCall(name, request).then(
      (value) => live && setState({ for: request, value, error: null }),
      (e: unknown) =>
        live && setState({ for: request, value: null, error: e instanceof EngineError ? e.message : 'O motor de cálculo não respondeu.' }),
    );
    return () => {
      live = false;
    };
  }, [name, request]);
  return { value: request ? state.value : null, error: request ? state.error : null, pending: request !== null && state.for !== request };
}
