import { useEffect, useRef, type ReactNode } from 'react';
import { Dialog } from './Dialog';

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

  useEffect(() => cancelRef.current?.focus(), []);

  return (
    <Dialog label={title} role="alertdialog" onCancel={onCancel}>
      <p>{children}</p>
      <div className="orv-dialog-actions">
        <button type="button" className={danger ? 'btn-danger' : 'btn-primary'} onClick={onConfirm}>
          {confirmLabel}
        </button>
        <button type="button" className="btn-ghost" ref={cancelRef} onClick={onCancel}>
          Cancelar
        </button>
      </div>
    </Dialog>
  );
}
