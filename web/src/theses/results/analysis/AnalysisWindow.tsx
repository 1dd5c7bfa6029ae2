import { Suspense, lazy, useMemo, useState } from 'react';
import { createPortal } from 'react-dom';
import { useEscapeToCancel } from '../../../common/Dialog';
import { PanelBoundary } from '../../../common/PanelBoundary';
import type { ScenarioSlot } from '../../editors/inputPanel';
import type { JsonObject, MacroSnapshot, PropertyRecord } from '../../engine/types';
import { clampFocus } from '../../model/scenarios';
import { propertyInputOf } from '../../store/thesisRunStore';
import type { AnalysisMode } from '../types';
import './analysis.css';

// The modes carry the charts: loaded when the window first opens, not with the editor.
const EquityMode = lazy(() => import('./EquityMode'));
const CriMode = lazy(() => import('./CriMode'));
const FluxoMode = lazy(() => import('./statement/FluxoMode').then((m) => ({ default: m.FluxoMode })));

const MODES: { key: AnalysisMode; label: string }[] = [
  { key: 'equity', label: 'Equity' },
  { key: 'cri', label: 'CRI' },
  { key: 'fluxo', label: 'Fluxo de Caixa' },
];

export interface AnalysisWindowProps {
  /** Null: the window is closed. */
  mode: AnalysisMode | null;
  onMode(mode: AnalysisMode): void;
  onClose(): void;
  thesis: JsonObject;
  record: PropertyRecord;
  slots: ScenarioSlot[];
  /** The scenario the window opens on. */
  focus: number;
  macro: MacroSnapshot | null;
}

/** "Análise da tese": the Equity, CRI and cash-flow views of one scenario. */
export function AnalysisWindow(props: AnalysisWindowProps) {
  if (props.mode === null) return null;
  return <OpenWindow {...props} mode={props.mode} />;
}

function OpenWindow({ mode, onMode, onClose, record, slots, focus, macro }: AnalysisWindowProps & { mode: AnalysisMode }) {
  const [picked, setPicked] = useState(focus);
  useEscapeToCancel(onClose);
  const propertyKey = JSON.stringify(propertyInputOf(record));
  // Same object while what the engine reads of the property is unchanged, so the memoised
  // requests below are not re-sent on every save of the record.
  const property = useMemo(() => JSON.parse(propertyKey) as PropertyRecord, [propertyKey]);
  const index = clampFocus(picked, slots.length);
  const slot = slots[index];

  const body = !slot ? null : mode === 'equity' ? (
    <EquityMode slot={slot} property={property} record={record} macro={macro} />
  ) : mode === 'cri' ? (
    <CriMode slot={slot} property={property} record={record} macro={macro} />
  ) : (
    <FluxoMode slot={slot} property={property} record={record} macro={macro} />
  );

  return createPortal(
    <div
      className="orv-dialog-backdrop orv-dialog-backdrop--top analysis-backdrop"
      role="presentation"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div className="analysis-window" role="dialog" aria-modal="true" aria-label="Análise da tese">
        <header className="analysis-bar">
          <h2>Análise da tese</h2>
          <div className="seg-toggle" role="tablist" aria-label="Modo da análise">
            {MODES.map((m) => (
              <button
                key={m.key}
                type="button"
                role="tab"
                aria-selected={mode === m.key}
                className={mode === m.key ? 'is-on' : undefined}
                onClick={() => onMode(m.key)}
              >
                {m.label}
              </button>
            ))}
          </div>
          {slots.length > 1 && (
            <div className="analysis-scenarios" role="group" aria-label="Cenário">
              {slots.map((s, i) => (
                <button
                  key={s.id}
                  type="button"
                  aria-pressed={i === index}
                  className={`analysis-scenario chart-${s.cor}${i === index ? ' is-on' : ''}`}
                  onClick={() => setPicked(i)}
                >
                  {s.nome}
                </button>
              ))}
            </div>
          )}
          <button type="button" className="analysis-close" title="Fechar" aria-label="Fechar" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="analysis-body">
          <PanelBoundary key={`${mode}:${slot?.id ?? ''}`}>
            <Suspense fallback={<p className="analysis-note">Carregando…</p>}>{body}</Suspense>
          </PanelBoundary>
        </div>
      </div>
    </div>,
    document.body,
  );
}
