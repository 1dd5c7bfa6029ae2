import type { Tornado as TornadoAnswer } from '../../engine/types';
import { TORNADO_EMPTY, tornadoLayout } from './sensitivityView';

/** One-at-a-time stresses around the base, widest first. */
export function Tornado({ tornado }: { tornado: TornadoAnswer }) {
  const layout = tornadoLayout(tornado.bars, tornado.base, tornado.unit);
  return (
    <section className="sens-panel" aria-label={tornado.title} data-tornado={tornado.id}>
      <h4>{tornado.title}</h4>
      {layout === null ? (
        <p className="sens-empty">{TORNADO_EMPTY}</p>
      ) : (
        <>
          <ul className="tornado">
            {layout.bars.map((bar) => (
              <li key={bar.label} className="tornado-row">
                <span className="tornado-label">{bar.label}</span>
                <span className="tornado-track">
                  <span className="tornado-neg" style={{ left: `${bar.negFrom}%`, width: `${bar.negTo - bar.negFrom}%` }} />
                  <span className="tornado-pos" style={{ left: `${bar.posFrom}%`, width: `${bar.posTo - bar.posFrom}%` }} />
                  <span className="tornado-base" style={{ left: `${layout.basePos}%` }} />
                </span>
                <span className="tornado-range">{bar.range}</span>
              </li>
            ))}
          </ul>
          <p className="sens-caption">{layout.caption}</p>
        </>
      )}
    </section>
  );
}
