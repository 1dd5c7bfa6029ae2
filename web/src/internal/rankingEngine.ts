// The ranking runs every scenario of every saved property: the list is split in two and run on
// the shared engine worker and a second one, so both cores work on it.
import { createEngineClient, engineCall, workerTransport } from '../theses/engine/engineClient';
import type { EngineRequests, RankingRow, SavedPropertyEntry } from '../theses/engine/types';
import { thesesOf } from '../theses/model/theses';

let second: ReturnType<typeof createEngineClient> | null = null;
// Below this many scenarios a second worker's start costs more than it saves.
const SPLIT_FROM = 40;

const weight = (entry: SavedPropertyEntry): number =>
  thesesOf(entry.scenario).reduce((sum, t) => sum + 1 + (Array.isArray(t.cenarios) ? t.cenarios.length : 0), 0);

/** Two contiguous parts of about the same number of scenarios. */
export function splitByWork(entries: readonly SavedPropertyEntry[]): [SavedPropertyEntry[], SavedPropertyEntry[]] {
  const weights = entries.map(weight);
  const total = weights.reduce((a, b) => a + b, 0);
  let best = 0;
  let bestGap = Infinity;
  let prefix = 0;
  for (let cut = 1; cut < entries.length; cut += 1) {
    prefix += weights[cut - 1] ?? 0;
    const gap = Math.abs(total - 2 * prefix);
    if (gap < bestGap) [best, bestGap] = [cut, gap];
  }
  return [entries.slice(0, best), entries.slice(best)];
}

const rank = (tir: number | null): number => tir ?? -1;

/** The rows of contiguous parts in one list, best TIR first; ties keep the saved order. */
export function mergeRankings(parts: readonly RankingRow[][]): RankingRow[] {
  return parts.flat().sort((a, b) => rank(b.bestTir) - rank(a.bestTir));
}

export async function rankProperties(request: EngineRequests['ranking']): Promise<RankingRow[]> {
  const [a, b] = splitByWork(request.properties);
  const total = request.properties.reduce((sum, e) => sum + weight(e), 0);
  if (total < SPLIT_FROM || a.length === 0 || b.length === 0) return (await engineCall('ranking', request)).rows;
  second ??= createEngineClient(workerTransport());
  const [ra, rb] = await Promise.all([engineCall('ranking', { ...request, properties: a }), second('ranking', { ...request, properties: b })]);
  return mergeRankings([ra.rows, rb.rows]);
}
