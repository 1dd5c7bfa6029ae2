// The macro snapshot the index editors resolve rates against. The shell keeps it fresh in the
// shared query cache under ["macro","current"]; the editors only read that entry, so they ask
// the calculation service nothing of their own and work (without a snapshot) outside the app.
import { QueryClientContext } from '@tanstack/react-query';
import { useCallback, useContext, useSyncExternalStore } from 'react';
import type { MacroSnapshot } from '../../engine/types';

export const MACRO_KEY = ['macro', 'current'] as const;

export function useMacroSnapshot(): MacroSnapshot | null {
  const client = useContext(QueryClientContext);
  const subscribe = useCallback((listener: () => void) => (client ? client.getQueryCache().subscribe(listener) : () => {}), [client]);
  const read = () => (client?.getQueryData<MacroSnapshot>(MACRO_KEY) ?? null);
  return useSyncExternalStore(subscribe, read, read);
}
