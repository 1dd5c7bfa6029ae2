import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type DragEvent, type ReactNode } from 'react';
import { ConfirmDialog } from '../common/ConfirmDialog';
import { Dialog } from '../common/Dialog';
import { uuidV4 } from '../common/ids';
import { openOutgoingLink } from '../common/outgoingLink';
import { useStore } from '../common/store';
import { DocumentViewer, NOT_FOUND } from './DocumentViewer';
import { Icon, type IconName } from './icons';
import { saveToDisk } from './download';
import { hasLayerContent, readGeoLayer, type GeoLayerContent } from './geoLayers';
import type { MapLayer } from './LayersMap';
import { GEO_FORMATS_LABEL, ROOT_LABEL } from './record/defaults';
import type { DocEntry, DocFolder, DocumentsTree } from './record/shape';
import {
  addFolder,
  ancestorsOf,
  deleteFolder,
  effectiveFolderId,
  folderTotals,
  isImageDoc,
  isPdfDoc,
  linkDoc,
  moveDoc,
  nextLayerColor,
  normalizeTree,
  patchDoc,
  putDocs,
  removeDoc,
  renameDoc,
  renameFolder,
  treeFromCache,
  withoutExtension,
} from './record/tree';
import { documentFiles } from './store/documentsRuntime';
import './documents.css';

const LayersMap = lazy(() => import('./LayersMap'));

const HOVER_OPEN_MS = 800;
const DRAG_TYPE = 'application/x-orv-doc';

export interface DocumentsTabProps {
  propertyId: string;
  /** The record's `detalhamento.cache` (the tree is its `projetos` entry). */
  cache: unknown;
  /** The terrain geometry drawn under the layers. */
  terrain: unknown;
  /** Applies a change to the tree as it is in the record at that moment. */
  update: (change: (tree: DocumentsTree) => DocumentsTree) => void;
  isAdmin: boolean;
  /** Loads a saved feasibility snapshot into its tab. */
  onOpenSnapshot?: (doc: DocEntry) => void;
  mapSettings: { styleUrl: string | null; token: string | null };
}

type Menu = { x: number; y: number } & ({ kind: 'folder'; folderId: string | null } | { kind: 'doc'; docId: string });
type Confirm = { kind: 'folder'; folder: DocFolder } | { kind: 'doc'; doc: DocEntry };

const two = (n: number) => String(n).padStart(2, '0');

function docIcon(doc: DocEntry): IconName {
  if (doc.kind === 'link') return 'link';
  if (doc.kind === 'viabilidade') return 'chart';
  if (doc.legacyImage || isImageDoc(doc)) return 'image';
  if (isPdfDoc(doc)) return 'pdf';
  return 'file';
}

