// The portfolios: one shared list, kept in memory (authoritative), in local storage and on the
// platform's key-value space. A write never replaces the platform's list blindly: the current
// list is read back and merged portfolio by portfolio with what this page changed since the
// version it last saw, and the merge is what gets written.
import { createStore, type Store } from '../../common/store';
import { kvKeyOf, type KvPlatform } from '../../platform/kv/mirroredValue';
import { CB_ID, NEW_PORTFOLIO_NAME, newPortfolioId, offsetOf, readPortfolios, type Portfolio, type PortfolioItem } from '../record/shape';
import { mergePortfolioLists } from './mergePortfolios';

export interface MultiThesisState {
  portfolios: Portfolio[];
  /** Edits the platform has not taken yet (a failed send waits for the next chance). */
  unsent: boolean;
}

export interface MultiThesisDeps {
  storageKey: string;
  platform: KvPlatform;
  storage: Storage | null;
  now?: () => Date;
  newId?: () => string;
}

export type StructurePatch = Partial<Pick<Portfolio, 'criModo' | 'exitModo' | 'nome'>> & {
  /** null clears it (the suggested month). */
  exitMes?: number | null;
  /** Merged into `criUnico`; a null value clears that field. */
  criUnico?: Record<string, unknown>;
};

function readLocal(storage: Storage | null, key: string): Portfolio[] {
  try {
    const text = storage?.getItem(key);
    return text == null ? [] : readPortfolios(JSON.parse(text));
  } catch {
    return [];
  }
}

function writeLocal(storage: Storage | null, key: string, value: Portfolio[]): void {
  try {
    storage?.setItem(key, JSON.stringify(value));
  } catch {
    // A full local storage drops the copy; memory stays current.
  }
}

const byUpdatedDesc = (a: Portfolio, b: Portfolio) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0);

/** Clicking a scenario badge: add the thesis, switch its scenario, or drop it when already chosen. */
export function toggleScenario(itens: readonly PortfolioItem[], savedId: string, teseId: string, cenarioId: string): PortfolioItem[] {
  const at = itens.findIndex((i) => i.savedId === savedId && i.teseId === teseId);
  if (at < 0) return [...itens, { savedId, teseId, cenarioId, offset: 0 }];
  if (itens[at]?.cenarioId === cenarioId) return itens.filter((_, k) => k !== at);
  return itens.map((i, k) => (k === at ? { ...i, cenarioId } : i));
}

/** The badge shown as chosen: the item's scenario while the thesis still has it, else CB. */
export function chosenScenario(item: PortfolioItem, scenarioIds: readonly string[]): string {
  return scenarioIds.includes(item.cenarioId) ? item.cenarioId : CB_ID;
}

