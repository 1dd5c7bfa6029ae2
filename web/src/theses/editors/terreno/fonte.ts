// Who pays a cost: "Híbrido" (a CRI share, or the proportional split when no share is typed),
// "CRI" or "Equity". The stored "proporcional" shows as "Híbrido" with an empty share.
import type { FundingSource } from '../../engine/types';

export type FonteChoice = 'hibrido' | 'cri' | 'equity';

export const FONTE_LABELS: Record<FonteChoice, string> = { hibrido: 'Híbrido', cri: 'CRI', equity: 'Equity' };

/** A CRI share when "Híbrido" is picked with none typed. */
export const HIBRIDO_PCT_PADRAO = 50;

export interface FonteValue {
  fonte: FundingSource;
  pct: number | null;
}

export function fonteChoice(fonte: FundingSource | string | null | undefined): FonteChoice {
  return fonte === 'cri' || fonte === 'equity' ? fonte : 'hibrido';
}

/** A click on one of the three buttons. */
export function pickFonte(current: FonteValue, choice: FonteChoice): FonteValue {
  if (choice !== 'hibrido') return { fonte: choice, pct: current.pct };
  if (fonteChoice(current.fonte) === 'hibrido') return current;
  return { fonte: 'hibrido', pct: current.pct ?? HIBRIDO_PCT_PADRAO };
}

/** Typing the "% CRI" of a hybrid: a typed share makes it "hibrido"; emptying it keeps the kind. */
export function typeFontePct(current: FonteValue, pct: number | null): FonteValue {
  if (pct === null) return { fonte: current.fonte, pct: null };
  return { fonte: 'hibrido', pct: Math.min(100, pct) };
}

/** The "zerar Δ" offer of a hybrid or proportional source, from the engine's `…PctZerar`. */
export type Zerar = { kind: 'aplicar'; pct: number } | { kind: 'fora'; pct: number };

export function zerarOffer(fonte: FundingSource | string, pctZerar: number | null | undefined): Zerar | null {
  if (fonteChoice(fonte) !== 'hibrido' || typeof pctZerar !== 'number' || !Number.isFinite(pctZerar)) return null;
  if (pctZerar < 0 || pctZerar > 100) return { kind: 'fora', pct: Math.round(pctZerar) };
  return { kind: 'aplicar', pct: Math.round(pctZerar * 10_000) / 10_000 };
}
