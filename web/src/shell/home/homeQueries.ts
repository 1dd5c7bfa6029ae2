import type { QueryClient } from '@tanstack/react-query';
import { calcApi } from '../../platform/calcApi';
import { macroQueryOptions } from '../macroQuery';

// When headlines last arrived: an answer without items or a failure does not move it.
let lastHeadlinesAt: string | null = null;

export function lastHeadlinesReceivedAt(): string | null {
  return lastHeadlinesAt;
}

export function newsQueryOptions() {
  return {
    queryKey: ['home', 'news'] as const,
    queryFn: async () => {
      const feed = await calcApi.homeNews();
      if (feed.items.length > 0) lastHeadlinesAt = feed.fetched_at ?? new Date().toISOString();
      return feed;
    },
    staleTime: 60_000,
  };
}

export function marketQueryOptions() {
  return {
    queryKey: ['home', 'market'] as const,
    queryFn: () => calcApi.homeMarket(),
    staleTime: 30_000,
  };
}

/** While Home is shown: news every 120 s, quotes every 60 s, both again on focus. */
export const NEWS_REFETCH_MS = 120_000;
export const MARKET_REFETCH_MS = 60_000;

/** The entry gate's prefetch of the calculation service; failures are the caller's to ignore. */
export function prefetchCalcQueries(client: QueryClient): Promise<unknown> {
  return Promise.all([
    client.prefetchQuery(newsQueryOptions()),
    client.prefetchQuery(marketQueryOptions()),
    client.prefetchQuery(macroQueryOptions(client)),
  ]);
}
