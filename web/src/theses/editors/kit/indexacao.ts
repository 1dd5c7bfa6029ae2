// Editing an `Indexacao`: the picker's indexers and the rules for locking a rate. The rates
// themselves always come from the engine (`index-rate`).
import type { Indexacao } from '../../engine/types';

/** The picker's order. */
export const INDEXERS = [
  { key: 'ipca', label: 'IPCA' },
  { key: 'igpm', label: 'IGP-M' },
  { key: 'igpdi', label: 'IGP-DI' },
  { key: 'incc', label: 'INCC' },
  { key: 'inpc', label: 'INPC' },
  { key: 'cdi', label: 'CDI' },
  { key: 'selic', label: 'SELIC' },
  { key: 'tr', label: 'TR' },
] as const;

export const INDEX_MODES = [
  { key: 'atualizando', button: 'Atual.', title: 'Atualizando (valor atual do sistema)', word: 'atual.' },
  { key: 'travado', button: 'Trav.', title: 'Travado (congela o atual)', word: 'travado' },
  { key: 'manual', button: 'Man.', title: 'Manual', word: 'manual' },
] as const;

export type IndexMode = Indexacao['mode'];

/** What a switch stores when an index is turned on. */
export const NEW_INDEXACAO: Indexacao = { indexer: 'ipca', mode: 'atualizando', spread: null, manual_rate: null, locked_rate: null };

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** A stored spec (possibly partial or from an older version) with every field present. */
export function completeIndexacao(stored: unknown): Indexacao {
  const s = (stored && typeof stored === 'object' ? stored : {}) as Partial<Record<keyof Indexacao, unknown>>;
  const mode = s.mode === 'travado' || s.mode === 'manual' ? s.mode : 'atualizando';
  return {
    ...(s as object),
    indexer: typeof s.indexer === 'string' && s.indexer ? s.indexer : 'ipca',
    mode,
    spread: num(s.spread),
    manual_rate: num(s.manual_rate),
    locked_rate: num(s.locked_rate),
  };
}

export function indexerLabel(key: string): string {
  return INDEXERS.find((row) => row.key === key)?.label ?? key.toUpperCase();
}

/** The request for an indexer's current rate: the same spec, running with the system's value. */
export function currentRateSpec(indexer: string): Indexacao {
  return { indexer, mode: 'atualizando', spread: null, manual_rate: null, locked_rate: null };
}

/** Switching mode: locking captures the current value (null when unknown). */
export function withMode(spec: Indexacao, mode: IndexMode, current: number | null): Indexacao {
  return mode === 'travado' ? { ...spec, mode, locked_rate: current } : { ...spec, mode };
}

/** Changing the indexer while locked re-captures the new indexer's current value. */
export function withIndexer(spec: Indexacao, indexer: string, current: number | null): Indexacao {
  return spec.mode === 'travado' ? { ...spec, indexer, locked_rate: current } : { ...spec, indexer };
}

const two = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export function ratePct(rate: number | null | undefined): string {
  return typeof rate === 'number' && Number.isFinite(rate) ? `${two.format(rate)}%` : '—';
}

/** "Efetiva: 10,50% a.a. · IPCA atual. + 6,00%" from the rate the engine resolved. */
export function effectiveLine(spec: Indexacao, effective: number | null): string {
  const rate = effective === null ? '—' : `${two.format(effective)}% a.a.`;
  const word = INDEX_MODES.find((m) => m.key === spec.mode)?.word ?? 'atual.';
  const spread = spec.spread ? ` + ${two.format(spec.spread)}%` : '';
  return `Efetiva: ${rate} · ${indexerLabel(spec.indexer)} ${word}${spread}`;
}
