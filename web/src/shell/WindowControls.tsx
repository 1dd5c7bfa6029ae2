import { useEffect, useState } from 'react';
import { HOST_RESIZED_EVENT, invokeHost } from '../common/host';
import { requestWindowClose } from './closeGuard';
import { installWindowDrag } from './windowDrag';

/** Minimise, maximise/restore and close, drawn by the page because the window has no frame. */
export function WindowControls() {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => installWindowDrag(document), []);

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
    </div>
  );
}
