import { useCallback, useState } from 'react';
import type { SaveOutcome } from './save';
import { saveErrorText } from './save';

export interface ExportAction {
  run(work: () => Promise<SaveOutcome>): void;
  busy: boolean;
  /** "Não foi possível salvar o arquivo: …", or null. */
  error: string | null;
}

/** Runs an export from a button and keeps its failure for the view to show beside it. */
export function useExportAction(): ExportAction {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback((work: () => Promise<SaveOutcome>) => {
    setBusy(true);
    setError(null);
    work()
      .catch((e: unknown) => setError(e instanceof Error && e.name === 'SaveError' ? e.message : saveErrorText(e)))
      .finally(() => setBusy(false));
  }, []);
  return { run, busy, error };
}

/** The failure line next to an export button (nothing when the last run succeeded). */
export function ExportError({ action }: { action: ExportAction }) {
  return action.error ? (
    <span className="orv-export-error" role="alert">
      {action.error}
    </span>
  ) : null;
}
