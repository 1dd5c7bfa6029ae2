// The closed set of failures of local persistence that reach the user.

export const STORAGE_ERROR_EVENT = 'orv:storage-error';

export const QUOTA_MESSAGE =
  'Armazenamento local cheio — não deu pra salvar o imóvel. Libere espaço excluindo imóveis antigos da base (exporte em JSON antes, se quiser guardá-los) e tente de novo.';

export function localSaveFailedMessage(message: string): string {
  return `Falha ao salvar no armazenamento local: ${message}`;
}

/** Quota errors carry different names per engine; older ones only the legacy code 22. */
export function isQuotaError(error: unknown): boolean {
  if (typeof error !== 'object' || error === null) return false;
  const { name, code } = error as { name?: unknown; code?: unknown };
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || code === 22;
}

/** The error a failed local save of the property list is reported with. */
export function localSaveError(error: unknown): Error {
  if (isQuotaError(error)) return new Error(QUOTA_MESSAGE);
  const message = error instanceof Error ? error.message : String(error);
  return new Error(localSaveFailedMessage(message));
}

export function reportStorageError(error: unknown, target: EventTarget = window): void {
  const detail = error instanceof Error ? error.message : String(error);
  target.dispatchEvent(new CustomEvent(STORAGE_ERROR_EVENT, { detail }));
}
