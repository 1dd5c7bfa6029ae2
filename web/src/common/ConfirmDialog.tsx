import { useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

/**
 * The interface's confirmation dialog: a title, a question, a confirming button (danger by
 * default) and "Cancelar". Escape cancels this dialog only, not the screen beneath it.
 */
export function ConfirmDialog(props: {
  title: string;
  children: ReactNode;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
  danger?: boolean;
}) {
  const { title, children, confirmLabel, onConfirm, onCancel, danger = true } = props;
  const cancelRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    cancelRef.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      onCancel();
    };
    document.addEventListener('keydown', onKey, true);
    return () => document.removeEventListener('keydown', onKey, true);
  }, [onCancel]);

  return createPortal(
    <div className="orv-dialog-backdrop orv-dialog-backdrop--top" role="presentation">
      <div className="orv-dialog" role="alertdialog" aria-modal="true" aria-label={title}>
        <h2>{title}</h2>
        <p>{children}</p>
        <div className="orv-dialog-actions">
          <button type="button" className={danger ? 'btn-danger' : 'btn-primary'} onClick={onConfirm}>
            {confirmLabel}
          </button>
          <button type="button" className="btn-ghost" ref={cancelRef} onClick={onCancel}>
            Cancelar
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
