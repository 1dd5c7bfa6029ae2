import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { formatArea } from '../common/format';
import { PanelBoundary } from '../common/PanelBoundary';
import { useStore } from '../common/store';
import { propertyStore } from './store/propertyStore';
import { workspaceTabs } from './store/workspaceTabsStore';
import { editedDate, INITIAL_SORT, matchesSearch, nextSort, sortRows, toRow, type BaseRow, type SortKey } from './baseRows';
import { rowExport, rowExportFileName, saveJsonFile } from './exportJson';
import type { Json } from './record/shape';
import { newThesis } from './record/defaults';
import { ConfirmDialog } from '../common/ConfirmDialog';
import { useDismiss } from './useDismiss';
import './properties.css';

const BaseMap = lazy(() => import('./BaseMap'));

export const ROW_HEIGHT = 34;
const OVERSCAN = 8;

const COLUMNS: { key: SortKey; label: string; right?: boolean }[] = [
  { key: 'name', label: 'Imóvel' },
  { key: 'tipologia', label: 'Tipologia' },
  { key: 'mun', label: 'Município' },
  { key: 'uf', label: 'UF' },
  { key: 'area', label: 'Terreno', right: true },
  { key: 'abl', label: 'ABL', right: true },
  { key: 'galpoes', label: 'Galpões', right: true },
  { key: 'teses', label: 'Teses', right: true },
  { key: 'oportunidades', label: 'Oport.', right: true },
  { key: 'updatedAt', label: 'Editado', right: true },
];

const count = (n: number) => (n === 0 ? '—' : String(n));

