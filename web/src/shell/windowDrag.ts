import { invokeHost } from '../common/host';

const INTERACTIVE = 'button, a, input, select, textarea, [contenteditable], [data-no-drag]';

/** Pixels the mouse travels with the button down before a press on the header becomes a move. */
export const DRAG_THRESHOLD_PX = 4;

/**
 * The main window has no frame: pressing on a drag region (the header, outside its
 * controls) and moving the mouse moves the window, and a double click maximises or
 * restores it. The move starts only once the mouse travels: the window manager takes the
 * mouse for the move, and a move started on the press would swallow the release, so the
 * page would never see the double click.
 */
export function installWindowDrag(target: Document): () => void {
  let pressed: { x: number; y: number } | null = null;
  const inDragRegion = (e: MouseEvent) => {
    const element = e.target instanceof Element ? e.target : null;
    return Boolean(element?.closest('[data-drag-region]') && !element.closest(INTERACTIVE));
  };
  const onMouseDown = (e: MouseEvent) => {
    pressed = e.button === 0 && e.detail <= 1 && inDragRegion(e) ? { x: e.screenX, y: e.screenY } : null;
  };
  const onMouseMove = (e: MouseEvent) => {
    if (!pressed) return;
    if ((e.buttons & 1) === 0) {
      pressed = null;
      return;
    }
    if (Math.hypot(e.screenX - pressed.x, e.screenY - pressed.y) < DRAG_THRESHOLD_PX) return;
    pressed = null;
    invokeHost('window_start_drag').catch(() => undefined);
  };
  const onMouseUp = () => {
    pressed = null;
  };
  const onDoubleClick = (e: MouseEvent) => {
    if (!inDragRegion(e)) return;
    invokeHost('window_toggle_maximize').catch(() => undefined);
  };
  target.addEventListener('mousedown', onMouseDown);
  target.addEventListener('mousemove', onMouseMove);
  target.addEventListener('mouseup', onMouseUp);
  target.addEventListener('dblclick', onDoubleClick);
  return () => {
    target.removeEventListener('mousedown', onMouseDown);
    target.removeEventListener('mousemove', onMouseMove);
    target.removeEventListener('mouseup', onMouseUp);
    target.removeEventListener('dblclick', onDoubleClick);
  };
}
