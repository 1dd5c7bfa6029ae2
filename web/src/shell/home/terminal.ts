// The Home terminal's rules, apart from its view: categories, ticker entries, relative
// times, the featured story and the order of the cards.
import { formatInt } from '../../common/format';
import type { MarketQuote, NewsItem } from '../../platform/calcApi';

export interface Editoria {
  key: string;
  label: string;
  kicker: string;
  color: string;
}

export const EDITORIAS: readonly Editoria[] = [
  { key: 'credito', label: 'Crédito & CRI', kicker: 'Crédito', color: '#C4517F' },
  { key: 'fiis', label: 'FIIs', kicker: 'FIIs', color: '#2E86B8' },
  { key: 'logistica', label: 'Indústria & Logística', kicker: 'Logística', color: '#2F9E72' },
  { key: 'lajes', label: 'Lajes & Escritórios', kicker: 'Lajes', color: '#7E5FC4' },
  { key: 'varejo', label: 'Varejo & Shoppings', kicker: 'Varejo', color: '#C07A1E' },
  { key: 'incorporacao', label: 'Incorporação & Terrenos', kicker: 'Incorporação', color: '#2E938D' },
  { key: 'macro', label: 'Macro & Juros', kicker: 'Macro', color: '#B07F1C' },
  { key: 'mercados', label: 'Mercados', kicker: 'Mercados', color: '#5A7C9C' },
];

const MERCADOS = EDITORIAS[EDITORIAS.length - 1]!;

/** The category an item is shown with; unknown keys look like "mercados". */
export function editoriaOf(key: string): Editoria {
  return EDITORIAS.find((e) => e.key === key) ?? MERCADOS;
}

function rankOf(key: string): number {
  const index = EDITORIAS.findIndex((e) => e.key === key);
  return index < 0 ? EDITORIAS.length : index;
}

export type Direction = 'up' | 'down' | 'flat';

export interface Tick {
  key: string;
  label: string;
  value: string;
  suffix: string;
  change: string | null;
  direction: Direction;
}

const FLAT_BAND = 0.0001;

export function toTick(quote: MarketQuote): Tick {
  const decimals = quote.kind === 'fx' ? 2 : quote.kind === 'index' ? 0 : 2;
  const price = formatInt(quote.price, decimals);
  const pct = typeof quote.change_pct === 'number' && Number.isFinite(quote.change_pct) ? quote.change_pct : null;
  let direction: Direction = 'flat';
  if (pct !== null && pct > FLAT_BAND) direction = 'up';
  else if (pct !== null && pct < -FLAT_BAND) direction = 'down';
  return {
    key: `mkt:${quote.symbol}`,
    label: quote.symbol === 'USD/BRL' ? 'USD/BRL' : quote.label,
    value: quote.kind === 'fx' ? `R$ ${price}` : price,
    suffix: quote.kind === 'index' ? 'pts' : '',
    change: pct === null ? null : `${pct >= 0 ? '+' : ''}${pct.toFixed(2)}%`,
    direction,
  };
}

/** "agora", "há 5 min", "há 3h", "há 2d"; empty for a missing or unreadable time. */
export function relativeTime(timestamp: string | null | undefined, nowMs: number): string {
  if (!timestamp) return '';
  const then = Date.parse(timestamp);
  if (Number.isNaN(then)) return '';
  const s = Math.max(0, Math.floor((nowMs - then) / 1000));
  if (s < 60) return 'agora';
  if (s < 3600) return `há ${Math.floor(s / 60)} min`;
  if (s < 86400) return `há ${Math.floor(s / 3600)}h`;
  return `há ${Math.floor(s / 86400)}d`;
}

const FEATURE_WINDOW = 12;

/** The first item with an image among the first twelve, else the first item. */
export function featuredStory(items: readonly NewsItem[]): NewsItem | undefined {
  return items.slice(0, FEATURE_WINDOW).find((item) => !!item.image) ?? items[0];
}

/** Category order of the table, keeping the service's order inside a category; unknown last. */
export function orderByCategory(items: readonly NewsItem[]): NewsItem[] {
  return items
    .map((item, index) => ({ item, index, rank: rankOf(item.editoria) }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map((entry) => entry.item);
}

export interface Chip {
  key: string;
  editoria: Editoria;
  count: number;
}

/** One chip per category that has items, in table order; unknown categories get none. */
export function categoryChips(items: readonly NewsItem[]): Chip[] {
  return EDITORIAS.map((editoria) => ({
    key: editoria.key,
    editoria,
    count: items.filter((item) => item.editoria === editoria.key).length,
  })).filter((chip) => chip.count > 0);
}

export const RECENT_COUNT = 22;

export type FeedTone = 'loading' | 'ok' | 'partial' | 'down';

export interface FeedStatus {
  tone: FeedTone;
  text: string;
  /** Longer explanation for the tooltip: which sources failed. */
  detail: string | null;
}

/**
 * What the header says about the news: green only when headlines arrived; otherwise which
 * sources failed and when headlines were last received.
 */
export function feedStatus(feed: {
  loading: boolean;
  /** The request to the service itself failed (the service is down or unreachable). */
  requestFailed: boolean;
  itemCount: number;
  fetchedAt: string | null | undefined;
  sourcesFailed: readonly string[];
  /** When headlines were last received in this session, if ever. */
  lastItemsAt: string | null;
  now: number;
}): FeedStatus {
  const failedList = feed.sourcesFailed.length > 0 ? `Falharam: ${feed.sourcesFailed.join(', ')}` : null;
  if (feed.loading) return { tone: 'loading', text: 'carregando…', detail: null };
  const lastItems = feed.lastItemsAt
    ? `últimas manchetes recebidas ${relativeTime(feed.lastItemsAt, feed.now)}`
    : 'nenhuma manchete recebida';
  if (feed.requestFailed) {
    const detail = 'O serviço de notícias não respondeu.';
    if (feed.itemCount > 0) return { tone: 'partial', text: `falha ao atualizar · ${lastItems}`, detail };
    return { tone: 'down', text: `serviço de notícias fora do ar · ${lastItems}`, detail };
  }
  if (feed.itemCount === 0) {
    return { tone: 'down', text: `nenhuma fonte respondeu · ${lastItems}`, detail: failedList };
  }
  const updated = `atualizado ${relativeTime(feed.fetchedAt, feed.now)}`.trim();
  if (feed.sourcesFailed.length > 0) {
    return { tone: 'partial', text: `${updated} · ${feed.sourcesFailed.length} fonte(s) fora do ar`, detail: failedList };
  }
  return { tone: 'ok', text: updated, detail: null };
}
