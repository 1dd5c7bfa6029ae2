import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { HistoryDialog } from './HistoryDialog';

function show(status: number, statusText: string, body: string) {
  const fetchMock = vi.fn(async () => new Response(body, { status, statusText }));
  vi.stubGlobal('fetch', fetchMock);
  const onClose = vi.fn();
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <HistoryDialog series="igpm" onClose={onClose} />
    </QueryClientProvider>,
  );
  return { onClose, fetchMock };
}

describe('history dialog', () => {
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it('shows the service error as it came', async () => {
    show(502, 'Bad Gateway', 'upstream');
    expect(await screen.findByText('Falha ao carregar: 502 Bad Gateway: upstream')).toBeTruthy();
    expect(screen.getAllByText('—')).toHaveLength(2);
  });

  it('shows the label, the last 12-month value, the window and the point count', async () => {
    const points = [
      { date: '2020-06-01', monthly: 0.01, accumulated_12m: 0.1 },
      { date: '2025-05-01', monthly: -0.0049, accumulated_12m: 0.0832 },
    ];
    show(200, 'OK', JSON.stringify({ label: 'IGP-M', source: 'BCB SGS 189', points }));
    expect(await screen.findByText('BCB SGS 189')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'IGP-M' })).toBeTruthy();
    expect(screen.getByText('8,32%')).toBeTruthy();
    expect(screen.getByText('Janela: 2020-06 → 2025-05')).toBeTruthy();
    expect(screen.getByText('2 pontos')).toBeTruthy();
  });

  it('says "sem dados" for an empty history and switches series from the list', async () => {
    const { fetchMock } = show(200, 'OK', JSON.stringify({ label: 'IGP-M', source: 's', points: [] }));
    expect(await screen.findByText('sem dados')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'SELIC' }));
    await screen.findByText('sem dados');
    expect(fetchMock.mock.calls.map((c) => (c as unknown[])[0])).toEqual([
      '/api/macro/history/igpm',
      '/api/macro/history/selic',
    ]);
  });

  it('closes on Escape and on a click outside, not inside', async () => {
    const { onClose } = show(200, 'OK', JSON.stringify({ label: 'IGP-M', source: 's', points: [] }));
    await screen.findByText('sem dados');
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.mouseDown(screen.getByRole('dialog').parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
