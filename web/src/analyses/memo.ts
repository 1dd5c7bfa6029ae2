// In-memory de-duplication of outside requests: a finished value lives 15 minutes, and a request
// asked for again while pending is shared instead of sent twice. Failures are never kept.

export const MEMO_TTL_MS = 900_000;

export interface Memo {
  memoFetch<T>(key: string, producer: () => Promise<T>, accept?: (value: T) => boolean): Promise<T>;
  memoInvalidate(...prefixes: string[]): void;
}

export function createMemo(now: () => number = Date.now): Memo {
  const done = new Map<string, { ts: number; value: unknown }>();
  const pending = new Map<string, Promise<unknown>>();
  return {
    memoFetch<T>(key: string, producer: () => Promise<T>, accept?: (value: T) => boolean): Promise<T> {
      const hit = done.get(key);
      if (hit && now() - hit.ts < MEMO_TTL_MS) return Promise.resolve(hit.value as T);
      const inFlight = pending.get(key);
      if (inFlight) return inFlight as Promise<T>;
      let request: Promise<T> | undefined = undefined;
      request = (async () => {
        try {
          const value = await producer();
          // An invalidation while pending removed the entry: its value is no longer wanted.
          if (pending.get(key) === request && (!accept || accept(value))) done.set(key, { ts: now(), value });
          return value;
        } finally {
          if (pending.get(key) === request) pending.delete(key);
        }
      })();
      pending.set(key, request);
      return request as Promise<T>;
    },
    memoInvalidate(...prefixes: string[]): void {
      for (const map of [done, pending] as Map<string, unknown>[]) {
        for (const key of [...map.keys()]) if (prefixes.some((p) => key.startsWith(p))) map.delete(key);
      }
    },
  };
}

const shared = createMemo();
export const memoFetch = shared.memoFetch;
export const memoInvalidate = shared.memoInvalidate;
