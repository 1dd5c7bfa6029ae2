import { useEffect, useRef, useState } from 'react';
import type { DocEntry } from './record/shape';
import { isImageDoc, isPdfDoc } from './record/tree';
import { openPdf, pdfToImages, renderPage, type PdfDocument } from './pdf';
import { ZoomViewer } from './ZoomViewer';

export const NOT_FOUND = 'Arquivo não encontrado no armazenamento local deste navegador.';
const PDF_FAILED = 'Não foi possível abrir este arquivo como PDF.';
const PAGE_SCALE = 1.5;

type Loaded = { state: 'loading' } | { state: 'missing' } | { state: 'ready'; blob: Blob } | { state: 'image'; src: string };

/**
 * The file's content as something this page can show safely: an image only through <img>
 * (never a frame, never a navigation), a PDF only through pdf.js.
 */
function useContent(doc: DocEntry, load: () => Promise<Blob | string | null>): Loaded {
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  useEffect(() => {
    let cancelled = false;
    let objectUrl: string | null = null;
    void load().then((content) => {
      if (cancelled) return;
      if (content === null) setLoaded({ state: 'missing' });
      else if (typeof content === 'string') setLoaded({ state: 'image', src: content });
      else if (isPdfDoc(doc)) setLoaded({ state: 'ready', blob: content });
      else {
        const type = doc.mime?.startsWith('image/') ? doc.mime : 'image/png';
        objectUrl = URL.createObjectURL(new Blob([content], { type }));
        setLoaded({ state: 'image', src: objectUrl });
      }
    });
    return () => {
      cancelled = true;
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
    // Mounted once per document (keyed by its id).
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return loaded;
}

function PdfPages({ blob, name, onDownload }: { blob: Blob; name: string; onDownload: () => void }) {
  const host = useRef<HTMLDivElement>(null);
  const [pdf, setPdf] = useState<PdfDocument | null>(null);
  const [failed, setFailed] = useState(false);
  const [zoom, setZoom] = useState<string[] | null>(null);
  const [zooming, setZooming] = useState(false);

  useEffect(() => {
    let cancelled = false;
    let opened: PdfDocument | null = null;
    openPdf(blob)
      .then((doc) => {
        opened = doc;
        if (cancelled) void doc.destroy();
        else setPdf(doc);
      })
      .catch(() => {
        if (!cancelled) setFailed(true);
      });
    return () => {
      cancelled = true;
      void opened?.destroy();
    };
  }, [blob]);

  useEffect(() => {
    const target = host.current;
    if (!pdf || !target) return;
    let cancelled = false;
    target.replaceChildren();
    void (async () => {
      for (let n = 1; n <= pdf.numPages && !cancelled; n++) {
        const canvas = document.createElement('canvas');
        canvas.className = 'docs-pdf-page';
        canvas.setAttribute('aria-label', `${name} — página ${n}`);
        target.appendChild(canvas);
        try {
          await renderPage(pdf, n, canvas, PAGE_SCALE);
        } catch {
          if (!cancelled) setFailed(true);
          return;
        }
      }
    })();
    return () => {
      cancelled = true;
    };
  }, [pdf, name]);

  if (failed) return <NoPreview onDownload={onDownload} text={PDF_FAILED} />;
  return (
    <>
      {!pdf && <div className="docs-viewer-note">Carregando PDF…</div>}
      {pdf && (
        <button
          type="button"
          className="btn-ghost docs-zoom-open"
          title="Ampliar (zoom)"
          disabled={zooming}
          onClick={() => {
            setZooming(true);
            void pdfToImages(blob)
              .then((pages) => setZoom(pages.map((p) => p.data_url)))
              .catch(() => setFailed(true))
              .finally(() => setZooming(false));
          }}
        >
          Zoom
        </button>
      )}
      <div className="docs-pdf" ref={host} data-pdf-pages={pdf?.numPages ?? 0} />
      {zoom && <ZoomViewer images={zoom} name={name} onClose={() => setZoom(null)} />}
    </>
  );
}

export function DocumentViewer(props: {
  doc: DocEntry;
  load: () => Promise<Blob | string | null>;
  maximized: boolean;
  onToggleMaximized: () => void;
  onClose: () => void;
  onDownload: () => void;
  onOpenLink: () => void;
}) {
  const { doc, maximized } = props;
  const isLink = doc.kind === 'link';
  const title = doc.name || 'Documento';
  return (
    <section className={`docs-viewer${maximized ? ' is-maximized' : ''}`} aria-label={title}>
      <header className="docs-viewer-head">
        <strong className="docs-viewer-title">{title}</strong>
        {isLink ? (
          <button type="button" className="btn-ghost" onClick={props.onOpenLink}>
            Abrir
          </button>
        ) : (
          <button type="button" className="btn-ghost" onClick={props.onDownload}>
            Baixar
          </button>
        )}
        <button type="button" className="btn-ghost" onClick={props.onToggleMaximized}>
          {maximized ? 'Restaurar' : 'Maximizar'}
        </button>
        <button type="button" className="btn-ghost" onClick={props.onClose}>
          Fechar
        </button>
      </header>
      <div className="docs-viewer-body">
        {isLink ? (
          <div className="docs-viewer-note">
            <p>Este item é um link externo.</p>
            <button type="button" className="btn-primary" onClick={props.onOpenLink}>
              Abrir link
            </button>
          </div>
        ) : doc.legacyImage || isPdfDoc(doc) || isImageDoc(doc) ? (
          <FileContent key={doc.id} {...props} />
        ) : (
          <NoPreview onDownload={props.onDownload} />
        )}
      </div>
    </section>
  );
}

function NoPreview({ onDownload, text = 'Sem pré-visualização para este tipo de arquivo.' }: { onDownload: () => void; text?: string }) {
  return (
    <div className="docs-viewer-note">
      <p>{text}</p>
      <button type="button" className="btn-primary" onClick={onDownload}>
        Baixar arquivo
      </button>
    </div>
  );
}

function FileContent({ doc, load, onDownload }: { doc: DocEntry; load: () => Promise<Blob | string | null>; onDownload: () => void }) {
  const content = useContent(doc, load);
  const [zoom, setZoom] = useState(false);
  if (content.state === 'loading') return <div className="docs-viewer-note">{isPdfDoc(doc) ? 'Carregando PDF…' : 'Carregando…'}</div>;
  if (content.state === 'missing') return <div className="docs-viewer-note">{NOT_FOUND}</div>;
  if (content.state === 'ready') {
    return <PdfPages blob={content.blob} name={doc.name} onDownload={onDownload} />;
  }
  return (
    <>
      <button type="button" className="btn-ghost docs-zoom-open" title="Ampliar (zoom)" onClick={() => setZoom(true)}>
        Zoom
      </button>
      <img className="docs-viewer-image" src={content.src} alt={doc.name} />
      {zoom && <ZoomViewer images={[content.src]} name={doc.name} onClose={() => setZoom(false)} />}
    </>
  );
}
