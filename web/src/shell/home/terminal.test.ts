import { describe, expect, it } from 'vitest';
import type { MarketQuote, NewsItem } from '../../platform/calcApi';
import { categoryChips, featuredStory, feedStatus, orderByCategory, relativeTime, toTick } from './terminal';

const quote = (q: Partial<MarketQuote>): MarketQuote => ({
  symbol: 'X',
  label: 'X',
  kind: 'index',
  price: 1,
  change_pct: null,
  ...q,
});

const item = (id: string, editoria = 'mercados', image?: string): NewsItem => ({
  id,
  title: id,
  url: `https://news.example/${id}`,
  editoria,
  source: 'Fonte',
  ...(image ? { image } : {}),
});

describe('toTick', () => {
  it.each([
    ['fx', quote({ symbol: 'USD/BRL', label: 'Dólar', kind: 'fx', price: 5.4321, change_pct: 0.35 }), 'USD/BRL', 'R$ 5,43', '', '+0.35%', 'up'],
    ['index', quote({ symbol: 'IBOV', label: 'Ibovespa', price: 128456.7, change_pct: -1.234 }), 'Ibovespa', '128.457', 'pts', '-1.23%', 'down'],
    ['inside the flat band', quote({ change_pct: 0.00005 }), 'X', '1', 'pts', '+0.00%', 'flat'],
    ['zero', quote({ change_pct: 0 }), 'X', '1', 'pts', '+0.00%', 'flat'],
    ['unknown change', quote({ kind: 'commodity', price: 81.456 }), 'X', '81,46', '', null, 'flat'],
  ])('%s', (_name, q, label, value, suffix, change, direction) => {
    expect(toTick(q)).toEqual({ key: `mkt:${q.symbol}`, label, value, suffix, change, direction });
  });
});

describe('relativeTime', () => {
  const now = Date.parse('2025-06-15T12:00:00Z');
  const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();
  it.each([
    [ago(59), 'agora'],
    [ago(-30), 'agora'],
    [ago(5 * 60 + 10), 'há 5 min'],
    [ago(61 * 60), 'há 1h'],
    [ago(25 * 3600), 'há 1d'],
    [undefined, ''],
    ['ontem', ''],
  ])('%s → %s', (timestamp, text) => {
    expect(relativeTime(timestamp, now)).toBe(text);
  });
});

describe('featured story', () => {
  it('is the first item with an image among the first twelve, else the first item', () => {
    const late = [...Array.from({ length: 12 }, (_, i) => item(`n${i}`)), item('img', 'fiis', 'https://i.example/a.jpg')];
    expect(featuredStory(late)?.id).toBe('n0');
    const early = [item('a'), item('b'), item('c', 'fiis', 'https://i.example/c.jpg'), item('d', 'fiis', 'https://i.example/d.jpg')];
    expect(featuredStory(early)?.id).toBe('c');
    expect(featuredStory([])).toBeUndefined();
  });
});

describe('category order', () => {
  const items = [
    item('m1', 'mercados'),
    item('x1', 'imoveis-rurais'),
    item('c1', 'credito'),
    item('mac', 'macro'),
    item('c2', 'credito'),
    item('l1', 'logistica'),
  ];

  it('sorts by the table, stable inside a category, unknown after mercados', () => {
    expect(orderByCategory(items).map((i) => i.id)).toEqual(['c1', 'c2', 'l1', 'mac', 'm1', 'x1']);
  });

  it('gives chips only to known categories that have items', () => {
    expect(categoryChips(items).map((c) => [c.editoria.kicker, c.count])).toEqual([
      ['Crédito', 2],
      ['Logística', 1],
      ['Macro', 1],
      ['Mercados', 1],
    ]);
  });
});

describe('feedStatus', () => {
  const now = Date.parse('2026-05-02T12:00:00Z');
  const base = { loading: false, requestFailed: false, itemCount: 5, fetchedAt: '2026-05-02T11:59:30Z', sourcesFailed: [], lastItemsAt: null, now };
  it.each([
    [{}, 'ok', 'atualizado agora', null],
    [{ loading: true, itemCount: 0 }, 'loading', 'carregando…', null],
    [{ sourcesFailed: ['Alpha', 'Beta'] }, 'partial', 'atualizado agora · 2 fonte(s) fora do ar', 'Falharam: Alpha, Beta'],
    // Every source failed: never green, never "atualizado agora".
    [{ itemCount: 0, sourcesFailed: ['Alpha'] }, 'down', 'nenhuma fonte respondeu · nenhuma manchete recebida', 'Falharam: Alpha'],
    [{ itemCount: 0, lastItemsAt: '2026-05-02T11:00:00Z' }, 'down', 'nenhuma fonte respondeu · últimas manchetes recebidas há 1h', null],
    [{ requestFailed: true, itemCount: 0 }, 'down', 'serviço de notícias fora do ar · nenhuma manchete recebida', 'O serviço de notícias não respondeu.'],
    [{ requestFailed: true, lastItemsAt: '2026-05-02T11:50:00Z' }, 'partial', 'falha ao atualizar · últimas manchetes recebidas há 10 min', 'O serviço de notícias não respondeu.'],
  ] as const)('%j → %s %j', (over, tone, text, detail) => {
    expect(feedStatus({ ...base, ...over })).toEqual({ tone, text, detail });
  });
});