export function createMultiThesisStore(deps: MultiThesisDeps) {
  const { storageKey, platform, storage } = deps;
  const kvKey = kvKeyOf(storageKey);
  const now = deps.now ?? (() => new Date());
  const newId = deps.newId ?? (() => newPortfolioId());
  const store: Store<MultiThesisState> = createStore<MultiThesisState>({ portfolios: readLocal(storage, storageKey), unsent: false });

  // The platform's list as this page last saw it: what both sides' edits are measured from.
  // Unknown before the first read, it counts as empty, so nothing of the platform's is dropped.
  let base: Portfolio[] = [];
  let sending: Promise<void> | null = null;

  const list = () => store.getState().portfolios;
  const setList = (portfolios: Portfolio[], unsent: boolean) => {
    store.setState({ portfolios, unsent });
    writeLocal(storage, storageKey, portfolios);
  };

  async function sendLoop(): Promise<void> {
    while (store.getState().unsent) {
      const mine = list();
      let merged: Portfolio[];
      try {
        const theirs = readPortfolios(await platform.getKv<unknown>(kvKey));
        merged = mergePortfolioLists(base, mine, theirs);
        await platform.putKv(kvKey, merged);
      } catch {
        // Unreachable platform: the edits stay marked unsent for the next try.
        return;
      }
      base = merged;
      // Edits made while this one travelled stay on top of what was written.
      const current = list();
      const still = current !== mine;
      setList(still ? mergePortfolioLists(mine, current, merged) : merged, still);
    }
  }

  function send(): Promise<void> {
    sending ??= sendLoop().finally(() => {
      sending = null;
    });
    return sending;
  }

  function write(portfolios: Portfolio[]): void {
    setList(portfolios, true);
    void send();
  }

  const stamp = () => now().toISOString();

  function update(id: string, change: (p: Portfolio) => Portfolio): Portfolio | undefined {
    const current = list().find((p) => p.id === id);
    if (!current) return undefined;
    const next = { ...change(current), updatedAt: stamp() };
    write(list().map((p) => (p.id === id ? next : p)));
    return next;
  }

  return {
    store,
    list: (): Portfolio[] => [...list()].sort(byUpdatedDesc),
    get: (id: string): Portfolio | undefined => list().find((p) => p.id === id),

    create(nome: string = NEW_PORTFOLIO_NAME): Portfolio {
      const at = stamp();
      const p: Portfolio = { id: newId(), nome, itens: [], criModo: 'portfolio', createdAt: at, updatedAt: at };
      write([...list(), p]);
      return p;
    },

    save(p: Portfolio): Portfolio {
      const next = { ...p, updatedAt: stamp() };
      const exists = list().some((x) => x.id === p.id);
      write(exists ? list().map((x) => (x.id === p.id ? next : x)) : [...list(), next]);
      return next;
    },

    duplicate(p: Portfolio, nome?: string): Portfolio {
      const at = stamp();
      const copy: Portfolio = { ...(structuredClone(p) as Portfolio), id: newId(), nome: nome ?? `${p.nome} (cópia)`, createdAt: at, updatedAt: at };
      write([...list(), copy]);
      return copy;
    },

    remove(id: string): void {
      write(list().filter((p) => p.id !== id));
    },

    rename: (id: string, nome: string) => update(id, (p) => ({ ...p, nome })),

    toggleScenario: (id: string, savedId: string, teseId: string, cenarioId: string) =>
      update(id, (p) => ({ ...p, itens: toggleScenario(p.itens, savedId, teseId, cenarioId) })),

    /** "início mês" of one thesis: max(0, round(value)), 0 for anything not numeric. */
    setOffset: (id: string, savedId: string, teseId: string, value: unknown) =>
      update(id, (p) => ({
        ...p,
        itens: p.itens.map((i) => (i.savedId === savedId && i.teseId === teseId ? { ...i, offset: offsetOf(value) } : i)),
      })),

    setStructure: (id: string, patch: StructurePatch) =>
      update(id, (p) => {
        const next: Portfolio = { ...p };
        if (patch.nome !== undefined) next.nome = patch.nome;
        if (patch.criModo !== undefined) next.criModo = patch.criModo;
        if (patch.exitModo !== undefined) next.exitModo = patch.exitModo;
        if (patch.exitMes !== undefined) {
          if (patch.exitMes === null) delete next.exitMes;
          else next.exitMes = Math.max(1, Math.round(patch.exitMes));
        }
        if (patch.criUnico) {
          const cri: Record<string, unknown> = { ...(p.criUnico ?? {}) };
          for (const [k, v] of Object.entries(patch.criUnico)) {
            if (v === null || v === undefined) delete cri[k];
            else cri[k] = v;
          }
          next.criUnico = cri as Portfolio['criUnico'];
        }
        return next;
      }),

    /** The platform's list over the local one; edits not yet sent are merged on top. */
    async hydrate(): Promise<void> {
      let remote: unknown;
      try {
        remote = await platform.getKv<unknown>(kvKey);
      } catch {
        return;
      }
      if (remote === null || remote === undefined) {
        if (store.getState().unsent) void send();
        return;
      }
      const theirs = readPortfolios(remote);
      const { unsent } = store.getState();
      const next = unsent || sending ? mergePortfolioLists(base, list(), theirs) : theirs;
      base = theirs;
      setList(next, unsent);
      if (unsent) void send();
    },

    /** Sends what waits (after the platform is reachable again); resolves when done or failed. */
    flush: (): Promise<void> => (store.getState().unsent ? send() : (sending ?? Promise.resolve())),
  };
}

export type MultiThesisStore = ReturnType<typeof createMultiThesisStore>;