export function DocumentsTab(props: DocumentsTabProps) {
  const { propertyId, cache, terrain, update, isAdmin, onOpenSnapshot, mapSettings } = props;
  const tree = useMemo(() => treeFromCache(cache), [cache]);
  const pending = useStore(documentFiles.pending, (s) => s);
  const [open, setOpen] = useState<Set<string>>(new Set());
  const [renaming, setRenaming] = useState<{ kind: 'folder' | 'doc'; id: string } | null>(null);
  const [menu, setMenu] = useState<Menu | null>(null);
  const [confirm, setConfirm] = useState<Confirm | null>(null);
  const [linkFolder, setLinkFolder] = useState<{ folderId: string | null } | null>(null);
  const [busy, setBusy] = useState(false);
  const [messages, setMessages] = useState<string[]>([]);
  const [viewing, setViewing] = useState<string | null>(null);
  const [maximized, setMaximized] = useState(false);
  const [focus, setFocus] = useState<{ id: string; nonce: number } | null>(null);
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const jsonInput = useRef<HTMLInputElement>(null);
  const uploadTarget = useRef<string | null>(null);
  const jsonTarget = useRef<string | null>(null);
  const hoverTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // Opening the tab normalises the tree once; nothing is written when nothing changed.
  useEffect(() => {
    update((current) => normalizeTree(current, uuidV4).tree);
  }, [propertyId, update]);

  const unsynced = useMemo(
    () => new Set(pending.filter((p) => p.op === 'put' && p.propertyId === propertyId).map((p) => p.docId)),
    [pending, propertyId],
  );

  const openFolders = (ids: (string | null)[]) =>
    setOpen((s) => {
      const next = new Set(s);
      for (const id of ids) if (id !== null) next.add(id);
      return next;
    });

  // ---- uploads ----

  const upload = useCallback(
    async (files: readonly File[], folderId: string | null) => {
      if (files.length === 0) return;
      setBusy(true);
      const failed: string[] = [];
      const added: DocEntry[] = [];
      try {
        for (const file of files) {
          const id = uuidV4();
          try {
            await documentFiles.saveDocument(propertyId, id, file);
          } catch {
            failed.push(`Falha ao salvar "${file.name}".`);
            continue;
          }
          const layer = await readGeoLayer(file);
          const geo = hasLayerContent(layer);
          added.push({
            id,
            name: withoutExtension(file.name),
            folderId,
            filename: file.name,
            mime: file.type || null,
            size: file.size,
            added_at: new Date().toISOString(),
            geo,
            ...(geo ? { visible: true } : {}),
          });
        }
        if (added.length > 0) {
          update((current) => {
            let geoSoFar = 0;
            const docs = added.map((d) => (d.geo ? { ...d, color: nextLayerColor(current, geoSoFar++) } : d));
            return putDocs(current, docs);
          });
          openFolders([folderId, ...ancestorsOf(tree, folderId)]);
        }
      } finally {
        setBusy(false);
        setMessages(failed);
      }
    },
    [propertyId, update, tree],
  );

  const pickFiles = (folderId: string | null) => {
    uploadTarget.current = folderId;
    fileInput.current?.click();
  };

  // ---- documents ----

  const loadContent = useCallback(
    async (doc: DocEntry): Promise<Blob | string | null> => {
      if (doc.legacyImage) return (await documentFiles.loadSitePlans(propertyId, [doc.id])).get(doc.id) ?? null;
      return documentFiles.loadDocument(propertyId, doc.id);
    },
    [propertyId],
  );

  const download = async (doc: DocEntry) => {
    const content = await loadContent(doc);
    if (content === null) {
      setMessages([NOT_FOUND]);
      return;
    }
    await saveToDisk(doc.filename || doc.name, content);
  };

  const openDoc = (doc: DocEntry) => {
    if (doc.kind === 'link') void openOutgoingLink(doc.url ?? '');
    else if (doc.kind === 'viabilidade') openSnapshot(doc);
    else setViewing(doc.id);
  };

  const openSnapshot = (doc: DocEntry) => {
    update((current) => ({ ...current, openViabId: doc.id }));
    onOpenSnapshot?.(doc);
  };

  const removeConfirmed = async (doc: DocEntry) => {
    if (viewing === doc.id) setViewing(null);
    update((current) => removeDoc(current, doc.id));
    if (doc.legacyImage) await documentFiles.deleteSitePlan(propertyId, doc.id);
    else if (!doc.kind) await documentFiles.deleteDocument(propertyId, doc.id);
  };

  const attachJson = async (file: File, docId: string) => {
    try {
      const parsed: unknown = JSON.parse(await file.text());
      update((current) => patchDoc(current, docId, { dados_json: parsed }));
    } catch {
      setMessages(['Arquivo .json inválido.']);
    }
  };

  // ---- drag and drop ----

  const onDragOver = (event: DragEvent, targetId: string | null, folder?: DocFolder) => {
    const types = event.dataTransfer.types;
    if (!types.includes(DRAG_TYPE) && !types.includes('Files')) return;
    event.preventDefault();
    const key = targetId ?? '__root__';
    if (dropTarget !== key) {
      setDropTarget(key);
      if (hoverTimer.current) clearTimeout(hoverTimer.current);
      hoverTimer.current = null;
      const hasChildren = folder && tree.folders.some((f) => f.parentId === folder.id);
      if (folder && hasChildren && !open.has(folder.id)) {
        hoverTimer.current = setTimeout(() => openFolders([folder.id]), HOVER_OPEN_MS);
      }
    }
  };

  const onDrop = (event: DragEvent, folderId: string | null) => {
    event.preventDefault();
    event.stopPropagation();
    setDropTarget(null);
    if (hoverTimer.current) clearTimeout(hoverTimer.current);
    const docId = event.dataTransfer.getData(DRAG_TYPE);
    if (docId) update((current) => moveDoc(current, docId, folderId));
    else if (event.dataTransfer.files.length > 0) void upload([...event.dataTransfer.files], folderId);
  };

  // ---- layers ----

  const geoDocs = tree.docs.filter((d) => d.geo);
  const [contents, setContents] = useState<Map<string, GeoLayerContent>>(new Map());
  const geoKey = geoDocs.map((d) => d.id).join('|');
  useEffect(() => {
    let cancelled = false;
    void (async () => {
      const next = new Map<string, GeoLayerContent>();
      for (const doc of geoDocs) {
        const blob = await documentFiles.loadDocument(propertyId, doc.id);
        const layer = blob ? await readGeoLayer(new File([blob], doc.filename || `${doc.name}.geojson`)) : null;
        if (layer && hasLayerContent(layer)) next.set(doc.id, layer);
      }
      if (!cancelled) setContents(next);
    })();
    return () => {
      cancelled = true;
    };
    // Read again only when the set of geographic documents changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [geoKey, propertyId]);

  const mapLayers: MapLayer[] = geoDocs.flatMap((d) => {
    const content = contents.get(d.id);
    return content ? [{ id: d.id, name: d.name, color: d.color ?? '#39B0FF', visible: d.visible !== false, content }] : [];
  });
  const toggleLayer = (id: string) =>
    update((current) => patchDoc(current, id, { visible: current.docs.find((d) => d.id === id)?.visible === false }));

  // ---- rendering ----

  const totals = folderTotals(tree);
  const viewed = viewing ? tree.docs.find((d) => d.id === viewing) : undefined;

  const renameInput = (initial: string, commit: (name: string) => void) => (
    <input
      className="docs-rename"
      autoFocus
      defaultValue={initial}
      aria-label="Nome"
      onFocus={(e) => e.currentTarget.select()}
      onBlur={(e) => {
        commit(e.currentTarget.value);
        setRenaming(null);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.currentTarget.blur();
        if (e.key === 'Escape') setRenaming(null);
      }}
    />
  );

  const docRow = (doc: DocEntry, depth: number) => {
    const isRenaming = renaming?.kind === 'doc' && renaming.id === doc.id;
    return (
      <li
        key={doc.id}
        className={`docs-row docs-doc${viewing === doc.id ? ' is-selected' : ''}`}
        style={{ paddingLeft: 10 + depth * 16 }}
        title="Clique duplo abre · arraste a linha pra mover de pasta"
        draggable={!isRenaming}
        data-doc-id={doc.id}
        onDragStart={(e) => {
          e.dataTransfer.setData(DRAG_TYPE, doc.id);
          e.dataTransfer.effectAllowed = 'move';
        }}
        onDoubleClick={() => openDoc(doc)}
        onContextMenu={(e) => {
          // Only administrators have a menu on documents; the folder menu is not theirs either.
          e.stopPropagation();
          if (!isAdmin) return;
          e.preventDefault();
          setMenu({ kind: 'doc', docId: doc.id, x: e.clientX, y: e.clientY });
        }}
      >
        <span className="docs-icon" aria-hidden>
          {doc.geo ? <span className="docs-layer-swatch" style={{ background: doc.color }} /> : <Icon name={docIcon(doc)} />}
        </span>
        {isRenaming ? (
          renameInput(doc.name, (name) => update((current) => renameDoc(current, doc.id, name)))
        ) : (
          <span className="docs-name">{doc.name}</span>
        )}
        {unsynced.has(doc.id) && (
          <span className="docs-badge docs-badge--warn" title="O arquivo ainda não está na plataforma; será enviado quando ela responder.">
            não sincronizado
          </span>
        )}
        {doc.dados_json !== undefined && doc.dados_json !== null && (
          <span className="docs-badge" title="Tem JSON anexado (admin)">
            json
          </span>
        )}
        <span className="docs-actions">
          {doc.geo && (
            <>
              <button
                type="button"
                className="icon-btn"
                title={doc.visible === false ? 'Mostrar no mapa' : 'Ocultar do mapa'}
                onClick={() => toggleLayer(doc.id)}
              >
                <Icon name={doc.visible === false ? 'eyeOff' : 'eye'} />
              </button>
              <button
                type="button"
                className="icon-btn"
                title="Centralizar no mapa"
                onClick={() => {
                  setViewing(null);
                  setFocus({ id: doc.id, nonce: Date.now() });
                }}
              >
                <Icon name="target" />
              </button>
            </>
          )}
          <button type="button" className="icon-btn" title="Renomear" onClick={() => setRenaming({ kind: 'doc', id: doc.id })}>
            <Icon name="pencil" />
          </button>
          {doc.kind === 'link' ? (
            <button type="button" className="icon-btn" title="Abrir link" onClick={() => void openOutgoingLink(doc.url ?? '')}>
              <Icon name="open" />
            </button>
          ) : doc.kind === 'viabilidade' ? (
            <button type="button" className="icon-btn" title="Abrir na Viabilidade" onClick={() => openSnapshot(doc)}>
              <Icon name="open" />
            </button>
          ) : (
            <button type="button" className="icon-btn" title="Baixar" onClick={() => void download(doc)}>
              <Icon name="download" />
            </button>
          )}
          <button type="button" className="icon-btn docs-remove" title="Remover" onClick={() => setConfirm({ kind: 'doc', doc })}>
            <Icon name="close" />
          </button>
        </span>
      </li>
    );
  };

  const folderBranch = (folder: DocFolder, depth: number): ReactNode => {
    const isOpen = open.has(folder.id);
    const total = totals.get(folder.id) ?? 0;
    const children = tree.folders.filter((f) => f.parentId === folder.id);
    const docs = tree.docs.filter((d) => effectiveFolderId(tree, d) === folder.id);
    const isRenaming = renaming?.kind === 'folder' && renaming.id === folder.id;
    return (
      <li key={folder.id} className="docs-folder-item">
        <div
          className={`docs-row docs-folder${dropTarget === folder.id ? ' is-drop' : ''}`}
          style={{ paddingLeft: 10 + depth * 16 }}
          data-folder-id={folder.id}
          onClick={() =>
            setOpen((s) => {
              const next = new Set(s);
              if (next.has(folder.id)) next.delete(folder.id);
              else next.add(folder.id);
              return next;
            })
          }
          onContextMenu={(e) => {
            e.preventDefault();
            e.stopPropagation();
            setMenu({ kind: 'folder', folderId: folder.id, x: e.clientX, y: e.clientY });
          }}
          onDragOver={(e) => onDragOver(e, folder.id, folder)}
          onDragLeave={() => setDropTarget(null)}
          onDrop={(e) => onDrop(e, folder.id)}
        >
          <span className="docs-caret" aria-hidden>
            {isOpen ? '▾' : '▸'}
          </span>
          <span className="docs-icon" aria-hidden>
            <Icon name="folder" />
          </span>
          {isRenaming ? (
            renameInput(folder.name, (name) => update((current) => renameFolder(current, folder.id, name)))
          ) : (
            <span className="docs-name">{folder.name}</span>
          )}
          <span className={`docs-total${total > 0 ? ' is-positive' : ' is-zero'}`}>({two(total)})</span>
        </div>
        {isOpen && (children.length > 0 || docs.length > 0) && (
          <ul className="docs-list">
            {children.map((c) => folderBranch(c, depth + 1))}
            {docs.map((d) => docRow(d, depth + 1))}
          </ul>
        )}
      </li>
    );
  };

  const topFolders = tree.folders.filter((f) => f.parentId === null || !tree.folders.some((p) => p.id === f.parentId));
  const rootDocs = tree.docs.filter((d) => effectiveFolderId(tree, d) === null);

  const newFolder = (parentId: string | null) => {
    const id = uuidV4();
    update((current) => addFolder(current, parentId, id));
    if (parentId) openFolders([parentId, ...ancestorsOf(tree, parentId)]);
    setRenaming({ kind: 'folder', id });
  };

  const menuFolder = menu?.kind === 'folder' ? tree.folders.find((f) => f.id === menu.folderId) : undefined;
  const menuDoc = menu?.kind === 'doc' ? tree.docs.find((d) => d.id === menu.docId) : undefined;

  return (
    <div className="docs-tab" onClick={() => setMenu(null)}>
      <aside
        className={`docs-tree${maximized && viewed ? ' is-hidden' : ''}`}
        onContextMenu={(e) => {
          e.preventDefault();
          setMenu({ kind: 'folder', folderId: null, x: e.clientX, y: e.clientY });
        }}
      >
        <header className="docs-tree-head">
          <div>
            <h2>Documentos</h2>
            <span className="docs-count">
              {tree.docs.length} documento(s)
              {geoDocs.length > 0 && ` · ${geoDocs.length} no mapa`}
            </span>
          </div>
          <button type="button" className="btn-ghost" title="Nova pasta" onClick={() => newFolder(null)}>
            Pasta
          </button>
          <button type="button" className="btn-primary" disabled={busy} onClick={() => pickFiles(null)}>
            {busy ? 'Enviando…' : 'Arquivo'}
          </button>
        </header>
        {messages.length > 0 && (
          <div className="docs-messages" role="alert">
            {messages.map((m, i) => (
              <p key={i}>{m}</p>
            ))}
            <button type="button" className="icon-btn" title="Fechar" onClick={() => setMessages([])}>
              <Icon name="close" />
            </button>
          </div>
        )}
        <div
          className={`docs-tree-body${dropTarget === '__root__' ? ' is-drop' : ''}`}
          onDragOver={(e) => onDragOver(e, null)}
          onDragLeave={(e) => {
            if (e.currentTarget === e.target) setDropTarget(null);
          }}
          onDrop={(e) => onDrop(e, null)}
        >
          {tree.docs.length === 0 && (
            <div className="docs-empty">
              <strong>Nenhum documento ainda</strong>
              <span>Imagens, PDF, Excel, Word, KMZ/DXF/GeoJSON… qualquer arquivo.</span>
              <button type="button" className="btn-ghost" onClick={() => pickFiles(null)}>
                Subir arquivo
              </button>
            </div>
          )}
          <ul className="docs-list">{topFolders.map((f) => folderBranch(f, 0))}</ul>
          {rootDocs.length > 0 && (
            <>
              {tree.folders.length > 0 && <div className="docs-root-label">{ROOT_LABEL}</div>}
              <ul className="docs-list">{rootDocs.map((d) => docRow(d, 0))}</ul>
            </>
          )}
        </div>
        <footer className="docs-tree-foot">
          Botão direito numa pasta: nova subpasta, renomear, excluir. Geográficos plotam no mapa: {GEO_FORMATS_LABEL}.
        </footer>
      </aside>
      <div className="docs-side">
        {viewed ? (
          <DocumentViewer
            doc={viewed}
            load={() => loadContent(viewed)}
            maximized={maximized}
            onToggleMaximized={() => setMaximized((m) => !m)}
            onClose={() => {
              setViewing(null);
              setMaximized(false);
            }}
            onDownload={() => void download(viewed)}
            onOpenLink={() => void openOutgoingLink(viewed.url ?? '')}
          />
        ) : (
          <Suspense fallback={<div className="docs-map-message">Carregando mapa…</div>}>
            <LayersMap terrain={terrain} layers={mapLayers} focus={focus} onToggle={toggleLayer} settings={mapSettings} />
          </Suspense>
        )}
      </div>

      <input
        ref={fileInput}
        type="file"
        multiple
        hidden
        data-testid="docs-file-input"
        onChange={(e) => {
          const files = [...(e.currentTarget.files ?? [])];
          e.currentTarget.value = '';
          void upload(files, uploadTarget.current);
        }}
      />
      <input
        ref={jsonInput}
        type="file"
        accept=".json,application/json"
        hidden
        onChange={(e) => {
          const file = e.currentTarget.files?.[0];
          e.currentTarget.value = '';
          if (file && jsonTarget.current) void attachJson(file, jsonTarget.current);
        }}
      />

      {menu && (
        <ul className="docs-menu" role="menu" style={{ left: menu.x, top: menu.y }} onClick={(e) => e.stopPropagation()}>
          {menu.kind === 'folder' ? (
            <>
              <MenuItem label={menu.folderId ? 'Nova subpasta' : 'Nova pasta'} onPick={() => (setMenu(null), newFolder(menu.folderId))} />
              <MenuItem label={menu.folderId ? 'Subir arquivo aqui' : 'Subir arquivo'} onPick={() => (setMenu(null), pickFiles(menu.folderId))} />
              <MenuItem label="Adicionar link" onPick={() => (setMenu(null), setLinkFolder({ folderId: menu.folderId }))} />
              {menuFolder && (
                <>
                  <MenuItem label="Renomear" onPick={() => (setMenu(null), setRenaming({ kind: 'folder', id: menuFolder.id }))} />
                  <MenuItem label="Excluir pasta" danger onPick={() => (setMenu(null), setConfirm({ kind: 'folder', folder: menuFolder }))} />
                </>
              )}
            </>
          ) : (
            menuDoc && (
              <>
                <MenuItem
                  label={menuDoc.dados_json != null ? 'Trocar JSON…' : 'Anexar JSON…'}
                  onPick={() => {
                    setMenu(null);
                    jsonTarget.current = menuDoc.id;
                    jsonInput.current?.click();
                  }}
                />
                {menuDoc.dados_json != null && (
                  <MenuItem
                    label="Remover JSON"
                    onPick={() => {
                      setMenu(null);
                      update((current) => ({ ...current, docs: current.docs.map((d) => (d.id === menuDoc.id ? withoutJson(d) : d)) }));
                    }}
                  />
                )}
              </>
            )
          )}
        </ul>
      )}

      {confirm?.kind === 'folder' && (
        <ConfirmDialog
          title="Excluir pasta"
          confirmLabel="Excluir"
          onCancel={() => setConfirm(null)}
          onConfirm={() => {
            const id = confirm.folder.id;
            setConfirm(null);
            update((current) => deleteFolder(current, id));
          }}
        >
          Excluir esta pasta? Os documentos dentro dela (e das subpastas) voltam para a raiz.
        </ConfirmDialog>
      )}
      {confirm?.kind === 'doc' && (
        <ConfirmDialog
          title="Remover documento"
          confirmLabel="Remover"
          onCancel={() => setConfirm(null)}
          onConfirm={() => {
            const doc = confirm.doc;
            setConfirm(null);
            void removeConfirmed(doc);
          }}
        >
          Remover "{confirm.doc.name}"?
        </ConfirmDialog>
      )}
      {linkFolder && (
        <LinkDialog
          onCancel={() => setLinkFolder(null)}
          onAdd={(url, name) => {
            const folderId = linkFolder.folderId;
            setLinkFolder(null);
            update((current) => putDocs(current, [linkDoc(url, name, folderId, uuidV4())]));
            openFolders([folderId, ...ancestorsOf(tree, folderId)]);
          }}
        />
      )}
    </div>
  );
}

function withoutJson(doc: DocEntry): DocEntry {
  const { dados_json: _dropped, ...rest } = doc;
  void _dropped;
  return rest;
}

function MenuItem({ label, onPick, danger }: { label: string; onPick: () => void; danger?: boolean }) {
  return (
    <li role="menuitem">
      <button type="button" className={danger ? 'is-danger' : undefined} onClick={onPick}>
        {label}
      </button>
    </li>
  );
}

function LinkDialog({ onAdd, onCancel }: { onAdd: (url: string, name: string) => void; onCancel: () => void }) {
  const [url, setUrl] = useState('');
  const [name, setName] = useState('');
  return (
    <Dialog
      label="Adicionar link"
      className="docs-link-dialog"
      onCancel={onCancel}
      onSubmit={() => {
        if (url.trim()) onAdd(url, name);
      }}
    >
      <input autoFocus aria-label="Endereço" placeholder="https://…" value={url} onChange={(e) => setUrl(e.target.value)} />
      <input aria-label="Nome" placeholder="Nome do link (ex.: Drive, Matrícula online…)" value={name} onChange={(e) => setName(e.target.value)} />
      <div className="orv-dialog-actions">
        <button type="submit" className="btn-primary" disabled={!url.trim()}>
          Adicionar
        </button>
        <button type="button" className="btn-ghost" onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </Dialog>
  );
}
