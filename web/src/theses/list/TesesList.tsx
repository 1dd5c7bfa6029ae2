import { lazy, Suspense, useCallback, useMemo, useRef, useState } from 'react';
import { ThesisLegend } from './ThesisLegend';
import { ConfirmDialog } from '../../common/ConfirmDialog';
import { PanelBoundary } from '../../common/PanelBoundary';
import { useStore } from '../../common/store';
import { PropertyPicker } from '../../properties/PropertyPicker';
import { workspaceTabs } from '../../properties/store/workspaceTabsStore';
import type { MacroSnapshot } from '../engine/types';
import {
  capexShort,
  INITIAL_THESIS_SORT,
  listHeader,
  matchesThesisFilter,
  nextThesisSort,
  sortThesisRows,
  thesisRows,
  type ThesisRow,
  type ThesisSortKey,
} from '../model/listRows';
import { removeThesis, shortDate, thesesOf } from '../model/theses';
import { tesesUi } from '../store/tesesUiStore';
import { currentTheses, NAV_CRM_STAGE_EVENT, openThesis, setTheses } from './actions';
import { PropertyThesisList } from './PropertyThesisList';
import { useBaseCapex } from './useBaseCapex';

const BaseMap = lazy(() => import('../../properties/BaseMap'));

const COLUMNS: { key: ThesisSortKey; label: string; right?: boolean }[] = [
  { key: 'property', label: 'Tese (imóvel)' },
  { key: 'tipo', label: 'Tipo' },
  { key: 'capex', label: 'CAPEX', right: true },
  { key: 'prazo', label: 'Prazo', right: true },
  { key: 'galpoes', label: 'Galpões', right: true },
  { key: 'createdAt', label: 'Criada', right: true },
];

const NO_COMMENTS_SELECTION = 'Selecione um imóvel (na Base ou na lista) para ver os comentários.';

function Toggle({ label, on, onClick }: { label: string; on: boolean; onClick: () => void }) {
  return (
    <button type="button" className={`teses-toggle${on ? ' is-on' : ''}`} aria-pressed={on} onClick={onClick}>
      {label}
    </button>
  );
}

