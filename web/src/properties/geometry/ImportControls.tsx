// File import into a target: the picker button, drops onto a block, the point confirmation
// panel and the error box of the detail panel.

import { useEffect, useRef, useState, type DragEvent, type ReactNode } from 'react';
import { useStore } from '../../common/store';
import { geometryImport, geometryImportStore } from './geometryFlows';
import { TERRAIN_TARGET } from './geometryRecord';
import { BUFFER_DEFAULT_M, BUFFER_MAX_M, BUFFER_MIN_M, clampBufferRadius } from './metrics';
import { ACCEPTED_EXTENSIONS } from './fileTexts';

export function ImportButton({ target, label = 'Subir KMZ' }: { target: string; label?: string }) {
  const input = useRef<HTMLInputElement>(null);
  const parsing = useStore(geometryImportStore, (s) => s.status === 'parsing');
  return (
    <>
      <button type="button" className="btn-ghost" title="Importar KMZ, KML, GeoJSON, Shapefile (.zip) ou DXF" disabled={parsing} onClick={() => input.current?.click()}>
        {parsing ? 'Lendo…' : label}
      </button>
      <input
        ref={input}
        type="file"
        hidden
        accept={ACCEPTED_EXTENSIONS}
        data-import-target={target}
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = '';
          if (file) void geometryImport.importFile(target, file);
        }}
      />
    </>
  );
}

/** The first file dropped on `children` is imported into `target`; the page's own drop is not reached. */
export function DropTarget({ target, className, children }: { target: string; className?: string; children: ReactNode }) {
  const [over, setOver] = useState(false);
  const hasFiles = (e: DragEvent) => Array.from(e.dataTransfer.types).includes('Files');
  return (
    <div
      className={`${className ?? ''}${over ? ' is-drop-over' : ''}`}
      onDragOver={(e) => {
        if (!hasFiles(e)) return;
        e.preventDefault();
        e.stopPropagation();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={(e) => {
        if (!hasFiles(e)) return;
        e.preventDefault();
        e.stopPropagation();
        setOver(false);
        const file = e.dataTransfer.files[0];
        if (file) void geometryImport.importFile(target, file);
      }}
    >
      {children}
    </div>
  );
}

const PRESETS = [50, 100, 150, 200, 300, 500];

export function PointConfirmPanel({ targetLabel }: { targetLabel: (target: string) => string }) {
  const pending = useStore(geometryImportStore, (s) => s.pending);
  const [radius, setRadius] = useState(BUFFER_DEFAULT_M);
  const [typed, setTyped] = useState<string | null>(null);
  if (!pending) return null;
  const n = pending.points.length;
  return (
    <div className="point-confirm" role="dialog" aria-label="Confirmar pontos">
      <strong>
        {n === 1 ? '1 ponto' : `${n} pontos`} · {targetLabel(pending.target)}
      </strong>
      <div className="point-confirm-file">{pending.fileName}</div>
      <p>
        Geramos um <mark>buffer circular</mark> ao redor do ponto.
      </p>
      <label className="field">
        <span>Raio do buffer</span>
        <span className="point-confirm-radius">
          <input
            className="field-input"
            type="number"
            min={BUFFER_MIN_M}
            max={BUFFER_MAX_M}
            step={10}
            value={typed ?? String(radius)}
            onChange={(e) => {
              setTyped(e.target.value);
              const value = Number(e.target.value);
              // A value below the minimum waits for more digits; above the maximum it is held there.
              if (e.target.value.trim() !== '' && Number.isFinite(value) && value >= BUFFER_MIN_M) setRadius(clampBufferRadius(value));
            }}
            onBlur={() => setTyped(null)}
          />
          metros
        </span>
      </label>
      <div className="point-confirm-presets">
        {PRESETS.map((p) => (
          <button
            key={p}
            type="button"
            className={`chip${radius === p ? ' is-active' : ''}`}
            onClick={() => {
              setRadius(p);
              setTyped(null);
            }}
          >
            {p} m
          </button>
        ))}
      </div>
      <div className="point-confirm-actions">
        <button type="button" className="btn-primary" onClick={() => void geometryImport.confirmPoints(radius)}>
          Gerar buffer e salvar
        </button>
        <button type="button" className="btn-ghost" onClick={geometryImport.cancelPoints}>
          Cancelar
        </button>
      </div>
    </div>
  );
}

export function ImportError() {
  const error = useStore(geometryImportStore, (s) => s.error);
  const box = useRef<HTMLDivElement>(null);
  // The box sits at the foot of a scrolling panel; a refused file must not go unseen.
  useEffect(() => {
    if (error) box.current?.scrollIntoView?.({ block: 'nearest' });
  }, [error]);
  if (!error) return null;
  return (
    <div className="import-error" role="alert" ref={box}>
      {error}
      <button type="button" className="icon-btn" title="Fechar" onClick={geometryImport.clearError}>
        ×
      </button>
    </div>
  );
}

export const isTerrain = (target: string) => target === TERRAIN_TARGET;
