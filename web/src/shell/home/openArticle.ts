import { invokeHost, isDesktopHost } from '../../common/host';

const ARTICLE_ZOOM = 0.8;

function openTab(url: string): void {
  window.open(url, '_blank', 'noopener,noreferrer');
}

/**
 * Inside the desktop host the article gets the reader window (at most one: the old one is
 * closed first); outside it, or when the window cannot be made, a new tab without opener
 * or referrer.
 */
export async function openArticle(article: { url: string; title: string }): Promise<void> {
  if (isDesktopHost()) {
    try {
      await invokeHost('article_close').catch(() => undefined);
      await invokeHost('article_open', { url: article.url, title: article.title });
      await invokeHost('article_set_zoom', { zoom: ARTICLE_ZOOM }).catch(() => undefined);
      return;
    } catch {
      // The reader window could not be made: fall back to a tab.
    }
  }
  openTab(article.url);
}

/** The system browser, for sites that need the user's own login there. */
export async function openInBrowser(url: string): Promise<void> {
  if (isDesktopHost()) {
    await invokeHost('open_url', { url }).catch(() => undefined);
    return;
  }
  openTab(url);
}
