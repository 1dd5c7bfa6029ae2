// The Teses mode's panel toggles, kept in local storage; a storage that fails is ignored.
import { createStore } from '../../common/store';
import { STORAGE_KEYS } from '../../storageKeys';

export interface TesesUi {
  showBase: boolean;
  showComments: boolean;
  showMap: boolean;
}

export const DEFAULT_TESES_UI: TesesUi = { showBase: false, showComments: false, showMap: true };

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

const pageStorage = (): StorageLike | null => {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
};

export function readTesesUi(storage: StorageLike | null): TesesUi {
  try {
    const raw = storage?.getItem(STORAGE_KEYS.tesesUi);
    const parsed: unknown = raw ? JSON.parse(raw) : null;
    if (typeof parsed !== 'object' || parsed === null) return DEFAULT_TESES_UI;
    const p = parsed as Record<string, unknown>;
    const flag = (key: keyof TesesUi) => (typeof p[key] === 'boolean' ? (p[key] as boolean) : DEFAULT_TESES_UI[key]);
    return { showBase: flag('showBase'), showComments: flag('showComments'), showMap: flag('showMap') };
  } catch {
    return DEFAULT_TESES_UI;
  }
}

export function createTesesUiStore(storage: StorageLike | null = pageStorage()) {
  const store = createStore<TesesUi>(readTesesUi(storage));
  return {
    store,
    toggle(key: keyof TesesUi): void {
      store.setState((s) => ({ ...s, [key]: !s[key] }));
      try {
        storage?.setItem(STORAGE_KEYS.tesesUi, JSON.stringify(store.getState()));
      } catch {
        // Full or refused storage: the toggle still works for this page.
      }
    },
  };
}

export const tesesUi = createTesesUiStore();
