import type { PermissionHolder } from '../common/permissions';
import type { CrmSubtab, ModeKey } from './modes';

export const NAV_EVENTS: readonly { name: string; mode: ModeKey; crmSubtab?: CrmSubtab }[] = [
  { name: 'orv:nav-teses', mode: 'teses' },
  { name: 'orv:nav-imoveis', mode: 'imoveis' },
  { name: 'orv:nav-empresas', mode: 'empresas' },
  { name: 'orv:nav-crm-stage', mode: 'empresas', crmSubtab: 'stage' },
];

export const STORAGE_ERROR_EVENT = 'orv:storage-error';
export const LIVE_SYNC_EVENT = 'orv:live-sync';
export const STORAGE_ERROR_FALLBACK =
  'Não foi possível salvar no armazenamento. Feche imóveis não usados (ou exporte em JSON) e tente de novo.';

export function storageErrorMessage(detail: unknown): string {
  return typeof detail === 'string' && detail.trim() !== '' ? detail : STORAGE_ERROR_FALLBACK;
}

/** Wires the window-level events to the shell; returns the function that removes them. */
export function installShellEvents(
  target: Window,
  handlers: {
    navigate: (user: PermissionHolder | null, mode: ModeKey, crmSubtab?: CrmSubtab) => void;
    currentUser: () => PermissionHolder | null;
    alert: (message: string) => void;
  },
): () => void {
  const removers: (() => void)[] = [];
  for (const event of NAV_EVENTS) {
    const listener = () => handlers.navigate(handlers.currentUser(), event.mode, event.crmSubtab);
    target.addEventListener(event.name, listener);
    removers.push(() => target.removeEventListener(event.name, listener));
  }
  const onStorageError = (e: Event) =>
    handlers.alert(storageErrorMessage((e as CustomEvent<unknown>).detail));
  target.addEventListener(STORAGE_ERROR_EVENT, onStorageError);
  removers.push(() => target.removeEventListener(STORAGE_ERROR_EVENT, onStorageError));

  // The browser's menu only where text is edited.
  const onContextMenu = (e: MouseEvent) => {
    const element = e.target instanceof Element ? e.target : null;
    if (element?.closest('input, textarea, [contenteditable=""], [contenteditable="true"]')) return;
    e.preventDefault();
  };
  target.document.addEventListener('contextmenu', onContextMenu);
  removers.push(() => target.document.removeEventListener('contextmenu', onContextMenu));

  // A file dropped outside a drop zone would make the page open it in place of the workstation
  // (and drop what is being typed); the zones handle their own drops before this runs.
  const onDragOver = (e: DragEvent) => {
    if (e.defaultPrevented) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'none';
  };
  const onDrop = (e: DragEvent) => {
    if (!e.defaultPrevented) e.preventDefault();
  };
  target.addEventListener('dragover', onDragOver);
  target.addEventListener('drop', onDrop);
  removers.push(() => target.removeEventListener('dragover', onDragOver));
  removers.push(() => target.removeEventListener('drop', onDrop));
  return () => removers.forEach((remove) => remove());
}
