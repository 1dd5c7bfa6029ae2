// The ranking list as the Internal environment shows it. The rows and their figures are the
// engine's `ranking` answer; here only the texts, tones, the search and which row is selected.
import { formatArea } from '../../common/format';
import type { RankingRow } from '../../theses/engine/types';

const pt1 = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

/** TIR in percent: "18,4%", ">200%" above 200, "—" when missing. */
export function tirText(tir: number | null): string {
  if (tir === null || !Number.isFinite(tir)) return '—';
  if (tir > 200) return '>200%';
  return `${pt1.format(tir)}%`;
}

export type TirTone = 'positive' | 'accent' | 'amber' | 'negative' | 'dim';

export function tirTone(tir: number | null): TirTone {
  if (tir === null || !Number.isFinite(tir)) return 'dim';
  if (tir >= 30) return 'positive';
  if (tir >= 20) return 'accent';
  if (tir >= 12) return 'amber';
  return 'negative';
}

export const placeText = (row: Pick<RankingRow, 'mun' | 'uf'>): string =>
  row.mun || row.uf ? [row.mun, row.uf].filter(Boolean).join(' / ') : '—';

export const landText = (m2: number | null): string => formatArea(m2);

/** Rows whose "<nome> <mun> <uf> <tipologia>" holds the lower-cased text. */
export function filterRows(rows: readonly RankingRow[], query: string): RankingRow[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...rows];
  return rows.filter((r) => `${r.nome} ${r.mun} ${r.uf} ${r.tipologia}`.toLowerCase().includes(q));
}

/** The one clicked when still listed, else the first of the filtered list, else the first of all. */
export function selectedRow(filtered: readonly RankingRow[], all: readonly RankingRow[], clicked: string | null): RankingRow | null {
  return filtered.find((r) => r.id === clicked) ?? filtered[0] ?? all[0] ?? null;
}
