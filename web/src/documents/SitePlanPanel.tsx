import { useEffect, useRef, useState } from 'react';
import { ConfirmDialog } from '../common/ConfirmDialog';
import { uuidV4 } from '../common/ids';
import { DETALHAMENTO_FOLDER_ID, DETALHAMENTO_FOLDER_NAME } from './record/defaults';
import type { DocEntry, DocumentsTree } from './record/shape';
import { ensureFolder, isImageDoc, isPdfDoc, putDocs, removeDoc, sitePlans, treeFromCache, withoutExtension } from './record/tree';
import { pdfFirstPage, pdfToImages } from './pdf';
import { documentFiles } from './store/documentsRuntime';
import { ZoomViewer } from './ZoomViewer';
import { Icon } from './icons';
import './documents.css';

const ACCEPT = '.pdf,.png,.jpg,.jpeg,.webp,application/pdf,image/*';

/** A plan as a picture this page can show: a PDF's first page drawn by pdf.js, an image as its own bytes. */
function usePlanPicture(propertyId: string, doc: DocEntry | undefined): string | null {
  const [picture, setPicture] = useState<{ id: string; src: string | null } | null>(null);
  useEffect(() => {
    if (!doc) return;
    let cancelled = false;
    let objectUrl: string | null = null;
    void (async () => {
      let src: string | null = null;
      try {
        if (doc.legacyImage) src = (await documentFiles.loadSitePlans(propertyId, [doc.id])).get(doc.id) ?? null;
        else {
          const blob = await documentFiles.loadDocument(propertyId, doc.id);
          if (blob && isPdfDoc(doc)) src = await pdfFirstPage(blob, 2);
          else if (blob) src = objectUrl = URL.createObjectURL(new Blob([blob], { type: doc.mime?.startsWith('image/') ? doc.mime : 'image/png' }));
        }
      } catch {
        src = null;
      }
      if (!cancelled) setPicture({ id: doc.id, src });
    })();
    return () => {
      cancelled = true;
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
  }, [propertyId, doc]);
  return picture && doc && picture.id === doc.id ? picture.src : null;
}

function Thumb({ propertyId, doc }: { propertyId: string; doc: DocEntry }) {
  const src = usePlanPicture(propertyId, doc);
  return src ? <img className="plans-thumb" src={src} alt="" /> : <span className="plans-thumb plans-thumb--empty" />;
}

/**
 * The "Implantação" panel: the PDFs and images of the folder "Detalhamento do Imóvel", one
 * shown large with zoom. Read-only where the thesis overview and the slides show it.
 */
export function SitePlanPanel(props: {
  propertyId: string;
  cache: unknown;
  update?: (change: (tree: DocumentsTree) => DocumentsTree) => void;
  readOnly?: boolean;
}) {
  const { propertyId, cache, update } = props;
  const readOnly = props.readOnly || !update;
  const plans = sitePlans(treeFromCache(cache));
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [zoom, setZoom] = useState<string[] | null>(null);
  const [removing, setRemoving] = useState<DocEntry | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const shown = plans.find((p) => p.id === selectedId) ?? plans[0];
  const picture = usePlanPicture(propertyId, shown);

  const upload = async (files: File[]) => {
    if (!update) return;
    setBusy(true);
    const added: DocEntry[] = [];
    for (const file of files) {
      const probe = { mime: file.type || null, filename: file.name, name: file.name };
      if (!isPdfDoc(probe) && !isImageDoc(probe)) continue;
      const id = uuidV4();
      try {
        await documentFiles.saveDocument(propertyId, id, file);
      } catch {
        continue;
      }
      added.push({
        id,
        name: withoutExtension(file.name),
        folderId: DETALHAMENTO_FOLDER_ID,
        filename: file.name,
        mime: file.type || null,
        size: file.size,
        added_at: new Date().toISOString(),
        geo: false,
      });
    }
    if (added.length > 0) {
      update((current) => putDocs(ensureFolder(current, DETALHAMENTO_FOLDER_ID, DETALHAMENTO_FOLDER_NAME), added));
      setSelectedId(added[0]?.id ?? null);
    }
    setBusy(false);
  };

  const openZoom = async () => {
    if (!shown) return;
    if (isPdfDoc(shown) && !shown.legacyImage) {
      const blob = await documentFiles.loadDocument(propertyId, shown.id);
      if (blob) setZoom((await pdfToImages(blob).catch(() => [])).map((p) => p.data_url));
    } else if (picture) setZoom([picture]);
  };

  return (
    <section className="plans">
      <aside className="plans-list">
        <header className="plans-head">
          <div>
            <strong>Implantação</strong>
            <span className="docs-count">{plans.length} arquivo(s)</span>
          </div>
          {!readOnly && (
            <button type="button" className="btn-primary" title="Subir .pdf ou .png" disabled={busy} onClick={() => input.current?.click()}>
              {busy ? 'Enviando…' : 'Subir'}
            </button>
          )}
        </header>
        {plans.length === 0 ? (
          <div className="docs-empty">
            <strong>Nenhuma planta {readOnly ? 'cadastrada' : 'ainda'}</strong>
            {!readOnly && <span>Suba .pdf ou .png — eles aparecem aqui e em Documentos → pasta "Detalhamento do Imóvel".</span>}
          </div>
        ) : (
          <ul className="docs-list">
            {plans.map((p) => (
              <li key={p.id} className={`docs-row plans-row${shown?.id === p.id ? ' is-selected' : ''}`} onClick={() => setSelectedId(p.id)}>
                <Thumb propertyId={propertyId} doc={p} />
                <span className="docs-name">{p.name}</span>
                {!readOnly && (
                  <button
                    type="button"
                    className="icon-btn docs-remove"
                    title="Remover"
                    onClick={(e) => {
                      e.stopPropagation();
                      setRemoving(p);
                    }}
                  >
                    <Icon name="close" />
                  </button>
                )}
              </li>
            ))}
          </ul>
        )}
      </aside>
      <div className="plans-stage">
        {shown ? (
          <>
            <header className="plans-stage-head">
              <button type="button" className="btn-ghost" title="Ampliar (zoom)" onClick={() => void openZoom()}>
                Zoom
              </button>
              <span className="docs-name">{shown.name}</span>
            </header>
            {picture ? <img className="plans-large" src={picture} alt={shown.name} /> : <div className="docs-viewer-note">Carregando planta…</div>}
          </>
        ) : (
          <div className="docs-viewer-note">
            {readOnly ? 'Nenhuma planta de implantação cadastrada.' : 'Suba uma planta de implantação (.pdf ou .png).'}
          </div>
        )}
      </div>
      <input
        ref={input}
        type="file"
        multiple
        hidden
        accept={ACCEPT}
        onChange={(e) => {
          const files = [...(e.currentTarget.files ?? [])];
          e.currentTarget.value = '';
          void upload(files);
        }}
      />
      {zoom && shown && <ZoomViewer images={zoom} name={shown.name} onClose={() => setZoom(null)} />}
      {removing && update && (
        <ConfirmDialog
          title="Remover arquivo"
          confirmLabel="Remover"
          onCancel={() => setRemoving(null)}
          onConfirm={() => {
            const doc = removing;
            setRemoving(null);
            update((current) => removeDoc(current, doc.id));
            void (doc.legacyImage ? documentFiles.deleteSitePlan(propertyId, doc.id) : documentFiles.deleteDocument(propertyId, doc.id));
          }}
        >
          Remover "{removing.name}"? Ele sai daqui e de Documentos.
        </ConfirmDialog>
      )}
    </section>
  );
}