/** The Teses mode when no thesis tab is active: every thesis of the base, and its panels. */
export function TesesList({ macro }: { macro: MacroSnapshot | null }) {
  const saved = useStore(workspaceTabs.store, (s) => s.savedProperties);
  const tabs = useStore(workspaceTabs.store, (s) => s.tabs);
  const selectedProperty = useStore(workspaceTabs.store, (s) => s.teseSelectedImovel);
  const ui = useStore(tesesUi.store, (s) => s);
  const [query, setQuery] = useState('');
  const [sort, setSort] = useState(INITIAL_THESIS_SORT);
  const [selectedRow, setSelectedRow] = useState<string | null>(null);
  const [removing, setRemoving] = useState<ThesisRow | null>(null);
  const cancelRemove = useCallback(() => setRemoving(null), []);
  const bodyRef = useRef<HTMLDivElement>(null);
  const capex = useBaseCapex(saved, macro);

  const openKeys = useMemo(
    () => new Set(tabs.filter((t) => t.teseId !== undefined && t.savedId !== null).map((t) => `${t.savedId}/${t.teseId}`)),
    [tabs],
  );
  const allRows = useMemo(
    () => thesisRows(saved, openKeys).map((r) => ({ ...r, capex: capex.get(r.key) })),
    [saved, openKeys, capex],
  );
  const rows = useMemo(() => sortThesisRows(allRows.filter((r) => matchesThesisFilter(r, query)), sort), [allRows, query, sort]);
  const flags = useMemo(() => new Map(saved.map((e) => [e.id, thesesOf(e.scenario).length > 0])), [saved]);
  const selectedEntry = saved.find((e) => e.id === selectedProperty) ?? null;
  const rowProperty = allRows.find((r) => r.key === selectedRow)?.savedId ?? null;
  const commentsFor = selectedEntry?.id ?? rowProperty;

  const toggleProperty = (id: string) => workspaceTabs.setTeseSelectedImovel(selectedProperty === id ? null : id);
  const selectRow = (key: string) => {
    setSelectedRow(key);
    requestAnimationFrame(() => bodyRef.current?.querySelector(`[data-row-key="${CSS.escape(key)}"]`)?.scrollIntoView({ block: 'nearest' }));
  };

  return (
    <div className="teses-screen">
      <header className="teses-toolbar">
        <div className="teses-counts">
          <strong>{listHeader(allRows)}</strong>
          <span className="teses-hint">Teses são criadas dentro de cada imóvel (aba Imóveis → abrir → sub-aba Teses).</span>
        </div>
        <input
          className="base-search"
          type="search"
          placeholder="Buscar por imóvel ou tipo de tese…"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
        />
        <div className="teses-toggles">
          <Toggle label="Base de Imóveis" on={ui.showBase} onClick={() => tesesUi.toggle('showBase')} />
          <Toggle label="Mapa" on={ui.showMap} onClick={() => tesesUi.toggle('showMap')} />
          <button
            type="button"
            className="teses-toggle"
            title="Abrir o CRM (Stage) com este imóvel"
            onClick={() => window.dispatchEvent(new CustomEvent(NAV_CRM_STAGE_EVENT))}
          >
            CRM
          </button>
          <Toggle label="Comentários" on={ui.showComments} onClick={() => tesesUi.toggle('showComments')} />
        </div>
      </header>
      <div
        className="teses-body"
        style={{
          gridTemplateColumns: [ui.showBase ? '260px' : '', 'minmax(0, 1.6fr)', ui.showMap ? 'minmax(280px, 1fr)' : '', ui.showComments ? '280px' : '']
            .filter(Boolean)
            .join(' '),
        }}
      >
        {ui.showBase && (
          <aside className="teses-base" aria-label="Base de Imóveis">
            <PropertyPicker entries={saved} selectedId={selectedProperty} onSelect={toggleProperty} />
          </aside>
        )}
        <section className="teses-main">
          {selectedEntry ? (
            <PropertyThesisList
              savedId={selectedEntry.id}
              record={selectedEntry.scenario}
              onBack={() => workspaceTabs.setTeseSelectedImovel(null)}
            />
          ) : (
            <div className="teses-table" role="table" aria-rowcount={rows.length}>
              <div className="teses-row teses-row--head" role="row">
                {COLUMNS.map((c) => (
                  <button
                    key={c.key}
                    type="button"
                    role="columnheader"
                    className={`teses-cell${c.right ? ' is-right' : ''}${sort.key === c.key ? ' is-sorted' : ''}`}
                    onClick={() => setSort((s) => nextThesisSort(s, c.key))}
                  >
                    {c.label}
                    {sort.key === c.key ? (sort.desc ? ' ↓' : ' ↑') : ''}
                  </button>
                ))}
                <span className="teses-cell" />
              </div>
              <div className="teses-rows" ref={bodyRef}>
                {rows.length === 0 ? (
                  query.trim() ? (
                    <div className="teses-empty">
                      <strong>Nenhuma tese encontrada</strong>
                      <span>Tente outro termo de busca.</span>
                    </div>
                  ) : (
                    <div className="teses-empty">
                      <strong>Nenhuma tese ainda</strong>
                      <span>
                        As teses são criadas dentro de cada imóvel: abra um imóvel na aba Imóveis e use a sub-aba Teses →
                        Adicionar tese.
                      </span>
                    </div>
                  )
                ) : (
                  rows.map((r) => (
                    <div
                      key={r.key}
                      role="row"
                      data-row-key={r.key}
                      className={`teses-row${r.key === selectedRow ? ' is-selected' : ''}`}
                      onClick={() => selectRow(r.key)}
                      onDoubleClick={() => openThesis(r.savedId, r.teseId)}
                    >
                      <span className="teses-cell teses-cell--name" title={r.property}>
                        <span className="teses-name">{r.property}</span>
                        {r.isOpen && <span className="open-dot" title="aberta" />}
                      </span>
                      <span className="teses-cell" title={r.tipo || undefined}>
                        {r.tipo || '—'}
                      </span>
                      <span className="teses-cell is-right">{r.capex === undefined ? '…' : capexShort(r.capex)}</span>
                      <span className="teses-cell is-right">{r.prazo === null ? '—' : `${r.prazo}m`}</span>
                      <span className="teses-cell is-right">{r.galpoes === 0 ? '—' : r.galpoes}</span>
                      <span className="teses-cell is-right">{shortDate(r.createdAt)}</span>
                      <span className="teses-cell teses-row-actions" onDoubleClick={(e) => e.stopPropagation()}>
                        <button type="button" className="icon-btn" title="Abrir tese" aria-label="Abrir tese" onClick={() => openThesis(r.savedId, r.teseId)}>
                          ↗
                        </button>
                        <button type="button" className="icon-btn" title="Remover tese" aria-label="Remover tese" onClick={() => setRemoving(r)}>
                          ×
                        </button>
                      </span>
                    </div>
                  ))
                )}
              </div>
            </div>
          )}
        </section>
        {ui.showMap && (
          <section className="teses-map">
            <PanelBoundary>
              <Suspense fallback={<div className="map-message">Carregando mapa…</div>}>
                <BaseMap entries={saved} selectedId={selectedProperty} onSelect={toggleProperty} flags={flags} />
              </Suspense>
            </PanelBoundary>
            <ThesisLegend />
          </section>
        )}
        {ui.showComments && (
          <aside className="teses-comments" aria-label="Comentários">
            <h3>Comentários</h3>
            <p>{commentsFor ? 'Comentários ainda não disponíveis.' : NO_COMMENTS_SELECTION}</p>
          </aside>
        )}
      </div>
      {removing && (
        <ConfirmDialog
          title="Remover tese"
          confirmLabel="Remover"
          onCancel={cancelRemove}
          onConfirm={() => {
            setTheses(removing.savedId, removeThesis(currentTheses(removing.savedId), removing.teseId));
            if (selectedRow === removing.key) setSelectedRow(null);
            setRemoving(null);
          }}
        >
          Remover a tese "{removing.tipo}" de "{removing.property}"?
        </ConfirmDialog>
      )}
    </div>
  );
}
