import { calcBaseUrl } from '../common/serviceUrls';

/** Current macro indices; annual rates as fractions, any field may be null or absent. */
export interface MacroSnapshot {
  ipca?: number | null;
  igpm?: number | null;
  igpdi?: number | null;
  incc?: number | null;
  inpc?: number | null;
  cdi?: number | null;
  selic?: number | null;
  tr?: number | null;
  ipca_prev?: number | null;
  igpm_prev?: number | null;
  igpdi_prev?: number | null;
  incc_prev?: number | null;
  inpc_prev?: number | null;
  cdi_prev?: number | null;
  selic_prev?: number | null;
  tr_prev?: number | null;
  ntn_b?: number | null;
  ntn_b_maturity?: string | null;
}

export type HistorySeries = 'ipca' | 'igpm' | 'igpdi' | 'incc' | 'inpc' | 'cdi' | 'selic' | 'tr';

export interface MacroHistoryPoint {
  /** ISO date of the month. */
  date: string;
  /** The month's rate as a fraction. */
  monthly: number | null;
  accumulated_12m: number | null;
}

/** Five years of one series, oldest first. */
export interface MacroHistory {
  label?: string | null;
  source?: string | null;
  points: MacroHistoryPoint[];
}

export interface NewsItem {
  id: string;
  title: string;
  url: string;
  editoria: string;
  image?: string;
  summary?: string;
  source: string;
  published_at?: string;
}

/** Newest first. */
export interface NewsFeed {
  items: NewsItem[];
  fetched_at: string | null;
  sources_failed?: string[];
}

export interface MarketQuote {
  symbol: string;
  label: string;
  kind: string;
  price: number;
  /** The day's change in percent. */
  change_pct: number | null;
}

export interface MarketData {
  quotes: MarketQuote[];
}

export class CalcServiceError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
    this.name = 'CalcServiceError';
  }
}

async function getJson<T>(path: string, forceRefresh: boolean): Promise<T> {
  const url = `${calcBaseUrl()}${path}${forceRefresh ? '?force_refresh=true' : ''}`;
  const response = await fetch(url, { headers: { 'Content-Type': 'application/json' } });
  if (!response.ok) {
    const body = await response.text().catch(() => '');
    throw new CalcServiceError(
      response.status,
      `${response.status} ${response.statusText}: ${body}`,
    );
  }
  return (await response.json()) as T;
}

export const calcApi = {
  macroCurrent: (forceRefresh = false) => getJson<MacroSnapshot>('/macro/current', forceRefresh),
  macroHistory: (series: HistorySeries, forceRefresh = false) =>
    getJson<MacroHistory>(`/macro/history/${encodeURIComponent(series)}`, forceRefresh),
  homeNews: (forceRefresh = false) => getJson<NewsFeed>('/home/news', forceRefresh),
  homeMarket: (forceRefresh = false) => getJson<MarketData>('/home/market', forceRefresh),
};
