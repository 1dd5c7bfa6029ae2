// Pulls what other users changed: the platform's change feed is polled every 8 s while the
// page is visible, changed properties are fetched one by one and compared by JSON text, and
// changed shared values are rehydrated by the stores that own them. Nothing is pushed, and a
// property with a dirty open tab or a pending push is never touched. The mechanism knows no
// area: the property store plugs in its operations, and each area registers the KV
// namespaces it owns.

import type { SavedProperty, SyncState } from './platformApi';

export const LIVE_SYNC_EVENT = 'orv:live-sync';
export const POLL_INTERVAL_MS = 8000;

type Rehydrate = () => Promise<unknown> | unknown;

/** The namespace a KV key belongs to: a registered name equal to the key or its prefix up to a ".". */
export function kvNamespaceOf(kvKey: string, namespaces: Iterable<string>): string | null {
  for (const ns of namespaces) if (kvKey === ns || kvKey.startsWith(`${ns}.`)) return ns;
  return null;
}

/** The page's KV namespaces: an area registers how live sync reloads the shared values it owns. */
export const kvNamespaces: Record<string, Rehydrate> = {};

export function registerKvNamespace(namespace: string, rehydrate: Rehydrate): () => void {
  kvNamespaces[namespace] = rehydrate;
  return () => {
    if (kvNamespaces[namespace] === rehydrate) delete kvNamespaces[namespace];
  };
}

/** What runs after every poll that reached the platform (an area's sends that wait for it). */
export const reachableHooks = new Set<() => void>();

export function registerOnReachable(hook: () => void): () => void {
  reachableHooks.add(hook);
  return () => reachableHooks.delete(hook);
}

export interface LiveSyncDeps {
  api: {
    hasSession(): boolean;
    getSyncState(): Promise<SyncState>;
    getProperty(id: string): Promise<{ record: SavedProperty; stamp: string | null }>;
  };
  properties: {
    get(id: string): SavedProperty | undefined;
    pendingPushIds(): string[];
    applyRemote(record: SavedProperty, stamp?: string | null): void;
    applyRemoteDelete(id: string): void;
    /** The stamp of the local copy when it is known to be the platform's (e.g. the user's own write). */
    knownStamp?(id: string): string | undefined;
  };
  /** Called after every poll that reached the platform (pushes waiting for it can go now). */
  onReachable?(): void;
  dirtySavedIds(): string[];
  refreshSavedList(): void;
  /** Rehydration per namespace; a key of no registered namespace is left alone. */
  rehydrate?: Record<string, Rehydrate>;
  target?: Window;
  isOnline?: () => boolean;
  isHidden?: () => boolean;
}

export function createLiveSync(deps: LiveSyncDeps) {
  const target = deps.target ?? window;
  const isOnline = deps.isOnline ?? (() => navigator.onLine !== false);
  const isHidden = deps.isHidden ?? (() => document.hidden);
  let running = false;
  let primed = false;
  let propertyStamps = new Map<string, string>();
  let kvStamps = new Map<string, string>();
  let stopCurrent: (() => void) | null = null;

  async function pollOnce(): Promise<void> {
    const state = await deps.api.getSyncState();
    const theses = Object.entries(state?.theses ?? {});
    const kv = Object.entries(state?.kv ?? {});
    deps.onReachable?.();
    for (const hook of reachableHooks) hook();
    if (!primed) {
      // A copy known to be older than the state is fetched by the next poll.
      propertyStamps = new Map(
        theses.map(([id, stamp]) => [id, deps.properties.knownStamp?.(id) ?? stamp] as [string, string]),
      );
      kvStamps = new Map(kv);
      primed = true;
      return;
    }
    const prot = new Set([...deps.dirtySavedIds(), ...deps.properties.pendingPushIds()]);
    let applied = false;
    for (const [id, stamp] of theses) {
      if (propertyStamps.get(id) === stamp || prot.has(id)) continue;
      // The user's own write: its stamp came back with it, nothing to fetch.
      if (deps.properties.knownStamp?.(id) === stamp) {
        propertyStamps.set(id, stamp);
        continue;
      }
      let remote: SavedProperty;
      let remoteStamp: string | null;
      try {
        ({ record: remote, stamp: remoteStamp } = await deps.api.getProperty(id));
      } catch {
        continue;
      }
      // The user may have started editing while the fetch was on its way.
      if (deps.dirtySavedIds().includes(id) || deps.properties.pendingPushIds().includes(id)) continue;
      const local = deps.properties.get(id);
      if (!local || local.name !== remote.name || JSON.stringify(local.scenario) !== JSON.stringify(remote.scenario)) {
        deps.properties.applyRemote(remote, remoteStamp ?? stamp);
        applied = true;
      }
      propertyStamps.set(id, stamp);
    }
    const remoteIds = new Set(theses.map(([id]) => id));
    for (const id of [...propertyStamps.keys()]) {
      if (remoteIds.has(id) || prot.has(id)) continue;
      deps.properties.applyRemoteDelete(id);
      propertyStamps.delete(id);
      applied = true;
    }
    if (applied) deps.refreshSavedList();

    const next = new Map(kv);
    const changed = kv.filter(([key, stamp]) => kvStamps.get(key) !== stamp).map(([key]) => key);
    for (const key of kvStamps.keys()) if (!next.has(key)) changed.push(key);
    if (changed.length === 0) return;
    const registered = Object.keys(deps.rehydrate ?? {});
    const namespaces = new Set(
      changed.map((key) => kvNamespaceOf(key, registered)).filter((ns): ns is string => ns !== null),
    );
    await Promise.allSettled([...namespaces].map((ns) => Promise.resolve().then(() => deps.rehydrate?.[ns]?.())));
    kvStamps = next;
    target.dispatchEvent(new CustomEvent(LIVE_SYNC_EVENT, { detail: { ns: changed } }));
  }

  async function poll(): Promise<void> {
    if (running || !deps.api.hasSession() || !isOnline()) return;
    running = true;
    try {
      await pollOnce();
    } catch {
      // Silent: the next poll tries again.
    } finally {
      running = false;
    }
  }

  return {
    poll,
    start(): () => void {
      stopCurrent?.();
      primed = false;
      propertyStamps = new Map();
      kvStamps = new Map();
      const interval = setInterval(() => {
        if (!isHidden()) void poll();
      }, POLL_INTERVAL_MS);
      const onVisible = () => {
        if (!isHidden()) void poll();
      };
      const onOnline = () => void poll();
      target.document?.addEventListener('visibilitychange', onVisible);
      target.addEventListener('online', onOnline);
      let stopped = false;
      const stop = () => {
        if (stopped) return;
        stopped = true;
        clearInterval(interval);
        target.document?.removeEventListener('visibilitychange', onVisible);
        target.removeEventListener('online', onOnline);
        if (stopCurrent === stop) stopCurrent = null;
      };
      stopCurrent = stop;
      void poll();
      return stop;
    },
  };
}
