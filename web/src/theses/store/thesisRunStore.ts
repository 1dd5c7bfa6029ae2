// The engine's figures for the open thesis, scenario by scenario. Runs in the worker; while one run is out, only the
// newest request waits behind it, so fast typing never piles up work and the last keystroke
// always wins. The engine client memoises by request text.
import { createStore, type Store } from '../../common/store';
import { engineCall } from '../engine/engineClient';
import {
  EngineError,
  type EngineCallName,
  type EngineRequests,
  type EngineResults,
  type JsonObject,
  type MacroSnapshot,
  type NormalizedScenario,
  type PropertyRecord,
  type ScenarioResult,
} from '../engine/types';
import { isObject } from '../model/theses';
import { scenarioList } from '../model/scenarios';

export interface ThesisRunInput {
  record: PropertyRecord;
  thesis: JsonObject;
  thesisIndex: number;
  macro: MacroSnapshot | null;
}

export interface ThesisRunState {
  /** The thesis (by id) the figures belong to; figures of another thesis are never shown. */
  teseId: string | null;
  results: (ScenarioResult | null)[];
  normalized: (NormalizedScenario | null)[];
  errors: (string | null)[];
  /** The input of the figures shown (same object as given to `run`). */
  input: ThesisRunInput | null;
}

export const EMPTY_RUN: ThesisRunState = { teseId: null, results: [], normalized: [], errors: [], input: null };

type Call = <N extends EngineCallName>(name: N, request: EngineRequests[N]) => Promise<EngineResults[N]>;

const messageOf = (error: unknown): string =>
  error instanceof EngineError ? error.message : 'O motor de cálculo não respondeu.';

/** Only what the engine reads of the property, so edits elsewhere in the record (its other
 *  theses, comments, analysis caches) neither enlarge nor change the request. */
export function propertyInputOf(record: PropertyRecord): PropertyRecord {
  const d = isObject(record.detalhamento) ? record.detalhamento : {};
  const c = isObject(d.comercial) ? d.comercial : {};
  return {
    terrain_name: record.terrain_name ?? null,
    detalhamento: {
      nome: d.nome ?? null,
      area_manual_m2: d.area_manual_m2 ?? null,
      area_m2: d.area_m2 ?? null,
      comercial: { asking_sale_price: c.asking_sale_price ?? null, owner_name: c.owner_name ?? null },
    },
  };
}

export function createThesisRunStore(call: Call = engineCall) {
  const store: Store<ThesisRunState> = createStore<ThesisRunState>(EMPTY_RUN);
  let inFlight = false;
  let waiting: ThesisRunInput | null = null;

  // Apart from the figures, so showing "calculating" does not redraw what reads them.
  const busy: Store<boolean> = createStore<boolean>(false);

  async function compute(input: ThesisRunInput): Promise<ThesisRunState> {
    const { thesis, thesisIndex, macro } = input;
    const property = propertyInputOf(input.record);
    const list = scenarioList(thesis, thesisIndex);
    const include = { statements: [] };
    // One call per scenario, each memoised by its own text: a key typed in one scenario
    // recomputes (and parses) that scenario only. The answers are those of the thesis call.
    const [figures, norms] = await Promise.all([
      Promise.allSettled(list.map((s) => call('scenario', { data: s.data, property, macro, include }))),
      Promise.allSettled(list.map((s) => call('normalize', { data: s.data, property }))),
    ]);
    return {
      teseId: typeof thesis.id === 'string' ? thesis.id : null,
      results: figures.map((r) => (r.status === 'fulfilled' ? r.value : null)),
      errors: figures.map((r) => (r.status === 'rejected' ? messageOf(r.reason) : null)),
      normalized: norms.map((r) => (r.status === 'fulfilled' ? r.value : null)),
      input,
    };
  }

  function pump(): void {
    if (inFlight || !waiting) return;
    const input = waiting;
    waiting = null;
    inFlight = true;
    void compute(input)
      .then((answer) => store.setState(answer))
      .catch(() => undefined)
      .finally(() => {
        inFlight = false;
        busy.setState(waiting !== null);
        pump();
      });
  }

  return {
    store,
    busy,
    /** Asks for the figures of `input`; the previous figures stay until the new ones arrive. */
    run(input: ThesisRunInput): void {
      waiting = input;
      busy.setState(true);
      pump();
    },
    clear(): void {
      waiting = null;
      store.setState(EMPTY_RUN);
      busy.setState(false);
    },
  };
}

export type ThesisRunStore = ReturnType<typeof createThesisRunStore>;
