import { useQuery, type QueryClient } from '@tanstack/react-query';
import { calcApi, type HistorySeries, type MacroSnapshot } from '../platform/calcApi';
import { snapshotLacksCore } from './marketIndicators';

export const MACRO_QUERY_KEY = ['macro', 'current'] as const;
const SIX_HOURS = 6 * 60 * 60 * 1000;
const EMPTY_SNAPSHOT_RETRY_MS = 15_000;

export function macroQueryOptions(client: QueryClient) {
  return {
    queryKey: MACRO_QUERY_KEY,
    queryFn: () => {
      // A snapshot we already hold without any core index is stale upstream: bypass the cache.
      const cached = client.getQueryData<MacroSnapshot>(MACRO_QUERY_KEY);
      return calcApi.macroCurrent(cached !== undefined && snapshotLacksCore(cached));
    },
    staleTime: SIX_HOURS,
    refetchOnWindowFocus: false,
  };
}

/** The macro snapshot every screen shares; re-asked every 15 s while it is empty. */
export function useMacroSnapshot(client: QueryClient) {
  return useQuery({
    ...macroQueryOptions(client),
    refetchInterval: (query) =>
      snapshotLacksCore(query.state.data) ? EMPTY_SNAPSHOT_RETRY_MS : false,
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
