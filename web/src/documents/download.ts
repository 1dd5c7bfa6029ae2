// Saving a document to the user's disk. The bytes are typed as opaque so that, whatever the
// file holds, the browser saves it instead of showing it.

import { invokeHost, isDesktopHost } from '../common/host';

const RELEASE_AFTER_MS = 10_000;

export async function saveToDisk(fileName: string, content: Blob | string): Promise<void> {
  if (isDesktopHost()) {
    try {
      const path = await invokeHost<string | null>('dialog_save', { defaultName: fileName });
      if (!path) return;
      const blob = typeof content === 'string' ? await dataUrlBlob(content) : content;
      await invokeHost('salvar_bytes', { path, content: Array.from(new Uint8Array(await blob.arrayBuffer())) });
      return;
    } catch {
      // Falls through to the browser download.
    }
  }
  const blob = typeof content === 'string' ? await dataUrlBlob(content) : content;
  const url = URL.createObjectURL(new Blob([blob], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), RELEASE_AFTER_MS);
}

/** A data URL's bytes, decoded here rather than fetched. */
export async function dataUrlBlob(dataUrl: string): Promise<Blob> {
  const comma = dataUrl.indexOf(',');
  const head = dataUrl.slice(0, comma);
  const body = dataUrl.slice(comma + 1);
  const type = /^data:([^;,]*)/.exec(head)?.[1] || 'application/octet-stream';
  if (head.endsWith(';base64')) {
    const raw = atob(body);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return new Blob([bytes], { type });
  }
  return new Blob([decodeURIComponent(body)], { type });
}
