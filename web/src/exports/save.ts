// Saving a file: the host's save dialog and write commands inside the desktop window, a
// download in a browser. A failure rejects with the reason, so the view can show it; a
// cancelled dialog resolves quietly.
import { invokeHost, isDesktopHost } from '../common/host';

export type SaveOutcome = 'saved' | 'downloaded' | 'cancelled';

export const XLSX_MIME = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

export interface FileFilter {
  name: string;
  ext: string;
}

/** The text shown next to the action when a save fails. */
export function saveErrorText(error: unknown): string {
  const reason = error instanceof Error ? error.message : String(error);
  return `Não foi possível salvar o arquivo: ${reason}`;
}

export class SaveError extends Error {
  constructor(cause: unknown) {
    super(saveErrorText(cause));
    this.name = 'SaveError';
  }
}

async function askPath(fileName: string, filter: FileFilter): Promise<string | null> {
  const path = await invokeHost<string | null>('dialog_save', {
    defaultName: fileName,
    filters: [{ name: filter.name, extensions: [filter.ext] }],
  });
  return typeof path === 'string' && path ? path : null;
}

function download(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  try {
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function save(
  fileName: string,
  filter: FileFilter,
  write: (path: string) => Promise<unknown>,
  blob: () => Blob,
): Promise<SaveOutcome> {
  try {
    if (isDesktopHost()) {
      const path = await askPath(fileName, filter);
      if (path === null) return 'cancelled';
      await write(path);
      return 'saved';
    }
    download(blob(), fileName);
    return 'downloaded';
  } catch (error) {
    console.error(`Falha ao salvar ${fileName}:`, error);
    throw new SaveError(error);
  }
}

export function saveXlsx(bytes: Uint8Array, fileName: string): Promise<SaveOutcome> {
  return save(
    fileName,
    { name: 'Excel', ext: 'xlsx' },
    (path) => invokeHost('salvar_bytes', { path, content: Array.from(bytes) }),
    () => new Blob([bytes as Uint8Array<ArrayBuffer>], { type: XLSX_MIME }),
  );
}

export function saveTextFile(text: string, fileName: string, filter: FileFilter, mimeType: string): Promise<SaveOutcome> {
  return save(
    fileName,
    filter,
    (path) => invokeHost('salvar_texto', { path, content: text }),
    () => new Blob([text], { type: mimeType }),
  );
}

export function saveJson(value: unknown, fileName: string): Promise<SaveOutcome> {
  return saveTextFile(JSON.stringify(value, null, 2), fileName, { name: 'JSON', ext: 'json' }, 'application/json');
}
