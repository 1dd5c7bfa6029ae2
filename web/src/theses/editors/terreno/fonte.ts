// "zerar Δ": the CRI share of the land (or construction) source that closes the capital
// structure's difference, offered while that source is hybrid or proportional.
import type { FundingSource } from '../../engine/types';

export type Zerar = { kind: 'aplicar'; pct: number } | { kind: 'fora'; pct: number };

/** `pctZerar` is the engine's `criUso.terrenoPctZerar` (or `obraPctZerar`). */
export function zerarOffer(fonte: FundingSource | string, pctZerar: number | null | undefined): Zerar | null {
  const hybrid = fonte !== 'cri' && fonte !== 'equity';
  if (!hybrid || typeof pctZerar !== 'number' || !Number.isFinite(pctZerar)) return null;
  if (pctZerar < 0 || pctZerar > 100) return { kind: 'fora', pct: Math.round(pctZerar) };
  // The share is stored with four decimals, like every CRI share.
  return { kind: 'aplicar', pct: Math.round(pctZerar * 10_000) / 10_000 };
}
