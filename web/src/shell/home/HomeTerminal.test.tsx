import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { NewsFeed } from '../../platform/calcApi';
import { HomeTerminal } from './HomeTerminal';

function serve(news: NewsFeed, quotes: unknown[] = []) {
  const fetchMock = vi.fn(async (url: string) =>
    new Response(JSON.stringify(url.includes('/home/news') ? news : { quotes }), { status: 200 }),
  );
  vi.stubGlobal('fetch', fetchMock);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const view = render(
    <QueryClientProvider client={client}>
      <HomeTerminal />
    </QueryClientProvider>,
  );
  return { fetchMock, view };
}

const item = (id: string, editoria: string, extra: object = {}) => ({
  id,
  title: `Título ${id}`,
  url: `https://news.example/${id}`,
  editoria,
  source: 'Fonte',
  ...extra,
});

describe('Home terminal', () => {
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('shows the empty state with the failed sources and retries both queries', async () => {
    const { fetchMock } = serve({ items: [], fetched_at: null, sources_failed: ['Alpha', 'Beta'] });
    expect(await screen.findByText('Sem manchetes no momento')).toBeTruthy();
    expect(screen.getByText('Falharam: Alpha, Beta')).toBeTruthy();
    // The header, the ticker and the recent column say so instead of staying green or blank.
    expect(screen.getByText('nenhuma fonte respondeu · nenhuma manchete recebida')).toBeTruthy();
    expect(screen.queryByText(/atualizado/)).toBeNull();
    expect(screen.getByText('Nenhuma manchete recebida.')).toBeTruthy();
    expect(await screen.findByText(/Nenhuma cotação recebida agora\./)).toBeTruthy();
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(2));
    fireEvent.click(screen.getByText('Tentar de novo'));
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(4));
  });

  it('orders cards by category, remembers the scroll of "Todas" and opens articles in a clean tab', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const { view } = serve(
      {
        items: [item('m1', 'mercados'), item('x1', 'agro'), item('f1', 'fiis', { image: 'https://i.example/f.jpg' }), item('c1', 'credito')],
        fetched_at: new Date().toISOString(),
      },
      [{ symbol: 'USD/BRL', label: 'Dólar', kind: 'fx', price: 5.4321, change_pct: 0.5 }],
    );
    await screen.findByText('Mais recentes');
    await screen.findAllByText('Título c1');
    // The featured story is the first with an image; the other cards follow the table.
    const main = view.container.querySelector('.home-main') as HTMLElement;
    const order = [...main.querySelectorAll('[data-news-id]')].map((e) => e.getAttribute('data-news-id'));
    expect(order).toEqual(['f1', 'c1', 'm1', 'x1']);
    const chips = [...view.container.querySelectorAll('.home-chip')].map((c) => c.textContent);
    expect(chips).toEqual(['Todas 4', 'Crédito 1', 'FIIs 1', 'Mercados 1']);
    expect(await screen.findAllByText('R$ 5,43')).toHaveLength(2);

    main.scrollTop = 300;
    const chip = (label: string) => [...view.container.querySelectorAll('.home-chip')].find((c) => c.textContent?.startsWith(label))!;
    fireEvent.click(chip('Crédito'));
    expect(screen.getByRole('heading', { name: 'Crédito & CRI' })).toBeTruthy();
    expect(main.scrollTop).toBe(0);
    fireEvent.click(chip('Todas'));
    expect(main.scrollTop).toBe(300);

    fireEvent.click(main.querySelector('[data-news-id="m1"]')!);
    await waitFor(() => expect(open).toHaveBeenCalledWith('https://news.example/m1', '_blank', 'noopener,noreferrer'));
  });
});