/** The rows that intersect the scrolled window, with a few more on each side. */
export function visibleRange(scrollTop: number, height: number, total: number): [number, number] {
  const first = Math.max(0, Math.floor(scrollTop / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(total, Math.ceil((scrollTop + height) / ROW_HEIGHT) + OVERSCAN);
  return [first, last];
}

function addThesis(id: string): void {
  const entry = propertyStore.get(id);
  if (!entry) return;
  // An open tab may hold theses not saved yet; they must not be dropped.
  const open = workspaceTabs.store.getState().tabs.find((t) => t.savedId === id);
  const d = ((open?.scenario ?? entry.scenario).detalhamento as Json | undefined) ?? {};
  const teses = Array.isArray(d.teses) ? d.teses : [];
  workspaceTabs.setImovelTeses(id, [...teses, newThesis(teses.length)]);
}

function openRow(id: string): void {
  const open = workspaceTabs.store.getState().tabs.find((t) => t.savedId === id && t.teseId === undefined);
  if (open) workspaceTabs.switchTab(open.id);
  else workspaceTabs.openSaved(id);
}

function exportRow(id: string): void {
  const entry = propertyStore.get(id);
  if (entry) void saveJsonFile(rowExportFileName(entry), rowExport(entry));
}

const MENU_HEIGHT = 150;

/** The row's actions in their own column, behind one button: never over the row's data. */
function RowActions({ row, onRemove }: { row: BaseRow; onRemove: () => void }) {
  const [at, setAt] = useState<CSSProperties | null>(null);
  const ref = useRef<HTMLSpanElement>(null);
  const close = useCallback(() => setAt(null), []);
  useDismiss(ref, at !== null, close);
  const run = (action: () => void) => () => {
    setAt(null);
    action();
  };
  return (
    <span
      ref={ref}
      className={`row-actions${at ? ' is-open' : ''}`}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
    >
      <button
        type="button"
        className="row-menu-button"
        title="Ações do imóvel"
        aria-haspopup="menu"
        aria-expanded={at !== null}
        onClick={(e) => {
          if (at) return setAt(null);
          const box = e.currentTarget.getBoundingClientRect();
          const right = window.innerWidth - box.right;
          // Near the bottom of the window the menu opens upwards.
          setAt(
            box.bottom + MENU_HEIGHT > window.innerHeight
              ? { right, bottom: window.innerHeight - box.top + 2 }
              : { right, top: box.bottom + 2 },
          );
        }}
      >
        ⋯
      </button>
      {at && (
        <div className="row-menu" role="menu" style={at}>
          <button type="button" role="menuitem" title="Abrir imóvel" onClick={run(() => openRow(row.id))}>
            Abrir imóvel
          </button>
          <button type="button" role="menuitem" title="Adicionar tese" onClick={run(() => addThesis(row.id))}>
            Adicionar tese
          </button>
          <button type="button" role="menuitem" title="Exportar JSON" onClick={run(() => exportRow(row.id))}>
            Exportar JSON
          </button>
          <hr />
          <button type="button" role="menuitem" className="is-danger" title="Remover imóvel" onClick={run(onRemove)}>
            Remover imóvel
          </button>
        </div>
      )}
    </span>
  );
}

export function BaseList() {
  const saved = useStore(workspaceTabs.store, (s) => s.savedProperties);
  const tabs = useStore(workspaceTabs.store, (s) => s.tabs);
  const listUnreadable = useStore(propertyStore.store, (s) => s.listUnreadable);
  const [query, setQuery] = useState('');
  const [sort, setSort] = useState(INITIAL_SORT);
  const [selected, setSelected] = useState<string | null>(null);
  const [removing, setRemoving] = useState<BaseRow | null>(null);
  const cancelRemoval = useCallback(() => setRemoving(null), []);
  const [scroll, setScroll] = useState({ top: 0, height: 600 });
  const bodyRef = useRef<HTMLDivElement>(null);

  const openIds = useMemo(() => new Set(tabs.map((t) => t.savedId).filter((id): id is string => id !== null)), [tabs]);
  const allRows = useMemo(() => saved.map((entry) => toRow(entry, openIds)), [saved, openIds]);
  const rows = useMemo(() => sortRows(allRows.filter((r) => matchesSearch(r, query)), sort), [allRows, query, sort]);
  const onMap = allRows.filter((r) => r.onMap).length;

  useEffect(() => {
    const body = bodyRef.current;
    if (!body) return;
    const measure = () => setScroll({ top: body.scrollTop, height: body.clientHeight || 600 });
    measure();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(body);
    return () => observer?.disconnect();
  }, []);

  const select = (id: string) => {
    setSelected(id);
    const at = rows.findIndex((r) => r.id === id);
    const body = bodyRef.current;
    if (body && at >= 0) {
      const top = at * ROW_HEIGHT;
      if (top < body.scrollTop || top + ROW_HEIGHT > body.scrollTop + body.clientHeight) {
        body.scrollTop = Math.max(0, top - body.clientHeight / 2);
      }
    }
  };

  const [first, last] = visibleRange(scroll.top, scroll.height, rows.length);

  return (
    <div className="base-view">
      <section className="base-list">
        <header className="base-header">
          <div className="base-counts">
            {allRows.length} cadastrado(s) · {onMap} no mapa
          </div>
          <input
            className="base-search"
            type="search"
            placeholder="Buscar por nome ou município…"
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
          <button type="button" className="btn-primary" onClick={() => workspaceTabs.openBlank()}>
            Adicionar Imóvel
          </button>
        </header>
        <div className="base-table" role="table" aria-rowcount={rows.length}>
          <div className="base-row base-row--head" role="row">
            {COLUMNS.map((c) => (
              <button
                key={c.key}
                type="button"
                role="columnheader"
                className={`base-cell base-cell--${c.key}${c.right ? ' is-right' : ''}${sort.key === c.key ? ' is-sorted' : ''}`}
                onClick={() => setSort((s) => nextSort(s, c.key))}
              >
                {c.label}
                {sort.key === c.key ? (sort.desc ? ' ↓' : ' ↑') : ''}
              </button>
            ))}
          </div>
          {listUnreadable && (
            <div className="base-list-error" role="alert">
              Não foi possível ler a lista de imóveis do servidor. Os imóveis mostrados são os guardados
              neste computador; avise o administrador se persistir.
            </div>
          )}
          <div
            className="base-body"
            ref={bodyRef}
            onScroll={(e) => setScroll({ top: e.currentTarget.scrollTop, height: e.currentTarget.clientHeight || 600 })}
          >
            {rows.length === 0 ? (
              query.trim() && allRows.length > 0 ? (
                <div className="base-empty">
                  <strong>Nenhum imóvel encontrado</strong>
                  <span>Tente outro termo de busca.</span>
                </div>
              ) : listUnreadable ? null : (
                <div className="base-empty">
                  <strong>Nenhum imóvel cadastrado</strong>
                  <span>Cadastre o primeiro imóvel para começar — terreno, áreas construídas e análises geo.</span>
                  <button type="button" className="btn-primary" onClick={() => workspaceTabs.openBlank()}>
                    Adicionar Imóvel
                  </button>
                </div>
              )
            ) : (
              <div style={{ height: rows.length * ROW_HEIGHT, position: 'relative' }}>
                {rows.slice(first, last).map((row, i) => (
                  <div
                    key={row.id}
                    role="row"
                    data-row-id={row.id}
                    className={`base-row${row.id === selected ? ' is-selected' : ''}`}
                    style={{ top: (first + i) * ROW_HEIGHT }}
                    onClick={() => select(row.id)}
                    onDoubleClick={() => openRow(row.id)}
                  >
                    <span className="base-cell base-cell--name" title={row.name}>
                      <span
                        className="base-badges"
                        title={`${row.hasPoly ? 'com' : 'sem'} polígono · ${row.hasPoint ? 'com' : 'sem'} ponto`}
                      >
                        <span className={`badge-poly${row.hasPoly ? ' is-lit' : ''}`}>▱</span>
                        <span className={`badge-point${row.hasPoint ? ' is-lit' : ''}`}>•</span>
                      </span>
                      <span className="base-name">{row.name}</span>
                      {row.isOpen && <span className="open-dot" title="aberto" />}
                    </span>
                    <span className="base-cell base-cell--tipologia" title={row.tipologia || undefined}>
                      {row.tipologia}
                    </span>
                    <span className="base-cell base-cell--mun" title={row.mun || undefined}>
                      {row.mun}
                    </span>
                    <span className="base-cell base-cell--uf">{row.uf}</span>
                    <span className="base-cell base-cell--area is-right" title={formatArea(row.area)}>
                      {formatArea(row.area)}
                    </span>
                    <span className="base-cell base-cell--abl is-right" title={formatArea(row.abl)}>
                      {formatArea(row.abl)}
                    </span>
                    <span className="base-cell base-cell--galpoes is-right">{count(row.galpoes)}</span>
                    <span className="base-cell base-cell--teses is-right">{count(row.teses)}</span>
                    <span className="base-cell base-cell--oportunidades is-right">{count(row.oportunidades)}</span>
                    <span className="base-cell base-cell--updatedAt is-right">{editedDate(row.updatedAt)}</span>
                    <RowActions row={row} onRemove={() => setRemoving(row)} />
                  </div>
                ))}
              </div>
            )}
          </div>
        </div>
      </section>
      <section className="base-map">
        <PanelBoundary>
          <Suspense fallback={<div className="map-message">Carregando mapa…</div>}>
            <BaseMap entries={saved} selectedId={selected} onSelect={select} />
          </Suspense>
        </PanelBoundary>
      </section>
      {removing && (
        <ConfirmDialog
          title="Remover imóvel"
          confirmLabel="Remover"
          onConfirm={() => {
            workspaceTabs.removeProperty(removing.id);
            if (selected === removing.id) setSelected(null);
            setRemoving(null);
          }}
          onCancel={cancelRemoval}
        >
          Remover o imóvel "{removing.name}" do sistema? Esta ação não pode ser desfeita. As abas abertas continuam.
        </ConfirmDialog>
      )}
    </div>
  );
}
