// The Internal environment: every saved property ranked by its best TIR on the left, the
// chosen one on the right. Read-only: nothing here writes to a property or a thesis.
import { lazy, Suspense, useCallback, useDeferredValue, useMemo, useState } from 'react';
import { Dialog } from '../common/Dialog';
import { PanelBoundary } from '../common/PanelBoundary';
import { useStore } from '../common/store';
import { workspaceTabs } from '../properties/store/workspaceTabsStore';
import type { MacroSnapshot, RankingRow } from '../theses/engine/types';
import { ThesisLegend } from '../theses/list/ThesisLegend';
import { thesesOf } from '../theses/model/theses';
import { filterRows, landText, placeText, selectedRow, tirText, tirTone } from './model/ranking';
import { PropertyView } from './PropertyView';
import { createInternalStore } from './store/internalStore';
import { useRanking } from './useRanking';
import './internal.css';

const BaseMap = lazy(() => import('../properties/BaseMap'));

const NO_PROPERTIES = 'Ainda não há imóveis cadastrados. Assim que houver imóveis e teses, o portfólio consolidado aparece aqui.';

function RankingItem({ row, selected, onSelect }: { row: RankingRow; selected: boolean; onSelect: (id: string) => void }) {
  return (
    <li>
      <button
        type="button"
        className={`int-row${selected ? ' is-selected' : ''}`}
        data-property={row.id ?? ''}
        aria-current={selected || undefined}
        onClick={() => row.id !== null && onSelect(row.id)}
      >
        <span className="int-row-main">
          <span className="int-row-name">{row.nome}</span>
          <span className="int-row-place">{placeText(row)}</span>
        </span>
        <span className={`int-row-tir tone-${tirTone(row.bestTir)}`}>
          <small>TIR</small>
          <strong data-tir>{tirText(row.bestTir)}</strong>
        </span>
        <span className="int-row-counts">
          <span>{row.teses.length} tese(s)</span>
          <span>{row.nCenarios} cenário(s)</span>
          <span>{landText(row.terreno)}</span>
        </span>
      </button>
    </li>
  );
}

function MapDialog({ onPick, onClose }: { onPick: (id: string) => void; onClose: () => void }) {
  const saved = useStore(workspaceTabs.store, (s) => s.savedProperties);
  const flags = useMemo(() => new Map(saved.map((e) => [e.id, thesesOf(e.scenario).length > 0])), [saved]);
  return (
    <Dialog label="Buscar imóvel no mapa" onCancel={onClose} className="int-map-dialog">
      <div className="int-map">
        <PanelBoundary>
          <Suspense fallback={<div className="map-message">Carregando mapa…</div>}>
            <BaseMap entries={saved} selectedId={null} onSelect={onPick} flags={flags} />
          </Suspense>
        </PanelBoundary>
        <ThesisLegend className="teses-legend int-legend" />
      </div>
      <div className="orv-dialog-actions">
        <button type="button" className="btn-ghost" onClick={onClose}>
          Fechar (Esc)
        </button>
      </div>
    </Dialog>
  );
}

export default function InternalView({ macro }: { macro: MacroSnapshot | null }) {
  const saved = useStore(workspaceTabs.store, (s) => s.savedProperties);
  const run = useRanking(saved, macro);
  const [internal] = useState(createInternalStore);
  const state = useStore(internal.store, (s) => s);
  const [mapOpen, setMapOpen] = useState(false);
  const rows = useMemo(() => (run.status === 'done' ? run.rows : []), [run]);
  const filtered = useMemo(() => filterRows(rows, state.query), [rows, state.query]);
  const selected = selectedRow(filtered, rows, state.clickedId);
  const entry = selected ? saved.find((e) => e.id === selected.id) : undefined;
  // The property view (charts, tables) renders after the list has painted, never holding it up.
  const shown = useDeferredValue(selected && entry ? { row: selected, entry } : null);
  const closeMap = useCallback(() => setMapOpen(false), []);
  const pickOnMap = useCallback(
    (id: string) => {
      // A property picked on the map is shown even when the search text would hide it.
      internal.search('');
      internal.select(id);
      setMapOpen(false);
    },
    [internal],
  );

  if (saved.length === 0) return <div className="int-view int-view--empty"><p className="view-empty">{NO_PROPERTIES}</p></div>;

  return (
    <div className="int-view">
      <aside className="int-side" aria-label="Ranking de imóveis">
        <div className="int-search">
          <input
            type="search"
            placeholder="Buscar imóvel…"
            aria-label="Buscar imóvel"
            value={state.query}
            onChange={(e) => internal.search(e.target.value)}
          />
          <button type="button" className="icon-btn" title="Buscar no mapa" aria-label="Buscar no mapa" onClick={() => setMapOpen(true)}>
            <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
              <path d="M9 4 3 6v14l6-2 6 2 6-2V4l-6 2-6-2z" />
              <path d="M9 4v14M15 6v14" />
            </svg>
          </button>
        </div>
        {run.status === 'failed' && <p className="int-error">{run.message}</p>}
        {run.status === 'running' && rows.length === 0 ? (
          <p className="int-muted">
            <span className="int-spinner" aria-hidden="true" /> Calculando o portfólio…
          </p>
        ) : filtered.length === 0 && rows.length > 0 ? (
          <p className="int-muted">Nenhum imóvel encontrado.</p>
        ) : (
          <ol className="int-ranking">
            {filtered.map((r) => (
              <RankingItem key={r.id ?? r.nome} row={r} selected={r === selected} onSelect={internal.select} />
            ))}
          </ol>
        )}
      </aside>
      <section className="int-main">
        {shown && (
          <PanelBoundary key={shown.entry.id}>
            {/* The result views load their charts on first use; the list does not wait for them. */}
            <Suspense fallback={<p className="view-empty">Carregando…</p>}>
              <PropertyView row={shown.row} entry={shown.entry} internal={internal} macro={macro} />
            </Suspense>
          </PanelBoundary>
        )}
      </section>
      {mapOpen && <MapDialog onPick={pickOnMap} onClose={closeMap} />}
    </div>
  );
}
