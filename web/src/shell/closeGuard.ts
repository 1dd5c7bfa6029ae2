// Closing the page or the desktop window never drops work silently.

import { invokeHost } from '../common/host';
import { saveBeforeClosing, unsavedTabs } from '../properties/store/workspaceRuntime';

export const NEW_TABS_ON_CLOSE =
  'Há imóveis novos ainda não salvos na base. Eles continuam nas abas quando o aplicativo for aberto de novo. Fechar mesmo assim?';

/** In a browser: saves what it can and lets the browser ask when something was never saved. */
export function installBeforeUnload(target: Window = window): () => void {
  const onBeforeUnload = (event: BeforeUnloadEvent) => {
    const ask = unsavedTabs().some((t) => t.savedId === null);
    void saveBeforeClosing();
    if (ask) {
      event.preventDefault();
      event.returnValue = '';
    }
  };
  target.addEventListener('beforeunload', onBeforeUnload);
  return () => target.removeEventListener('beforeunload', onBeforeUnload);
}

/** The host's "Fechar": saves and flushes first, asks when never-saved tabs are open. */
export async function requestWindowClose(confirm: (message: string) => boolean = (m) => window.confirm(m)) {
  const hasNew = unsavedTabs().some((t) => t.savedId === null);
  const flushed = saveBeforeClosing();
  await Promise.race([flushed, new Promise((resolve) => setTimeout(resolve, 3000))]);
  if (hasNew && !confirm(NEW_TABS_ON_CLOSE)) return;
  await invokeHost('window_close').catch(() => undefined);
}
