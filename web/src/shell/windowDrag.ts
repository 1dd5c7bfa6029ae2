import { invokeHost } from '../common/host';

const INTERACTIVE = 'button, a, input, select, textarea, [contenteditable], [data-no-drag]';

/**
 * The main window has no frame: a press on a drag region (the header, outside its
 * controls) moves the window, and a double click maximises or restores it.
 */
export function installWindowDrag(target: Document): () => void {
  const inDragRegion = (e: MouseEvent) => {
    const element = e.target instanceof Element ? e.target : null;
    return Boolean(element?.closest('[data-drag-region]') && !element.closest(INTERACTIVE));
  };
  const onMouseDown = (e: MouseEvent) => {
    if (e.button !== 0 || e.detail > 1 || !inDragRegion(e)) return;
    invokeHost('window_start_drag').catch(() => undefined);
  };
  const onDoubleClick = (e: MouseEvent) => {
    if (!inDragRegion(e)) return;
    invokeHost('window_toggle_maximize').catch(() => undefined);
  };
  target.addEventListener('mousedown', onMouseDown);
  target.addEventListener('dblclick', onDoubleClick);
  return () => {
    target.removeEventListener('mousedown', onMouseDown);
    target.removeEventListener('dblclick', onDoubleClick);
  };
}
