// PDFs are drawn by pdf.js into canvases, never handed to the browser's own viewer: a file
// named ".pdf" may hold anything, and nothing a user uploaded runs in this page's origin.
// pdf.js is its own chunk, loaded the first time a PDF is shown.

import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';

export const NO_CANVAS = 'Canvas 2D não suportado no browser';

type PdfJs = typeof import('pdfjs-dist');
export type PdfDocument = Awaited<ReturnType<PdfJs['getDocument']>['promise']>;

let loading: Promise<PdfJs> | null = null;

function pdfjs(): Promise<PdfJs> {
  loading ??= import('pdfjs-dist').then((lib) => {
    lib.GlobalWorkerOptions.workerSrc = workerUrl;
    return lib;
  });
  loading.catch(() => {
    loading = null;
  });
  return loading;
}

/** Opens the bytes as a PDF; rejects when they are not one. */
export async function openPdf(file: Blob): Promise<PdfDocument> {
  const lib = await pdfjs();
  const data = new Uint8Array(await file.arrayBuffer());
  // No eval (the desktop host's policy refuses it) and no scripts of the document.
  return lib.getDocument({ data, isEvalSupported: false, enableXfa: false, stopAtErrors: false }).promise;
}

/** Draws one page (1-based) into the canvas at the scale; returns its size in pixels. */
export async function renderPage(pdf: PdfDocument, pageNumber: number, canvas: HTMLCanvasElement, scale: number) {
  const page = await pdf.getPage(pageNumber);
  const viewport = page.getViewport({ scale });
  canvas.width = Math.ceil(viewport.width);
  canvas.height = Math.ceil(viewport.height);
  const context = canvas.getContext('2d');
  if (!context) throw new Error(NO_CANVAS);
  await page.render({ canvas, canvasContext: context, viewport }).promise;
  return { width: canvas.width, height: canvas.height };
}

export interface PdfPageImage {
  page: number;
  data_url: string;
  width: number;
  height: number;
}

/** Every page as a PNG data URL at the scale (default 2). */
export async function pdfToImages(
  file: Blob,
  scale = 2,
  onProgress?: (page: number, total: number) => void,
): Promise<PdfPageImage[]> {
  const probe = document.createElement('canvas');
  if (!probe.getContext('2d')) throw new Error(NO_CANVAS);
  const pdf = await openPdf(file);
  try {
    const out: PdfPageImage[] = [];
    for (let n = 1; n <= pdf.numPages; n++) {
      const canvas = document.createElement('canvas');
      const { width, height } = await renderPage(pdf, n, canvas, scale);
      out.push({ page: n, data_url: canvas.toDataURL('image/png'), width, height });
      onProgress?.(n, pdf.numPages);
    }
    return out;
  } finally {
    void pdf.destroy();
  }
}

/** The first page as a PNG data URL (thumbnails and the large site-plan view). */
export async function pdfFirstPage(file: Blob, scale = 2): Promise<string> {
  const pdf = await openPdf(file);
  try {
    const canvas = document.createElement('canvas');
    await renderPage(pdf, 1, canvas, scale);
    return canvas.toDataURL('image/png');
  } finally {
    void pdf.destroy();
  }
}
