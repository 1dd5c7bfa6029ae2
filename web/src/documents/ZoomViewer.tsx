import { useCallback, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';

const MIN = 1;
const MAX = 8;
export const clampScale = (scale: number): number => Math.min(MAX, Math.max(MIN, scale));

/** Full-screen view of a site plan (its images, one per PDF page) with zoom and pan. */
export function ZoomViewer({ images, name, onClose }: { images: readonly string[]; name: string; onClose: () => void }) {
  const [scale, setScale] = useState(1);
  const [pan, setPan] = useState({ x: 0, y: 0 });
  const drag = useRef<{ x: number; y: number; panX: number; panY: number } | null>(null);

  // Back at 100 % the picture also returns to its place.
  const zoomTo = useCallback((next: (s: number) => number) => {
    setScale((s) => {
      const value = clampScale(next(s));
      if (value === 1) setPan({ x: 0, y: 0 });
      return value;
    });
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.stopPropagation();
        onClose();
      } else if (event.key === '+' || event.key === '=') zoomTo((s) => s * 1.25);
      else if (event.key === '-') zoomTo((s) => s * 0.8);
      else if (event.key === '0') zoomTo(() => 1);
      else return;
      event.preventDefault();
    };
    document.addEventListener('keydown', onKey, true);
    return () => document.removeEventListener('keydown', onKey, true);
  }, [onClose, zoomTo]);

  return createPortal(
    <div className="docs-zoom" role="dialog" aria-modal="true" aria-label={name}>
      <div className="docs-zoom-bar">
        <span className="docs-zoom-name">{name}</span>
        <button type="button" className="btn-ghost" onClick={() => zoomTo((s) => s * 0.8)}>
          Diminuir
        </button>
        <span className="docs-zoom-pct">{Math.round(scale * 100)}%</span>
        <button type="button" className="btn-ghost" onClick={() => zoomTo((s) => s * 1.25)}>
          Aumentar
        </button>
        <button type="button" className="btn-ghost" onClick={() => zoomTo(() => 1)}>
          Restaurar (100%)
        </button>
        <button type="button" className="btn-primary" onClick={onClose}>
          Fechar
        </button>
      </div>
      <div
        className={`docs-zoom-stage${scale > 1 ? ' is-zoomed' : ''}`}
        onWheel={(event) => zoomTo((s) => s * (event.deltaY < 0 ? 1.15 : 0.87))}
        onDoubleClick={() => zoomTo((s) => (s > 1 ? 1 : s * 2))}
        onPointerDown={(event) => {
          if (scale <= 1) return;
          drag.current = { x: event.clientX, y: event.clientY, panX: pan.x, panY: pan.y };
          event.currentTarget.setPointerCapture(event.pointerId);
        }}
        onPointerMove={(event) => {
          const start = drag.current;
          if (!start) return;
          setPan({ x: start.panX + event.clientX - start.x, y: start.panY + event.clientY - start.y });
        }}
        onPointerUp={() => {
          drag.current = null;
        }}
      >
        <div className="docs-zoom-content" style={{ transform: `translate(${pan.x}px, ${pan.y}px) scale(${scale})` }}>
          {images.map((src, i) => (
            <img key={i} src={src} alt={images.length > 1 ? `${name} — página ${i + 1}` : name} draggable={false} />
          ))}
        </div>
      </div>
    </div>,
    document.body,
  );
}
