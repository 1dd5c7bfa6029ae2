import { useCallback, useEffect, useMemo, useState } from 'react';
import { PanelBoundary } from '../../common/PanelBoundary';
import { useStore } from '../../common/store';
import { SitePlanPanel } from '../../documents';
import { ExportError, exportThesisJson, ThesisJsonDialog, useExportAction } from '../../exports';
import { PropertyWorkspace } from '../../properties/PropertyWorkspace';
import { detalhamentoOf, propertyDisplayName } from '../../properties/record/derived';
import { useProjetosUpdate } from '../../properties/useProjetosUpdate';
import { workspaceTabs, type WorkspaceTab } from '../../properties/store/workspaceTabsStore';
import { sessionStore } from '../../session/store/sessionStore';
import { InputPanel } from '../editors/InputPanel';
import type { InputTabKey, ScenarioSlot } from '../editors/inputPanel';
import type { JsonObject, MacroSnapshot } from '../engine/types';
import { addScenario, clampFocus, copyScenario, removeScenario, scenarioList, swapScenarios } from '../model/scenarios';
import { isObject, rawThesesOf, thesisIndex } from '../model/theses';
import { AnalysisWindow } from '../results/analysis/AnalysisWindow';
import { DiferencasTab } from '../results/diferencas/DiferencasTab';
import { ResultsPane } from '../results/pane/ResultsPane';
import { ResultadoTab } from '../results/resultado/ResultadoTab';
import type { AnalysisMode } from '../results/types';
import { createThesisRunStore, propertyInputOf, type ThesisRunStore } from '../store/thesisRunStore';
import { InternalEditor } from './InternalEditor';
import { NotesPanel } from './NotesPanel';
import { ScenarioBar, type ReplaceMode } from './ScenarioBar';
import { SummaryStrip } from './SummaryStrip';

export type FrameTabKey =
  | 'imovel'
  | 'implantacao'
  | InputTabKey
  | 'resultado'
  | 'diferencas'
  | 'notas'
  | 'roadshow'
  | 'internal';

const FRAME_TABS: { key: FrameTabKey; label: string }[] = [
  { key: 'imovel', label: 'Imóvel' },
  { key: 'implantacao', label: 'Implantação' },
  { key: 'terreno', label: 'Terreno' },
  { key: 'retrofit', label: 'Retrofit' },
  { key: 'obras', label: 'Obras' },
  { key: 'locacao', label: 'Locação' },
  { key: 'cri', label: 'CRI' },
  { key: 'equity', label: 'Equity' },
  { key: 'resultado', label: 'Resultado' },
  { key: 'diferencas', label: 'Diferenças' },
  { key: 'notas', label: 'Notas' },
  { key: 'roadshow', label: 'Roadshow' },
  { key: 'internal', label: 'Internal' },
];

const INPUT_TABS: readonly FrameTabKey[] = ['terreno', 'retrofit', 'obras', 'locacao', 'cri', 'equity'];

const PLACEHOLDERS: Partial<Record<FrameTabKey, string>> = {
  roadshow: 'O visualizador de apresentações de roadshow ainda não está disponível nesta versão.',
};

/** The tabs of a thesis of this kind; "Retrofit" only for a retrofit. */
export const frameTabsFor = (tipo: unknown) => FRAME_TABS.filter((t) => t.key !== 'retrofit' || tipo === 'retrofit');

/** The property's site plans (documents of "Detalhamento do Imóvel"), editable here too. */
function SitePlan({ record }: { record: JsonObject }) {
  const propertyId = String(record.id ?? '');
  const update = useProjetosUpdate(propertyId);
  return <SitePlanPanel propertyId={propertyId} cache={detalhamentoOf(record).cache} update={update} />;
}

function RunningMark({ run }: { run: ThesisRunStore }) {
  const busy = useStore(run.busy, (b) => b);
  return busy ? <span className="thesis-running" title="Calculando…" aria-hidden="true" /> : null;
}

/** The editor of the thesis open in the active workspace tab. */
export function ThesisFrame({ tab, macro }: { tab: WorkspaceTab; macro: MacroSnapshot | null }) {
  const record = tab.scenario;
  const index = tab.teseId === undefined ? -1 : thesisIndex(record, tab.teseId);
  const stored = index >= 0 ? rawThesesOf(record)[index] : undefined;
  if (!isObject(stored)) return <div className="view-empty thesis-missing">Tese não encontrada neste imóvel.</div>;
  return <FrameBody key={tab.id} tab={tab} thesis={stored} index={index} macro={macro} />;
}

