import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { createPortal } from 'react-dom';
import { HOST_RESIZED_EVENT, invokeHost } from '../common/host';
import { closePrompt, installHostCloseRequest, requestWindowClose, type ClosePrompt } from './closeGuard';
import { ResizeEdges } from './ResizeEdges';
import { installWindowDrag } from './windowDrag';

// The header and the entry gate each draw the buttons, sometimes both at once; the window's
// edges, its close dialog and the listeners belong to the first one mounted only.
const mounted: symbol[] = [];
const mountListeners = new Set<() => void>();
const notifyMounts = () => mountListeners.forEach((listener) => listener());
const subscribeMounts = (listener: () => void) => {
  mountListeners.add(listener);
  return () => mountListeners.delete(listener);
};

function useFirstMounted(): boolean {
  const [id] = useState(() => Symbol('window-controls'));
  useEffect(() => {
    mounted.push(id);
    notifyMounts();
    return () => {
      const at = mounted.indexOf(id);
      if (at >= 0) mounted.splice(at, 1);
      notifyMounts();
    };
  }, [id]);
  return useSyncExternalStore(subscribeMounts, () => mounted[0] === id);
}

/** Minimise, maximise/restore and close, drawn by the page because the window has no frame. */
export function WindowControls() {
  const [maximized, setMaximized] = useState(false);
  const first = useFirstMounted();

  useEffect(() => {
    if (!first) return;
    const uninstallDrag = installWindowDrag(document);
    const uninstallClose = installHostCloseRequest(window);
    return () => {
      uninstallDrag();
      uninstallClose();
    };
  }, [first]);

  useEffect(() => {
    let alive = true;
    const refresh = () => {
      invokeHost<boolean>('window_is_maximized')
        .then((value) => {
          if (alive) setMaximized(Boolean(value));
        })
        .catch(() => undefined);
    };
    refresh();
    window.addEventListener(HOST_RESIZED_EVENT, refresh);
    window.addEventListener('resize', refresh);
    return () => {
      alive = false;
      window.removeEventListener(HOST_RESIZED_EVENT, refresh);
      window.removeEventListener('resize', refresh);
    };
  }, []);

  const run = (cmd: string) => () => {
    invokeHost(cmd).catch(() => undefined);
  };

  return (
    <div className="window-controls">
      <button type="button" className="window-btn" title="Minimizar" aria-label="Minimizar" onClick={run('window_minimize')}>
        <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M1 5.5h8" /></svg>
      </button>
      <button
        type="button"
        className="window-btn"
        title={maximized ? 'Restaurar' : 'Maximizar'}
        aria-label={maximized ? 'Restaurar' : 'Maximizar'}
        onClick={run('window_toggle_maximize')}
      >
        {maximized ? (
          <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M2.5 3.5h4v4h-4z M3.5 3.5v-1h4v4h-1" /></svg>
        ) : (
          <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M1.5 1.5h7v7h-7z" /></svg>
        )}
      </button>
      <button type="button" className="window-btn window-btn--close" title="Fechar" aria-label="Fechar" onClick={() => void requestWindowClose()}>
        <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M1.5 1.5l7 7M8.5 1.5l-7 7" /></svg>
      </button>
      {first && !maximized && createPortal(<ResizeEdges />, document.body)}
      {first && <CloseWindowDialog />}
    </div>
  );
}

/** The question before closing the window with never-saved work, in the interface's style. */
function CloseWindowDialog() {
  const current = useSyncExternalStore(closePrompt.subscribe, closePrompt.current);
  useEffect(() => closePrompt.mountDialog(), []);
  if (!current) return null;
  return createPortal(<CloseWindowQuestion prompt={current} />, document.body);
}

function CloseWindowQuestion({ prompt }: { prompt: ClosePrompt }) {
  const keep = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    keep.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') prompt.answer(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [prompt]);

  return (
    // Above the entry gate: the window can be closed from the sign-in screen too.
    <div className="orv-dialog-backdrop" role="presentation" style={{ zIndex: 300 }}>
      <div className="orv-dialog" role="dialog" aria-modal="true" aria-labelledby="close-window-title">
        <h2 id="close-window-title">● Fechar o Orv Veltrano?</h2>
        <p>{prompt.message}</p>
        <div className="orv-dialog-actions">
          <button type="button" className="btn-danger" onClick={() => prompt.answer(true)}>
            Fechar mesmo assim
          </button>
          <button type="button" className="btn-ghost" ref={keep} onClick={() => prompt.answer(false)}>
            Cancelar — continuar editando
          </button>
        </div>
      </div>
    </div>
  );
}
