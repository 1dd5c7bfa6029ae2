import { act, cleanup, render, waitFor } from '@testing-library/react';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { emptySnapshotRetryMs } from './macroQuery';
import { MarketStrip } from './MarketStrip';
import { INITIAL_SESSION, sessionStore } from '../session/store/sessionStore';

describe('macro snapshot polling', () => {
  afterEach(() => {
    cleanup();
    sessionStore.setState(INITIAL_SESSION);
    vi.unstubAllGlobals();
  });

  it.each([
    [0, null],
    [1, 15_000],
    [2, 30_000],
    [4, 120_000],
    [6, 300_000],
    [40, 300_000],
  ])('after %i empty answers in a row the next ask waits %j ms', (streak, wait) => {
    expect(emptySnapshotRetryMs(streak)).toBe(wait);
  });

  it('asks nothing before sign-in, and a 503 is not retried at once', async () => {
    const fetchMock = vi.fn(async () => new Response('sem dados', { status: 503 }));
    vi.stubGlobal('fetch', fetchMock);
    render(
      <QueryClientProvider client={new QueryClient()}>
        <MarketStrip />
      </QueryClientProvider>,
    );
    await new Promise((r) => setTimeout(r, 50));
    expect(fetchMock).not.toHaveBeenCalled();
    act(() => sessionStore.setState({ ...INITIAL_SESSION, ready: true, entered: true }));
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    await new Promise((r) => setTimeout(r, 1500));
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });
});
