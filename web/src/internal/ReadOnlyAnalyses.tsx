import { useState } from 'react';
import { AccessesPanel, AnalysesReadOnly, cacheData, EnvironmentalPanel, HydrographyPanel, LandUsePanel, LocationPanel, type Write } from '../analyses';
import { PanelBoundary } from '../common/PanelBoundary';
import { hasTerrainGeometry } from '../properties/record/derived';
import type { JsonObject } from '../theses/engine/types';

const PANELS = [
  { key: 'hidrografia', label: 'Hidrografia', Panel: HydrographyPanel },
  { key: 'ambiental', label: 'Ambiental', Panel: EnvironmentalPanel },
  { key: 'acessos', label: 'Acessos', Panel: AccessesPanel },
  { key: 'vizinhanca', label: 'Vizinhança', Panel: LandUsePanel },
  { key: 'analise', label: 'Análise', Panel: LocationPanel },
] as const;

// The panels show what the saved record holds; a write from them goes nowhere.
const NOWHERE: Write = () => undefined;

/** "Imóvel": the analysis panels over the saved record, without opening it for editing. */
export function ReadOnlyAnalyses({ record }: { record: JsonObject }) {
  const [active, setActive] = useState<(typeof PANELS)[number]['key']>('analise');
  const shown = PANELS.find((p) => p.key === active) ?? PANELS[0];
  return (
    <div className="int-analyses">
      <nav className="view-bar">
        <div className="view-tabs" role="tablist" aria-label="Análises do imóvel">
          {PANELS.map((p) => (
            <button
              key={p.key}
              type="button"
              role="tab"
              aria-selected={p.key === shown.key}
              className={`view-tab${p.key === shown.key ? ' is-active' : ''}`}
              onClick={() => setActive(p.key)}
            >
              {p.label}
            </button>
          ))}
        </div>
      </nav>
      <div className="int-analyses-body">
        {!hasTerrainGeometry(record) ? (
          <p className="view-empty">Este imóvel ainda não tem geometria salva — as análises aparecem depois que ele é desenhado na aba Imóveis.</p>
        ) : cacheData(record, shown.key) === null ? (
          // Here a panel would wait for a run that never starts.
          <p className="view-empty">Sem dados de {shown.label} salvos para este imóvel — a análise roda quando ele é aberto na aba Imóveis.</p>
        ) : (
          <AnalysesReadOnly.Provider value={true}>
            <PanelBoundary key={shown.key}>
              <shown.Panel record={record} write={NOWHERE} />
            </PanelBoundary>
          </AnalysesReadOnly.Provider>
        )}
      </div>
    </div>
  );
}
