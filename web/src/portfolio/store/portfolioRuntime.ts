// The page's portfolio store and its wiring: hydrated after sign-in, re-hydrated when a
// colleague changes the list, and unsent edits retried once the platform answers again.
import { registerKvNamespace, registerOnReachable } from '../../platform/liveSync';
import { kvKeyOf } from '../../platform/kv/mirroredValue';
import { platformApi } from '../../platform/platformApi';
import { entrySteps } from '../../session/store/entrySteps';
import { STORAGE_KEYS } from '../../storageKeys';
import { createMultiThesisStore } from './multiThesisStore';

function pageStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export const multiThesisStore = createMultiThesisStore({
  storageKey: STORAGE_KEYS.multiteses,
  platform: platformApi,
  storage: pageStorage(),
});

entrySteps.onHydrate(() => multiThesisStore.hydrate());
registerKvNamespace(kvKeyOf(STORAGE_KEYS.multiteses), () => multiThesisStore.hydrate());
registerOnReachable(() => void multiThesisStore.flush());
