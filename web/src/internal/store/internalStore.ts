// The Internal environment's memory while it is open: which property is selected and, per
// property, the sub-tab, thesis and scenario last chosen there. Nothing is persisted.
import { createStore } from '../../common/store';
import type { SubTabKey } from '../model/propertyView';

export interface PropertyFocus {
  tab: SubTabKey;
  thesis: number;
  scenario: number;
}

export interface InternalState {
  clickedId: string | null;
  query: string;
  focus: Readonly<Record<string, PropertyFocus>>;
}

export const FIRST_FOCUS: PropertyFocus = { tab: 'overview', thesis: 0, scenario: 0 };

export function createInternalStore() {
  const store = createStore<InternalState>({ clickedId: null, query: '', focus: {} });
  const patch = (id: string, change: Partial<PropertyFocus>) =>
    store.setState((s) => ({ ...s, focus: { ...s.focus, [id]: { ...(s.focus[id] ?? FIRST_FOCUS), ...change } } }));
  return {
    store,
    focusOf: (state: InternalState, id: string): PropertyFocus => state.focus[id] ?? FIRST_FOCUS,
    select: (id: string) => store.setState((s) => ({ ...s, clickedId: id })),
    search: (query: string) => store.setState((s) => ({ ...s, query })),
    setTab: (id: string, tab: SubTabKey) => patch(id, { tab }),
    /** Another thesis starts from its first scenario. */
    setThesis: (id: string, thesis: number) => patch(id, { thesis, scenario: 0 }),
    setScenario: (id: string, scenario: number) => patch(id, { scenario }),
  };
}

export type InternalStore = ReturnType<typeof createInternalStore>;
