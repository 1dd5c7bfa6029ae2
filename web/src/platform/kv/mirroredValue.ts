// One shared value kept three times: in memory (authoritative), in local storage (fast,
// offline start) and on the platform's key-value space (what colleagues see). Writes never
// wait for the platform; hydration takes the platform's copy whole (last writer wins).

import { platformApi } from '../platformApi';

/** The platform's key for a storage key: without "orv." and without ".v<digits>". */
export function kvKeyOf(storageKey: string): string {
  return storageKey.replace(/^orv\./, '').replace(/\.v\d+$/, '');
}

export interface KvPlatform {
  getKv<T>(key: string): Promise<T | null>;
  putKv(key: string, value: unknown): Promise<void>;
}

export interface MirroredValue<T> {
  readonly storageKey: string;
  readonly kvKey: string;
  read(): T;
  write(value: T): void;
  hydrate(): Promise<void>;
}

function pageStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function writeLocal(storage: Storage | null, key: string, value: unknown): void {
  try {
    storage?.setItem(key, JSON.stringify(value));
  } catch {
    // A full local storage drops the copy; memory stays current.
  }
}

export function mirroredValue<T>(
  storageKey: string,
  fallback: T,
  options: { kvKey?: string; platform?: KvPlatform; storage?: Storage | null } = {},
): MirroredValue<T> {
  const kvKey = options.kvKey ?? kvKeyOf(storageKey);
  const platform = options.platform ?? platformApi;
  const storage = options.storage === undefined ? pageStorage() : options.storage;

  let value = fallback;
  try {
    const text = storage?.getItem(storageKey);
    if (text != null) value = JSON.parse(text) as T;
  } catch {
    value = fallback;
  }

  return {
    storageKey,
    kvKey,
    read: () => value,
    write(next) {
      value = next;
      writeLocal(storage, storageKey, next);
      platform.putKv(kvKey, next).catch(() => undefined);
    },
    async hydrate() {
      try {
        const remote = await platform.getKv<T>(kvKey);
        if (remote === null || remote === undefined) return;
        value = remote;
        writeLocal(storage, storageKey, remote);
      } catch {
        // Unreachable platform: keep the local value.
      }
    },
  };
}
