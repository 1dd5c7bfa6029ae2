import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useStore } from '../../common/store';
import type { NewsItem } from '../../platform/calcApi';
import { shellStore } from '../shellStore';
import {
  MARKET_REFETCH_MS,
  NEWS_REFETCH_MS,
  lastHeadlinesReceivedAt,
  marketQueryOptions,
  newsQueryOptions,
} from './homeQueries';
import { openArticle, openInBrowser } from './openArticle';
import {
  RECENT_COUNT,
  categoryChips,
  editoriaOf,
  featuredStory,
  feedStatus,
  orderByCategory,
  relativeTime,
  toTick,
  type Tick,
} from './terminal';
import './home.css';

const ALL = 'todas';
const NOW_STEP_MS = 30_000;

function useNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), NOW_STEP_MS);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

function Ticker({ ticks, failed, loading }: { ticks: Tick[]; failed: boolean; loading: boolean }) {
  const style = { '--ticker-duration': `${Math.max(28, 5 * ticks.length)}s` } as CSSProperties;
  return (
    <div className="home-ticker" aria-label="Cotações">
      {ticks.length === 0 && !loading && (
        <p className="home-ticker-empty">
          {failed ? 'Cotações indisponíveis — o serviço de mercado não respondeu.' : 'Nenhuma cotação recebida agora.'} Nova
          tentativa a cada minuto.
        </p>
      )}
      {ticks.length > 0 && (
        <div className="home-ticker-row" style={style}>
          {[0, 1].map((copy) =>
            ticks.map((t) => (
              <span key={`${copy}:${t.key}`} className="home-tick" aria-hidden={copy === 1 || undefined}>
                <span className="home-tick-label">{t.label}</span>
                <span className="home-tick-value">{t.value}</span>
                {t.suffix && <span className="home-tick-suffix">{t.suffix}</span>}
                {t.change && <span className={`home-tick-change is-${t.direction}`}>{t.change}</span>}
              </span>
            )),
          )}
        </div>
      )}
    </div>
  );
}

function BrowserButton({ url }: { url: string }) {
  return (
    <button
      type="button"
      className="home-browser"
      title="Abrir no navegador (para login)"
      aria-label="Abrir no navegador (para login)"
      onClick={(event) => {
        event.stopPropagation();
        void openInBrowser(url);
      }}
    >
      ↗
    </button>
  );
}

function CardImage({ src }: { src: string }) {
  const [failed, setFailed] = useState(false);
  if (failed) return null;
  return (
    <div className="home-card-image">
      <img src={src} alt="" loading="lazy" referrerPolicy="no-referrer" onError={() => setFailed(true)} />
    </div>
  );
}

function open(item: NewsItem) {
  void openArticle({ url: item.url, title: item.title });
}

function Kicker({ item }: { item: NewsItem }) {
  const editoria = editoriaOf(item.editoria);
  return (
    <span className="home-kicker" style={{ color: editoria.color }}>
      {editoria.kicker}
    </span>
  );
}

function Featured({ item, now }: { item: NewsItem; now: number }) {
  return (
    <article className="home-featured" data-news-id={item.id} onClick={() => open(item)}>
      {item.image && <CardImage src={item.image} />}
      <div className="home-featured-body">
        <Kicker item={item} />
        <h2 className="home-featured-title">{item.title}</h2>
        {item.summary && <p className="home-summary">{item.summary}</p>}
        <p className="home-meta">
          {item.source}
          {item.published_at && ` · ${relativeTime(item.published_at, now)}`}
        </p>
      </div>
      <BrowserButton url={item.url} />
    </article>
  );
}

function Card({ item, now }: { item: NewsItem; now: number }) {
  return (
    <article className="home-card" data-news-id={item.id} onClick={() => open(item)}>
      {item.image && <CardImage src={item.image} />}
      <Kicker item={item} />
      <h3 className="home-card-title">{item.title}</h3>
      {item.summary && <p className="home-summary">{item.summary}</p>}
      <p className="home-meta">
        {item.source}
        {item.published_at && ` · ${relativeTime(item.published_at, now)}`}
      </p>
      <BrowserButton url={item.url} />
    </article>
  );
}

function RecentRow({ item, now }: { item: NewsItem; now: number }) {
  const editoria = editoriaOf(item.editoria);
  return (
    <li className="home-recent-row" data-news-id={item.id} onClick={() => open(item)}>
      <span className="home-recent-time">{relativeTime(item.published_at, now)}</span>
      <span className="home-recent-title">{item.title}</span>
      <span className="home-recent-source">
        <span className="home-dot" style={{ background: editoria.color }} aria-hidden="true" />
        {item.source}
      </span>
    </li>
  );
}

function Skeleton() {
  return (
    <div className="home-skeleton" aria-busy="true">
      <div className="home-skeleton-feature" />
      {Array.from({ length: 6 }, (_, i) => (
        <div key={i} className="home-skeleton-card" />
      ))}
    </div>
  );
}

