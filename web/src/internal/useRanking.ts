import { useEffect, useMemo, useState } from 'react';
import type { SavedProperty } from '../platform/platformApi';
import { engineCall } from '../theses/engine/engineClient';
import type { EngineRequests, MacroSnapshot, RankingRow } from '../theses/engine/types';
import { rankingEntry } from './model/rankingEntry';

export type RankingRun = { status: 'running' } | { status: 'done'; rows: RankingRow[] } | { status: 'failed'; message: string };

/** The engine's ranking of the saved list: asked again only when the list or the macro changes. */
export function useRanking(saved: readonly SavedProperty[], macro: MacroSnapshot | null): RankingRun {
  const request = useMemo<EngineRequests['ranking']>(
    () => ({ properties: saved.map(rankingEntry), macro }),
    [saved, macro],
  );
  const [run, setRun] = useState<{ request: EngineRequests['ranking'] | null; state: RankingRun }>({ request: null, state: { status: 'running' } });
  useEffect(() => {
    let live = true;
    engineCall('ranking', request).then(
      (answer) => live && setRun({ request, state: { status: 'done', rows: answer.rows } }),
      (error: unknown) => live && setRun({ request, state: { status: 'failed', message: error instanceof Error ? error.message : String(error) } }),
    );
    return () => {
      live = false;
    };
  }, [request]);
  // The last list stays up while a newer one is computed.
  return run.state;
}
