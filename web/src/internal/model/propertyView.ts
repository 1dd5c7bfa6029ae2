// What the property view of the Internal environment shows for a thesis: its visible
// scenarios, the sub-tabs and their fallbacks.
import type { JsonObject } from '../../theses/engine/types';
import { internalNote, shownIds } from '../../theses/model/internal';
import { scenarioList, type ScenarioRef } from '../../theses/model/scenarios';

/** Scenario colours of this environment, by position in the visible list. */
export const INTERNAL_COLORS = ['#0b6fff', '#7c3aed', '#0d9488', '#b4740a', '#c13030'] as const;

export const internalColor = (position: number): string => INTERNAL_COLORS[position % INTERNAL_COLORS.length] ?? INTERNAL_COLORS[0];

/** CB and the thesis's scenarios, kept to `internalCenarios` when that is a list. */
export function visibleScenarios(thesis: JsonObject, thesisIndex: number): ScenarioRef[] {
  const all = scenarioList(thesis, thesisIndex);
  const shown = new Set(shownIds(thesis, 'internalCenarios', all.map((s) => s.id)));
  return all.filter((s) => shown.has(s.id));
}

export type SubTabKey = 'overview' | 'ativo' | 'premissas' | 'imovel' | 'implantacao' | 'resultados' | 'diferencas' | 'roadshow' | 'notas';

export const SUB_TABS: { key: SubTabKey; label: string }[] = [
  { key: 'overview', label: 'Overview' },
  { key: 'ativo', label: 'Ativo' },
  { key: 'premissas', label: 'Premissas' },
  { key: 'imovel', label: 'Imóvel' },
  { key: 'implantacao', label: 'Implantação' },
  { key: 'resultados', label: 'Resultados' },
  { key: 'diferencas', label: 'Diferenças' },
  { key: 'roadshow', label: 'Roadshow' },
  { key: 'notas', label: 'Notas' },
];

/** "Roadshow" leaves with `internalRoadshow` = []; "Notas" needs a visible scenario with a note. */
export function subTabsFor(thesis: JsonObject | null, visible: readonly ScenarioRef[]): SubTabKey[] {
  const noRoadshow = thesis !== null && Array.isArray(thesis.internalRoadshow) && thesis.internalRoadshow.length === 0;
  const hasNote = thesis !== null && visible.some((s) => internalNote(thesis, s.id).trim() !== '');
  return SUB_TABS.map((t) => t.key).filter((k) => (k !== 'roadshow' || !noRoadshow) && (k !== 'notas' || hasNote));
}

export const shownSubTab = (chosen: SubTabKey, shown: readonly SubTabKey[]): SubTabKey => (shown.includes(chosen) ? chosen : 'overview');

/** Sub-tabs of the focused scenario, under the scenario bar ("Resultados" has its own chips). */
export const PER_SCENARIO: readonly SubTabKey[] = ['overview', 'ativo', 'premissas'];

/** Sub-tabs that still show something for a property without theses. */
export const WITHOUT_THESIS: readonly SubTabKey[] = ['imovel', 'implantacao'];
