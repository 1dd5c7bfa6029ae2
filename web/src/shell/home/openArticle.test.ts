import { afterEach, describe, expect, it, vi } from 'vitest';
import { openArticle } from './openArticle';

type Message = { cmd: string; args: Record<string, unknown> };

function installHost(reply: (m: Message) => unknown) {
  const calls: Message[] = [];
  (globalThis as unknown as { webkit: unknown }).webkit = {
    messageHandlers: { orv: { postMessage: async (m: Message) => (calls.push(m), reply(m)) } },
  };
  return calls;
}

describe('openArticle', () => {
  afterEach(() => {
    delete (globalThis as unknown as { webkit?: unknown }).webkit;
    vi.restoreAllMocks();
  });
  const article = { url: 'https://news.example/a', title: 'Galpões' };

  it('replaces the host reader window and zooms it to 0.8', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const calls = installHost((m) => (m.cmd === 'article_set_zoom' ? { ok: false, error: 'x' } : { ok: true, value: null }));
    await openArticle(article);
    expect(calls).toEqual([
      { cmd: 'article_close', args: {} },
      { cmd: 'article_open', args: { url: article.url, title: article.title } },
      { cmd: 'article_set_zoom', args: { zoom: 0.8 } },
    ]);
    expect(open).not.toHaveBeenCalled();
  });

  it('falls back to a tab without opener or referrer', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    installHost((m) => (m.cmd === 'article_open' ? { ok: false, error: 'sem janela' } : { ok: true, value: null }));
    await openArticle(article);
    delete (globalThis as unknown as { webkit?: unknown }).webkit;
    await openArticle(article);
    expect(open.mock.calls).toEqual([
      [article.url, '_blank', 'noopener,noreferrer'],
      [article.url, '_blank', 'noopener,noreferrer'],
    ]);
  });
});
