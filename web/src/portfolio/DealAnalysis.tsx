// A deal of the portfolio read on its own: the single-thesis Equity or CRI analysis of the
// scenario the portfolio holds (figures at the thesis's own month 0, not shifted).
import { lazy, Suspense, useMemo } from 'react';
import { PanelBoundary } from '../common/PanelBoundary';
import { portfolioItemScenario } from '../exports';
import type { SavedProperty } from '../platform/platformApi';
import type { ScenarioSlot } from '../theses/editors/inputPanel';
import type { MacroSnapshot, PropertyRecord, TeseData } from '../theses/engine/types';
import { useEngineAnswer } from '../theses/results/analysis/useEngineAnswer';
import { propertyInputOf } from '../theses/store/thesisRunStore';
import '../theses/results/analysis/analysis.css';

const EquityMode = lazy(() => import('../theses/results/analysis/EquityMode'));
const CriMode = lazy(() => import('../theses/results/analysis/CriMode'));

export interface Deal {
  key: string;
  nome: string;
  offset: number;
}

/** "<nome> · m<offset>" chips over the chosen deal's analysis. */
export function DealChips({ deals, picked, onPick }: { deals: readonly Deal[]; picked: string | null; onPick: (key: string) => void }) {
  return (
    <div className="seg pf-deal-chips" role="group" aria-label="Deal">
      {deals.map((d) => (
        <button key={d.key} type="button" className={`seg-btn${picked === d.key ? ' is-on' : ''}`} aria-pressed={picked === d.key} onClick={() => onPick(d.key)}>
          {`${d.nome} · m${d.offset}`}
        </button>
      ))}
    </div>
  );
}

export function DealAnalysis(props: { deal: Deal; mode: 'equity' | 'cri'; properties: readonly SavedProperty[]; macro: MacroSnapshot | null }) {
  const { deal, mode, properties, macro } = props;
  const found = useMemo(() => portfolioItemScenario(deal.key, properties.map((e) => ({ ...e }))), [deal.key, properties]);
  const record = (found?.property.scenario ?? {}) as PropertyRecord;
  const propertyKey = JSON.stringify(propertyInputOf(record));
  const property = useMemo(() => JSON.parse(propertyKey) as PropertyRecord, [propertyKey]);
  const data = found?.data ?? null;
  const dataKey = JSON.stringify(data);
  const stableData = useMemo(() => (dataKey === 'null' ? null : (JSON.parse(dataKey) as TeseData)), [dataKey]);
  const scenarioRequest = useMemo(() => (stableData ? { data: stableData, property, macro } : null), [stableData, property, macro]);
  const normalizeRequest = useMemo(() => (stableData ? { data: stableData, property } : null), [stableData, property]);
  const result = useEngineAnswer('scenario', scenarioRequest);
  const normalized = useEngineAnswer('normalize', normalizeRequest);
  if (!found || !stableData) return <p className="pf-empty">Tese não encontrada na base.</p>;
  const slot: ScenarioSlot = {
    id: deal.key,
    nome: deal.nome,
    cor: 'amber',
    path: '',
    data: stableData,
    normalized: normalized.value,
    result: result.value,
    error: result.error,
  };
  const Mode = mode === 'equity' ? EquityMode : CriMode;
  return (
    <PanelBoundary key={`${deal.key}:${mode}`}>
      <Suspense fallback={<p className="analysis-note">Calculando…</p>}>
        <div className="analysis-body pf-deal-analysis">
          <Mode slot={slot} property={property} record={record} macro={macro} />
        </div>
      </Suspense>
    </PanelBoundary>
  );
}
