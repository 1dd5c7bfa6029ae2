import './analyses.css';
import type { ReactNode } from 'react';
import { useSelectedInView } from './useTabRun';

export function SideHead({ title, subtitle }: { title: string; subtitle: string }) {
  return (
    <header className="an-head">
      <h3>{title}</h3>
      <p>{subtitle}</p>
    </header>
  );
}

export function Tile({ label, value, hot = false }: { label: string; value: ReactNode; hot?: boolean }) {
  return (
    <div className={`an-tile${hot ? ' is-hot' : ''}`}>
      <span className="an-tile-label">{label}</span>
      <strong className="an-tile-value">{value}</strong>
    </div>
  );
}

export const ErrorBox = ({ text }: { text: string }) => (
  <div className="an-error" role="alert">
    {text}
  </div>
);

export function Frame({ busy, children, testId, map = null }: { busy: string | null; children: ReactNode; testId: string; map?: ReactNode }) {
  return (
    <div className="an-frame" data-testid={testId}>
      <div className="an-side">{children}</div>
      <div className="an-map-area">
        {busy && <div className="an-busy">{busy}</div>}
        {map}
      </div>
    </div>
  );
}

/** A list row that picks its feature on the map; scrolled into view when the map picks it. */
export function PickRow({ selected, onSelect, children }: { selected: boolean; onSelect: () => void; children: ReactNode }) {
  const ref = useSelectedInView<HTMLButtonElement>(selected);
  return (
    <li>
      <button ref={ref} type="button" className={`an-row${selected ? ' is-selected' : ''}`} aria-current={selected || undefined} onClick={onSelect}>
        {children}
      </button>
    </li>
  );
}
