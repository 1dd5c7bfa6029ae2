// Closing the page or the desktop window never drops work silently.

import { HOST_CLOSE_REQUESTED_EVENT, invokeHost } from '../common/host';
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

/** A question the window's own dialog shows; answer(true) closes. */
export interface ClosePrompt {
  message: string;
  answer: (close: boolean) => void;
}

type AskToClose = (message: string) => Promise<boolean>;

// The question in progress, shown by the dialog the window controls render.
let prompt: ClosePrompt | null = null;
let dialogMounted = 0;
const listeners = new Set<() => void>();

function setPrompt(next: ClosePrompt | null) {
  prompt = next;
  for (const listener of listeners) listener();
}

/** The close dialog's view of the question: subscribe, read, and say it is on screen. */
export const closePrompt = {
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  current: (): ClosePrompt | null => prompt,
  mountDialog(): () => void {
    dialogMounted += 1;
    return () => {
      dialogMounted -= 1;
    };
  },
};

/** Asks in the interface's own dialog; without one on screen, in the browser's. */
export const askInPage: AskToClose = (message) => {
  if (dialogMounted === 0) return Promise.resolve(window.confirm(message));
  return new Promise((resolve) => {
    setPrompt({
      message,
      answer: (close) => {
        setPrompt(null);
        resolve(close);
      },
    });
  });
};

let closing: Promise<void> | null = null;

/**
 * The host's "Fechar": saves and flushes first, asks when never-saved tabs are open, then
 * has the host close the window. A second request while one runs joins it.
 */
export function requestWindowClose(ask: AskToClose = askInPage): Promise<void> {
  closing ??= (async () => {
    try {
      const hasNew = unsavedTabs().some((t) => t.savedId === null);
      const flushed = saveBeforeClosing();
      await Promise.race([flushed, new Promise((resolve) => setTimeout(resolve, 3000))]);
      if (hasNew && !(await ask(NEW_TABS_ON_CLOSE))) return;
      await invokeHost('window_close').catch(() => undefined);
    } finally {
      closing = null;
    }
  })();
  return closing;
}

/** The window manager's close goes through the same questions as the "Fechar" button. */
export function installHostCloseRequest(target: Window = window, ask: AskToClose = askInPage): () => void {
  const onCloseRequested = (event: Event) => {
    event.preventDefault();
    void requestWindowClose(ask);
  };
  target.addEventListener(HOST_CLOSE_REQUESTED_EVENT, onCloseRequested);
  return () => target.removeEventListener(HOST_CLOSE_REQUESTED_EVENT, onCloseRequested);
}
