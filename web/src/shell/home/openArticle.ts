import { invokeHost, isDesktopHost } from '../../common/host';
import { openOutgoingLink, outgoingUrl } from '../../common/outgoingLink';

const ARTICLE_ZOOM = 0.8;

/**
 * Inside the desktop host the article gets the reader window (at most one: the old one is
 * closed first); outside it, or when the window cannot be made, a new tab without opener
 * or referrer. A feed's address passes the same http/https rule as every outgoing link.
 */
export async function openArticle(article: { url: string; title: string }): Promise<void> {
  const url = outgoingUrl(article.url);
  if (isDesktopHost()) {
    try {
      await invokeHost('article_close').catch(() => undefined);
      await invokeHost('article_open', { url, title: article.title });
      await invokeHost('article_set_zoom', { zoom: ARTICLE_ZOOM }).catch(() => undefined);
      return;
    } catch {
      // The reader window could not be made: fall back to a tab.
    }
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

/** The system browser, for sites that need the user's own login there. */
export const openInBrowser = (url: string): Promise<void> => openOutgoingLink(url);