/** Home: the market ticker and the news desk. */
export function HomeTerminal() {
  const theme = useStore(shellStore, (s) => s.theme);
  const news = useQuery({ ...newsQueryOptions(), refetchInterval: NEWS_REFETCH_MS, refetchOnWindowFocus: true });
  const market = useQuery({ ...marketQueryOptions(), refetchInterval: MARKET_REFETCH_MS, refetchOnWindowFocus: true });
  const now = useNow();
  const [chip, setChip] = useState(ALL);
  const mainRef = useRef<HTMLDivElement>(null);
  const savedScroll = useRef(0);

  const items = news.data?.items ?? [];
  const ticks = (market.data?.quotes ?? []).map(toTick);
  const chips = categoryChips(items);
  const featured = featuredStory(items);
  const refreshing = (news.isFetching && !news.isPending) || (market.isFetching && !market.isPending);
  const status = feedStatus({
    loading: news.isPending && news.fetchStatus === 'fetching',
    requestFailed: news.isError,
    itemCount: items.length,
    fetchedAt: news.data?.fetched_at,
    sourcesFailed: news.data?.sources_failed ?? [],
    lastItemsAt: lastHeadlinesReceivedAt(),
    now,
  });

  // Leaving "Todas" remembers where the column was; coming back puts it there again.
  useLayoutEffect(() => {
    const main = mainRef.current;
    if (main) main.scrollTop = chip === ALL ? savedScroll.current : 0;
  }, [chip]);

  const select = (next: string) => {
    if (next === chip) return;
    if (chip === ALL && mainRef.current) savedScroll.current = mainRef.current.scrollTop;
    setChip(next);
  };

  const refetchBoth = () => {
    void news.refetch();
    void market.refetch();
  };

  let body;
  if (news.isPending) {
    body = <Skeleton />;
  } else if (items.length === 0) {
    const failed = news.data?.sources_failed ?? [];
    body = (
      <div className="home-empty">
        <p className="home-empty-title">Sem manchetes no momento</p>
        <p>Nenhuma fonte respondeu agora. As notícias vêm de feeds públicos — pode ser instabilidade temporária das fontes.</p>
        {news.isError && <p className="home-empty-failed">O serviço de notícias não respondeu.</p>}
        {failed.length > 0 && <p className="home-empty-failed">Falharam: {failed.join(', ')}</p>}
        <button type="button" className="home-button" onClick={refetchBoth}>
          Tentar de novo
        </button>
      </div>
    );
  } else if (chip === ALL) {
    body = (
      <>
        {featured && <Featured item={featured} now={now} />}
        <div className="home-grid">
          {orderByCategory(items.filter((i) => i !== featured)).map((item) => (
            <Card key={item.id} item={item} now={now} />
          ))}
        </div>
      </>
    );
  } else {
    const editoria = editoriaOf(chip);
    const inCategory = items.filter((i) => i.editoria === chip);
    body = (
      <>
        <h2 className="home-section" style={{ color: editoria.color, borderColor: editoria.color }}>
          {editoria.label}
        </h2>
        {inCategory.length === 0 ? (
          <p className="home-none">Sem notícias nesta editoria agora.</p>
        ) : (
          <div className="home-grid">
            {inCategory.map((item) => (
              <Card key={item.id} item={item} now={now} />
            ))}
          </div>
        )}
      </>
    );
  }

  return (
    <section className="home-terminal" aria-label="Home">
      <Ticker ticks={ticks} failed={market.isError} loading={market.isPending && market.fetchStatus === 'fetching'} />
      <header className="home-header">
        <div className="home-brand">
          <img src={theme === 'dark' ? '/orv_white.png' : '/orv_black.png'} alt="Orv Veltrano" draggable={false} />
          <span>Terminal</span>
        </div>
        <div className={`home-status is-${status.tone}`} title={status.detail ?? undefined}>
          <span className="home-pulse" aria-hidden="true" />
          <span className="home-updated">{status.text}</span>
          <button
            type="button"
            className={`home-refresh${refreshing ? ' is-spinning' : ''}`}
            title="Atualizar agora"
            aria-label="Atualizar agora"
            onClick={refetchBoth}
          >
            ↻
          </button>
        </div>
      </header>
      <nav className="home-chips" aria-label="Editorias">
        <button type="button" className={`home-chip${chip === ALL ? ' is-active' : ''}`} onClick={() => select(ALL)}>
          Todas <span className="home-chip-count">{items.length}</span>
        </button>
        {chips.map((c) => (
          <button
            key={c.key}
            type="button"
            className={`home-chip${chip === c.key ? ' is-active' : ''}`}
            style={{ color: c.editoria.color }}
            onClick={() => select(c.key)}
          >
            {c.editoria.kicker} <span className="home-chip-count">{c.count}</span>
          </button>
        ))}
      </nav>
      <div className="home-body">
        <div className="home-main" ref={mainRef}>
          {body}
        </div>
        <aside className="home-recent">
          <h2 className="home-recent-heading">Mais recentes</h2>
          {items.length === 0 && !news.isPending ? (
            <p className="home-none">Nenhuma manchete recebida.</p>
          ) : (
            <ol>
              {items.slice(0, RECENT_COUNT).map((item) => (
                <RecentRow key={item.id} item={item} now={now} />
              ))}
            </ol>
          )}
        </aside>
      </div>
    </section>
  );
}
