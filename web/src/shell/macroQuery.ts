import { useQuery, type QueryClient } from '@tanstack/react-query';
import { useStore } from '../common/store';
import { calcApi, type HistorySeries, type MacroSnapshot } from '../platform/calcApi';
import { snapshotLacksCore } from './marketIndicators';
import { sessionStore } from '../session/store/sessionStore';

export const MACRO_QUERY_KEY = ['macro', 'current'] as const;
const SIX_HOURS = 6 * 60 * 60 * 1000;
const EMPTY_SNAPSHOT_RETRY_MS = 15_000;
const EMPTY_SNAPSHOT_RETRY_CAP_MS = 5 * 60_000;

// Answers in a row that brought no core index, failures included (a 503 while the service has
// nothing yet). Every request the browser sees fail is a console line, so the wait grows.
let emptyStreak = 0;

/** 15 s after the first empty answer, doubling up to 5 minutes; null when the last one had data. */
export function emptySnapshotRetryMs(streak: number): number | null {
  if (streak <= 0) return null;
  return Math.min(EMPTY_SNAPSHOT_RETRY_CAP_MS, EMPTY_SNAPSHOT_RETRY_MS * 2 ** (streak - 1));
}

export function macroQueryOptions(client: QueryClient) {
  return {
    queryKey: MACRO_QUERY_KEY,
    queryFn: async () => {
      // A snapshot we already hold without any core index is stale upstream: bypass the cache.
      const cached = client.getQueryData<MacroSnapshot>(MACRO_QUERY_KEY);
      try {
        const snapshot = await calcApi.macroCurrent(cached !== undefined && snapshotLacksCore(cached));
        emptyStreak = snapshotLacksCore(snapshot) ? emptyStreak + 1 : 0;
        return snapshot;
      } catch (error) {
        emptyStreak += 1;
        throw error;
      }
    },
    staleTime: SIX_HOURS,
    refetchOnWindowFocus: false,
    // The growing refetch below is the retry; quick retries would only add failed requests.
    retry: false,
  };
}

/** The macro snapshot every screen shares, once someone is signed in; re-asked while empty. */
export function useMacroSnapshot(client: QueryClient) {
  const entered = useStore(sessionStore, (s) => s.entered);
  return useQuery({
    ...macroQueryOptions(client),
    enabled: entered,
    refetchInterval: (query) =>
      snapshotLacksCore(query.state.data) ? (emptySnapshotRetryMs(Math.max(1, emptyStreak)) ?? false) : false,
  });
}

/** One series' five-year history; shared by every dialog that shows it. */
export function macroHistoryQueryOptions(series: HistorySeries) {
  return {
    queryKey: ['macro', 'history', series] as const,
    queryFn: () => calcApi.macroHistory(series),
    staleTime: SIX_HOURS,
    refetchOnWindowFocus: false,
  };
}
