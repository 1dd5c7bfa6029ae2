import type { JsonObject, NormalizedScenario, PropertyRecord, ScenarioResult } from '../engine/types';

/** The tabs whose body is an input panel (left third of the editor frame). */
export type InputTabKey = 'terreno' | 'retrofit' | 'obras' | 'locacao' | 'cri' | 'equity';

/** One scenario of the open thesis as the editors see it; the base "CB" is always first. */
export interface ScenarioSlot {
  /** "__cb__" for the base scenario, else the `TeseCenario` id. */
  id: string;
  nome: string;
  /** Chart colour by position: amber, cyan, magenta, violet. */
  cor: 'amber' | 'cyan' | 'magenta' | 'violet';
  /** Where this scenario's `TeseData` lives in the property record
   *  ("detalhamento.teses.<i>.data" or "detalhamento.teses.<i>.cenarios.<k>.data"). */
  path: string;
  /** The stored assumption set, as saved (may miss any group). */
  data: JsonObject;
  /** The engine's reading of `data` (defaults and migrations applied); null while it runs or
   *  when the engine refused the scenario. */
  normalized: NormalizedScenario | null;
  /** The engine's figures for this scenario; null while it runs or on refusal. */
  result: ScenarioResult | null;
  /** The engine's pt-BR refusal text, when it refused. */
  error: string | null;
}

/** What the editor frame hands to an input panel. Panels never write the record themselves:
 *  every write goes through these callbacks, which the frame routes to the workspace store. */
export interface InputPanelProps {
  tab: InputTabKey;
  /** The `Tese` record as stored (name, tipo, cenarios, …). */
  thesis: JsonObject;
  property: PropertyRecord;
  scenarios: ScenarioSlot[];
  /** Index into `scenarios` of the focused scenario (clamped by the frame). */
  focus: number;
  /** Replace one group (`terreno`, `obras`, `locacao`, `cri`, `equity`, `retrofit`) of one
   *  scenario with a whole new object. */
  writeGroup(scenarioIndex: number, group: string, value: JsonObject): void;
  /** Replace the whole thesis record at once (operations that touch every scenario, such as
   *  adding, renaming or deleting a galpão or pátio). */
  writeThesis(next: JsonObject): void;
  isAdmin: boolean;
}
