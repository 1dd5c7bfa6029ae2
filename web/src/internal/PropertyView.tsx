import { useMemo, useState } from 'react';
import { PanelBoundary } from '../common/PanelBoundary';
import { useStore } from '../common/store';
import { SitePlanPanel } from '../documents';
import type { SavedProperty } from '../platform/platformApi';
import type { JsonObject, MacroSnapshot, RankingRow } from '../theses/engine/types';
import { clampFocus } from '../theses/model/scenarios';
import { isObject, thesesOf } from '../theses/model/theses';
import { AnalysisWindow } from '../theses/results/analysis/AnalysisWindow';
import { DiferencasTab } from '../theses/results/diferencas/DiferencasTab';
import { ResultsPane } from '../theses/results/pane/ResultsPane';
import { ResultadoTab } from '../theses/results/resultado/ResultadoTab';
import type { AnalysisMode } from '../theses/results/types';
import { AssetTab } from './AssetTab';
import { internalColor, PER_SCENARIO, SUB_TABS, shownSubTab, subTabsFor, visibleScenarios, WITHOUT_THESIS, type SubTabKey } from './model/propertyView';
import { placeText } from './model/ranking';
import { NotesTab } from './NotesTab';
import { PremisesTab } from './PremisesTab';
import { ReadOnlyAnalyses } from './ReadOnlyAnalyses';
import type { InternalStore } from './store/internalStore';
import { useVisibleSlots } from './useVisibleSlots';

const NO_THESIS = 'Este imóvel ainda não tem teses — abra a sub-aba Imóvel pra ver os dados do ativo.';
const NO_SCENARIO = 'Nenhum cenário desta tese está autorizado no Internal. Libere em Teses → sub-aba Internal — ou veja a sub-aba Imóvel.';
const ROADSHOW_SOON = 'O visualizador de apresentações de roadshow ainda não está disponível nesta versão.';

const thesisLabel = (t: JsonObject, k: number): string => (typeof t.name === 'string' && t.name.trim() ? t.name : `Tese ${k + 1}`);

function sitePlanCache(record: JsonObject): unknown {
  const d = isObject(record.detalhamento) ? record.detalhamento : {};
  return d.cache;
}

export function PropertyView(props: { row: RankingRow; entry: SavedProperty; internal: InternalStore; macro: MacroSnapshot | null }) {
  const { row, entry, internal, macro } = props;
  const record = entry.scenario;
  const id = entry.id;
  const focus = useStore(internal.store, (s) => internal.focusOf(s, id));
  const theses = useMemo(() => thesesOf(record), [record]);
  const thesisIndex = clampFocus(focus.thesis, theses.length);
  const thesis = theses[thesisIndex] ?? null;
  const visible = useMemo(() => (thesis ? visibleScenarios(thesis, thesisIndex) : []), [thesis, thesisIndex]);
  const slots = useVisibleSlots(record, visible, macro);
  const tabs = subTabsFor(thesis, visible);
  const tab = shownSubTab(focus.tab, tabs);
  const scenario = clampFocus(focus.scenario, visible.length);
  const [analysis, setAnalysis] = useState<AnalysisMode | null>(null);
  const setScenario = (k: number) => internal.setScenario(id, k);

  let body;
  if (!thesis && !WITHOUT_THESIS.includes(tab)) body = <p className="view-empty">{NO_THESIS}</p>;
  else if (thesis && visible.length === 0 && !WITHOUT_THESIS.includes(tab)) body = <p className="view-empty">{NO_SCENARIO}</p>;
  else if (tab === 'overview') body = <ResultsPane scenarios={slots} focus={scenario} onOpenAnalysis={setAnalysis} />;
  else if (tab === 'ativo') body = <AssetTab slot={slots[scenario]} land={row.terreno} />;
  else if (tab === 'premissas') body = <PremisesTab slot={slots[scenario]} record={record} macro={macro} />;
  else if (tab === 'imovel') body = <ReadOnlyAnalyses record={record} />;
  else if (tab === 'implantacao') body = <SitePlanPanel propertyId={String(record.id ?? id)} cache={sitePlanCache(record)} readOnly />;
  else if (tab === 'resultados') body = <ResultadoTab slots={slots} focus={scenario} onFocus={setScenario} />;
  else if (tab === 'diferencas') body = <DiferencasTab slots={slots} />;
  else if (tab === 'roadshow') body = <p className="view-empty">{ROADSHOW_SOON}</p>;
  else body = thesis && <NotesTab thesis={thesis} visible={visible} />;

  const perScenario = PER_SCENARIO.includes(tab) && visible.length > 1;

  return (
    <div className="int-property" data-property={id} data-subtab={tab}>
      <header className="int-head">
        <div className="int-title">
          {row.tipologia !== '—' && <span className="int-kind">{row.tipologia}</span>}
          <h2 className="int-name">{row.nome}</h2>
          <span className="int-place">{placeText(row)}</span>
        </div>
        {theses.length > 1 && (
          <div className="int-chips" role="group" aria-label="Tese">
            <span className="int-chips-label">Tese:</span>
            {theses.map((t, k) => (
              <button
                key={typeof t.id === 'string' ? t.id : k}
                type="button"
                className={`int-chip${k === thesisIndex ? ' is-on' : ''}`}
                aria-pressed={k === thesisIndex}
                onClick={() => internal.setThesis(id, k)}
              >
                {thesisLabel(t, k)}
              </button>
            ))}
          </div>
        )}
      </header>
      <nav className="view-bar int-tabs">
        <div className="view-tabs" role="tablist" aria-label="Sub-abas do imóvel">
          {SUB_TABS.filter((t) => tabs.includes(t.key)).map((t) => (
            <button
              key={t.key}
              type="button"
              role="tab"
              aria-selected={tab === t.key}
              className={`view-tab${tab === t.key ? ' is-active' : ''}`}
              onClick={() => internal.setTab(id, t.key as SubTabKey)}
            >
              {t.label}
            </button>
          ))}
        </div>
      </nav>
      {perScenario && (
        <div className="int-scenarios" role="group" aria-label="Cenário">
          <span className="int-chips-label">Cenário</span>
          {visible.map((s, k) => (
            <button
              key={s.id}
              type="button"
              className={`int-chip int-scenario${k === scenario ? ' is-on' : ''}`}
              style={{ '--chip': internalColor(k) } as React.CSSProperties}
              aria-pressed={k === scenario}
              onClick={() => setScenario(k)}
            >
              <i aria-hidden="true" />
              {s.nome}
            </button>
          ))}
        </div>
      )}
      <div className="int-body">
        <PanelBoundary key={`${tab}:${thesisIndex}`}>{body}</PanelBoundary>
      </div>
      {thesis && (
        <AnalysisWindow
          mode={analysis}
          onMode={setAnalysis}
          onClose={() => setAnalysis(null)}
          thesis={thesis}
          record={record}
          slots={slots}
          focus={scenario}
          macro={macro}
        />
      )}
    </div>
  );
}
