// The page's document files: the local databases, the platform client and the queue of sends
// that wait, retried after every poll that reaches the platform and when the browser is back
// online, for as long as someone is signed in.

import { registerOnReachable } from '../../platform/liveSync';
import { platformApi } from '../../platform/platformApi';
import { entrySteps } from '../../session/store/entrySteps';
import { sessionStore } from '../../session/store/sessionStore';
import { STORAGE_KEYS } from '../../storageKeys';
import { createDocumentFiles } from './documentFiles';
import { openDocFiles, openSitePlanImages } from './localFiles';

function pageStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export const documentFiles = createDocumentFiles({
  files: openDocFiles(),
  sitePlans: openSitePlanImages(),
  api: platformApi,
  storage: pageStorage(),
  queueKey: STORAGE_KEYS.documentsPending,
  currentUser: () => sessionStore.getState().currentUserId,
});

entrySteps.whileEntered(() => {
  const retry = () => {
    if (platformApi.hasSession()) void documentFiles.retryPending();
  };
  const stopPolls = registerOnReachable(retry);
  window.addEventListener('online', retry);
  return () => {
    stopPolls();
    window.removeEventListener('online', retry);
  };
});
