import { useEffect, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

/** Escape closes the top dialog only, not the screen beneath it. */
export function useEscapeToCancel(onCancel: () => void) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      onCancel();
    };
    document.addEventListener('keydown', onKey, true);
    return () => document.removeEventListener('keydown', onKey, true);
  }, [onCancel]);
}

/**
 * The interface's modal dialog above every screen: a titled box on a backdrop. `children` are
 * the body and the actions; `wrap` lets a form be the box (Enter submits).
 */
export function Dialog(props: {
  label: string;
  children: ReactNode;
  onCancel: () => void;
  role?: 'dialog' | 'alertdialog';
  className?: string;
  onSubmit?: () => void;
}) {
  const { label, children, onCancel, role = 'dialog', className, onSubmit } = props;
  useEscapeToCancel(onCancel);
  const boxClass = `orv-dialog${className ? ` ${className}` : ''}`;
  const content = (
    <>
      <h2>{label}</h2>
      {children}
    </>
  );
  return createPortal(
    <div className="orv-dialog-backdrop orv-dialog-backdrop--top" role="presentation">
      {onSubmit ? (
        <form
          className={boxClass}
          role={role}
          aria-modal="true"
          aria-label={label}
          onSubmit={(e) => {
            e.preventDefault();
            onSubmit();
          }}
        >
          {content}
        </form>
      ) : (
        <div className={boxClass} role={role} aria-modal="true" aria-label={label}>
          {content}
        </div>
      )}
    </div>,
    document.body,
  );
}
