// The stored portfolio: one list of these records is the whole shared value "multiteses".
import type { JsonObject } from '../../theses/engine/types';

export type CriModo = 'portfolio' | 'unico';
export type ExitModo = 'alinhado' | 'guarda_chuva';

export const CB_ID = '__cb__';

export interface PortfolioItem {
  savedId: string;
  teseId: string;
  /** "__cb__" or a scenario id. */
  cenarioId: string;
  /** Start month of the thesis in the portfolio, whole and ≥ 0. */
  offset: number;
}

export interface Portfolio {
  id: string;
  nome: string;
  itens: PortfolioItem[];
  criModo: CriModo;
  /** The single CRI's fields under their stored names (volume_bruto, carencia_meses, …). */
  criUnico?: JsonObject;
  /** Absent means "alinhado". */
  exitModo?: ExitModo;
  /** Aligned take-out month; absent means the suggested one. */
  exitMes?: number;
  createdAt: string;
  updatedAt: string;
}

export const NEW_PORTFOLIO_NAME = 'Novo portfólio';

/** Base-36 milliseconds, "-", six random base-36 characters. */
export function newPortfolioId(now: number = Date.now(), random: () => number = Math.random): string {
  let tail = '';
  for (let i = 0; i < 6; i++) tail += Math.floor(random() * 36).toString(36);
  return `${now.toString(36)}-${tail}`;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const text = (v: unknown, fallback: string): string => (typeof v === 'string' ? v : fallback);

function readItem(v: unknown): PortfolioItem | null {
  if (!isObject(v) || typeof v.savedId !== 'string' || typeof v.teseId !== 'string') return null;
  return {
    savedId: v.savedId,
    teseId: v.teseId,
    cenarioId: text(v.cenarioId, CB_ID),
    offset: offsetOf(v.offset),
  };
}

/** "início mês": max(0, round(value)), 0 for anything not numeric. */
export function offsetOf(value: unknown): number {
  const n = typeof value === 'string' ? Number(value.replace(',', '.')) : value;
  if (typeof n !== 'number' || !Number.isFinite(n) || (typeof value === 'string' && value.trim() === '')) return 0;
  return Math.max(0, Math.round(n));
}

/**
 * A list as read from local storage or the platform: anything that is not a portfolio is
 * dropped, missing fields take their defaults; unknown fields are kept for newer clients.
 */
export function readPortfolios(value: unknown): Portfolio[] {
  if (!Array.isArray(value)) return [];
  const out: Portfolio[] = [];
  for (const raw of value) {
    if (!isObject(raw) || typeof raw.id !== 'string' || raw.id === '') continue;
    const itens = Array.isArray(raw.itens) ? raw.itens.map(readItem).filter((i): i is PortfolioItem => i !== null) : [];
    const created = text(raw.createdAt, '');
    out.push({
      ...(raw as Partial<Portfolio>),
      id: raw.id,
      nome: text(raw.nome, NEW_PORTFOLIO_NAME),
      itens,
      criModo: raw.criModo === 'unico' ? 'unico' : 'portfolio',
      createdAt: created,
      updatedAt: text(raw.updatedAt, created),
    });
  }
  return out;
}