function FrameBody({ tab, thesis, index, macro }: { tab: WorkspaceTab; thesis: JsonObject; index: number; macro: MacroSnapshot | null }) {
  const user = useStore(sessionStore, (s) => s.user);
  const isAdmin = user?.role === 'admin';
  const [active, setActive] = useState<FrameTabKey>('terreno');
  const [focusRaw, setFocus] = useState(0);
  const [run] = useState(createThesisRunStore);
  const [analysis, setAnalysis] = useState<AnalysisMode | null>(null);
  const figures = useStore(run.store, (s) => s);

  const record = tab.scenario;
  const propertyKey = JSON.stringify(propertyInputOf(record));
  const refs = useMemo(() => scenarioList(thesis, index), [thesis, index]);
  const focus = clampFocus(focusRaw, refs.length);
  const tabs = frameTabsFor(thesis.tipo);
  const shownTab = tabs.some((t) => t.key === active) ? active : 'terreno';

  useEffect(() => {
    run.run({ record, thesis, thesisIndex: index, macro });
    // The record matters only through what the engine reads of it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [run, thesis, index, macro, propertyKey]);

  // New slots only when the scenarios or their figures change, not on every render.
  const slots: ScenarioSlot[] = useMemo(() => {
    const ours = figures.teseId === thesis.id;
    return refs.map((s, k) => ({
      ...s,
      normalized: ours ? (figures.normalized[k] ?? null) : null,
      result: ours ? (figures.results[k] ?? null) : null,
      error: ours ? (figures.errors[k] ?? null) : null,
    }));
  }, [refs, figures, thesis.id]);

  const writeThesis = useCallback(
    (next: JsonObject) => workspaceTabs.updateActiveField(`detalhamento.teses.${index}`, next),
    [index],
  );
  const writeGroup = useCallback(
    (i: number, group: string, value: JsonObject) => {
      const slot = refs[i];
      if (slot) workspaceTabs.updateActiveField(`${slot.path}.${group}`, value);
    },
    [refs],
  );

  const add = (source: number) => {
    const added = addScenario(thesis, source);
    if (!added) return;
    writeThesis(added.thesis);
    setFocus(added.focus);
  };
  const remove = (id: string) => {
    writeThesis(removeScenario(thesis, id));
    setFocus(0);
  };
  const replace = (mode: ReplaceMode, a: number, b: number) => {
    writeThesis(mode === 'copy' ? copyScenario(thesis, a, b) : swapScenarios(thesis, a, b));
    setFocus(b);
  };

  const name = typeof thesis.name === 'string' && thesis.name ? thesis.name : 'Tese';

  const json = useExportAction();
  const [jsonDialog, setJsonDialog] = useState(false);
  const saveJsonOf = (cenarioId: string | null) => {
    setJsonDialog(false);
    json.run(() => exportThesisJson({ thesis, property: record, imovel: propertyDisplayName(record, 'imovel'), macro, cenarioId }));
  };
  // One scenario: the CB document at once; more: the user picks.
  const startJson = () => (refs.length > 1 ? setJsonDialog(true) : saveJsonOf(refs[0]?.id ?? '__cb__'));

  let body;
  if (INPUT_TABS.includes(shownTab)) {
    body = (
      <div className="thesis-editor">
        <div className="thesis-inputs">
          <ScenarioBar scenarios={refs} focus={focus} onFocus={setFocus} onAdd={add} onRemove={remove} onReplace={replace} />
          <PanelBoundary key={shownTab}>
            <InputPanel
              tab={shownTab as InputTabKey}
              thesis={thesis}
              property={record}
              scenarios={slots}
              focus={focus}
              writeGroup={writeGroup}
              writeThesis={writeThesis}
              isAdmin={isAdmin}
            />
          </PanelBoundary>
        </div>
        <div className="thesis-results">
          <SummaryStrip slot={slots[focus]} />
          <PanelBoundary>
            <ResultsPane scenarios={slots} focus={focus} onOpenAnalysis={setAnalysis} />
          </PanelBoundary>
        </div>
      </div>
    );
  } else if (shownTab === 'implantacao') {
    body = <SitePlan record={record} />;
  } else if (shownTab === 'imovel') {
    body = <PropertyWorkspace tab={tab} hidden={['teses']} />;
  } else if (shownTab === 'notas') {
    body = <NotesPanel thesis={thesis} write={writeThesis} />;
  } else if (shownTab === 'resultado') {
    body = <ResultadoTab slots={slots} focus={focus} onFocus={setFocus} />;
  } else if (shownTab === 'diferencas') {
    body = <DiferencasTab slots={slots} />;
  } else if (shownTab === 'internal') {
    body = <InternalEditor thesis={thesis} scenarios={refs} presentations={[]} write={writeThesis} />;
  } else {
    body = <div className="view-empty">{PLACEHOLDERS[shownTab]}</div>;
  }

  return (
    <div className="thesis-frame" data-tese-id={String(thesis.id)} data-analysis={analysis ?? undefined}>
      <nav className="view-bar thesis-tab-bar">
        <div className="view-tabs" role="tablist" aria-label="Abas da tese">
          {tabs.map((t) => (
            <button
              key={t.key}
              type="button"
              role="tab"
              aria-selected={shownTab === t.key}
              className={`view-tab${shownTab === t.key ? ' is-active' : ''}`}
              onClick={() => setActive(t.key)}
            >
              {t.label}
            </button>
          ))}
        </div>
        <RunningMark run={run} />
        <span className="thesis-name" title={name}>
          {name}
        </span>
        {isAdmin && (
          <>
            <ExportError action={json} />
            <button type="button" className="btn-ghost thesis-json" title="Gerar JSON da tese (admin)" disabled={json.busy} onClick={startJson}>
              JSON
            </button>
          </>
        )}
      </nav>
      {jsonDialog && (
        <ThesisJsonDialog scenarios={refs.map((s) => ({ id: s.id, nome: s.nome }))} onPick={saveJsonOf} onCancel={() => setJsonDialog(false)} />
      )}
      <div className="thesis-body">
        <PanelBoundary key={shownTab}>{body}</PanelBoundary>
      </div>
      <AnalysisWindow
        mode={analysis}
        onMode={setAnalysis}
        onClose={() => setAnalysis(null)}
        thesis={thesis}
        record={record}
        slots={slots}
        focus={focus}
        macro={macro}
      />
    </div>
  );
}
