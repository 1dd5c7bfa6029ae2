import { useEffect, useMemo, useState } from 'react';
import type { SavedProperty } from '../platform/platformApi';
import { engineCall } from '../theses/engine/engineClient';
import type { MacroSnapshot, PortfolioRequest, PortfolioResult } from '../theses/engine/types';
import { portfolioRequestProperties } from './model/candidates';
import type { Portfolio } from './record/shape';

export type PortfolioRun = { status: 'idle' | 'running' } | { status: 'done'; result: PortfolioResult } | { status: 'failed'; message: string };

/** The engine's answer for a portfolio; every figure of the mode comes from here. */
export function usePortfolioRun(p: Portfolio | undefined, properties: readonly SavedProperty[], macro: MacroSnapshot | null): PortfolioRun {
  const request = useMemo<PortfolioRequest | null>(() => {
    if (!p || p.itens.length === 0) return null;
    const { itens, criModo, criUnico, exitModo, exitMes } = p;
    return {
      portfolio: { itens, criModo, criUnico: criUnico ?? null, exitModo: exitModo ?? null, exitMes: exitMes ?? null },
      properties: portfolioRequestProperties(p, properties),
      macro,
    };
  }, [p, properties, macro]);
  const [run, setRun] = useState<{ request: PortfolioRequest | null; state: PortfolioRun }>({ request: null, state: { status: 'idle' } });

  useEffect(() => {
    if (!request) return;
    let live = true;
    engineCall('portfolio', request).then(
      (result) => live && setRun({ request, state: { status: 'done', result } }),
      (error: unknown) => live && setRun({ request, state: { status: 'failed', message: error instanceof Error ? error.message : String(error) } }),
    );
    return () => {
      live = false;
    };
  }, [request]);

  if (!request) return { status: 'idle' };
  // The last answer stays up while the next one runs, so editing does not flicker.
  return run.state.status === 'idle' ? { status: 'running' } : run.state;
}
