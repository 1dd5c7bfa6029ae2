import { useCallback, useLayoutEffect, useRef, useState, type ReactNode } from 'react';

/** Keeps the child marked `data-tab-id={activeId}` fully inside the scroller. */
function revealActive(scroller: HTMLElement, activeId: string | null): void {
  if (activeId === null) return;
  const cell = [...scroller.querySelectorAll<HTMLElement>('[data-tab-id]')].find((el) => el.dataset.tabId === activeId);
  if (!cell) return;
  // The track is positioned, so offsets are measured from its start.
  const left = cell.offsetLeft;
  const right = left + cell.offsetWidth;
  if (left < scroller.scrollLeft) scroller.scrollLeft = left;
  else if (right > scroller.scrollLeft + scroller.clientWidth) scroller.scrollLeft = right - scroller.clientWidth;
}

/**
 * The scrolling part of a tab bar: a wheel turns into horizontal scrolling, arrows appear when
 * tabs are hidden on a side, and the active tab is brought into view whenever it or the
 * available width changes.
 */
export function TabScroller({ activeId, children }: { activeId: string | null; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const [hidden, setHidden] = useState({ before: false, after: false });

  const measure = useCallback(() => {
    const el = ref.current;
    if (!el) return;
    const before = el.scrollLeft > 1;
    const after = el.scrollLeft + el.clientWidth < el.scrollWidth - 1;
    setHidden((h) => (h.before === before && h.after === after ? h : { before, after }));
  }, []);

  const count = Array.isArray(children) ? children.length : 1;
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    revealActive(el, activeId);
    measure();
  }, [activeId, count, measure]);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(() => {
      revealActive(el, activeId);
      measure();
    });
    observer.observe(el);
    const strip = el.firstElementChild;
    if (strip) observer.observe(strip);
    return () => observer.disconnect();
  }, [activeId, measure]);

  const page = (direction: 1 | -1) => {
    const el = ref.current;
    if (el) el.scrollBy({ left: direction * Math.max(120, el.clientWidth * 0.7), behavior: 'smooth' });
  };

  return (
    <div className="tab-scroll">
      {hidden.before && (
        <button type="button" className="tab-scroll-arrow" title="Abas anteriores" aria-label="Abas anteriores" onClick={() => page(-1)}>
          ‹
        </button>
      )}
      <div
        ref={ref}
        className="tab-scroll-track"
        onScroll={measure}
        onWheel={(e) => {
          // A plain mouse wheel only scrolls vertically; here it means sideways.
          if (Math.abs(e.deltaY) > Math.abs(e.deltaX)) e.currentTarget.scrollLeft += e.deltaY;
        }}
      >
        <div className="tab-scroll-strip">{children}</div>
      </div>
      {hidden.after && (
        <button type="button" className="tab-scroll-arrow" title="Próximas abas" aria-label="Próximas abas" onClick={() => page(1)}>
          ›
        </button>
      )}
    </div>
  );
}
