import type { CSSProperties, MouseEvent } from 'react';
import { invokeHost, type WindowEdge } from '../common/host';

const EDGE = 4;
const CORNER = 10;

const REGIONS: readonly { edge: WindowEdge; cursor: string; place: CSSProperties }[] = [
  { edge: 'top', cursor: 'n-resize', place: { top: 0, left: CORNER, right: CORNER, height: EDGE } },
  { edge: 'bottom', cursor: 's-resize', place: { bottom: 0, left: CORNER, right: CORNER, height: EDGE } },
  { edge: 'left', cursor: 'w-resize', place: { left: 0, top: CORNER, bottom: CORNER, width: EDGE } },
  { edge: 'right', cursor: 'e-resize', place: { right: 0, top: CORNER, bottom: CORNER, width: EDGE } },
  { edge: 'top-left', cursor: 'nw-resize', place: { top: 0, left: 0, width: CORNER, height: CORNER } },
  { edge: 'top-right', cursor: 'ne-resize', place: { top: 0, right: 0, width: CORNER, height: CORNER } },
  { edge: 'bottom-left', cursor: 'sw-resize', place: { bottom: 0, left: 0, width: CORNER, height: CORNER } },
  { edge: 'bottom-right', cursor: 'se-resize', place: { bottom: 0, right: 0, width: CORNER, height: CORNER } },
];

/**
 * Invisible strips along the frameless window's border: a press there hands the resize to
 * the window manager. Not shown while the window is maximised.
 */
export function ResizeEdges() {
  const start = (edge: WindowEdge) => (event: MouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    invokeHost('window_start_resize', { edge }).catch(() => undefined);
  };
  return (
    <div className="window-resize-edges" aria-hidden="true">
      {REGIONS.map(({ edge, cursor, place }) => (
        <div
          key={edge}
          data-resize-edge={edge}
          onMouseDown={start(edge)}
          style={{ position: 'fixed', zIndex: 1000, cursor, ...place }}
        />
      ))}
    </div>
  );
}
