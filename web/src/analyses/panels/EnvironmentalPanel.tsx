import { useContext, useMemo, useState } from 'react';
import { useStore } from '../../common/store';
import { cacheData, detalhamento, propertyPoint, writeCache, type Write } from '../cache';
import { asFeatureCollection } from '../geo';
import { AnalysisMap } from './AnalysisMap';
import { environmentalLayers } from './mapLayers';
import { ENV_QUERY_FAILED, ENV_SOURCES, envDistanceText, type EnvResult } from '../environmental';
import { analyses } from '../runAnalyses';
import { analysisStatusStore } from '../statusStore';
import { Frame, SideHead } from './common';
import { visibleRows } from './format';
import { useStatus, useTabRun } from './useTabRun';
import { AnalysesReadOnly } from './readOnly';

const ITEM_LIMIT = 30;

export function EnvironmentalPanel({ record, write }: { record: Record<string, unknown>; write: Write }) {
  const cached = cacheData<EnvResult>(record, 'ambiental');
  const { running, message, error } = useStatus('ambiental');
  const partial = useStore(analysisStatusStore, (s) => s.partial.ambiental as EnvResult | undefined);
  useTabRun('ambiental', record, write, analyses.runEnvironmental, cached !== null, true);
  const [open, setOpen] = useState<string | null>(null);
  const [retrying, setRetrying] = useState<string | null>(null);
  const readOnly = useContext(AnalysesReadOnly);
  const results: EnvResult = useMemo(() => cached ?? (running ? (partial ?? {}) : {}), [cached, running, partial]);
  const terrain = asFeatureCollection(detalhamento(record).geojson);
  const layers = useMemo(() => environmentalLayers(results), [results]);
  const map = <AnalysisMap terrain={terrain} layers={layers} fitAlso={cached ? layers.map((l) => l.data) : []} maxZoom={13} />;

  async function retry(key: string) {
    const point = propertyPoint(record);
    if (!point || !cached) return;
    setRetrying(key);
    const again = await analyses.querySource(key, point.lat, point.lon);
    setRetrying(null);
    writeCache(write, 'ambiental', { ...cached, [key]: again });
  }

  return (
    <Frame busy={running ? message : null} testId="analysis-ambiental" map={map}>
      <SideHead title="Ambiental" subtitle="Restrições oficiais no entorno" />
      {error && !running && <p className="an-warning">{error}</p>}
      <ul className="an-list">
        {ENV_SOURCES.map((s) => {
          const r = results[s.key];
          const pending = !r && (running || retrying === s.key);
          const state = pending ? <span className="an-spinner" aria-label="consultando" /> : !r ? '—' : !r.available ? <span className="an-failed">falhou</span> : r.items.length === 0 ? 'nenhum' : r.items.length;
          const expanded = open === s.key;
          const { shown, rest } = visibleRows(r?.items ?? [], ITEM_LIMIT, -1);
          return (
            <li key={s.key} className="an-source" data-source={s.key}>
              <button type="button" className="an-row an-source-head" aria-expanded={expanded} onClick={() => setOpen(expanded ? null : s.key)}>
                <span className="an-row-name">
                  <i className="an-dot" style={{ background: s.color }} />
                  {s.label}
                </span>
                <span className="an-row-value">{state}</span>
              </button>
              {expanded && r && (
                <div className="an-source-body">
                  {!r.available ? (
                    <>
                      <p className="an-error">
                        <strong>Não verificado</strong> · {r.error || ENV_QUERY_FAILED}
                      </p>
                      {!readOnly && (
                        <button type="button" className="btn-ghost" disabled={retrying !== null} onClick={() => void retry(s.key)}>
                          Tentar novamente
                        </button>
                      )}
                    </>
                  ) : r.items.length === 0 ? (
                    <p className="an-muted">Nada no raio de {s.radiusKm} km.</p>
                  ) : (
                    <>
                      <ul className="an-list">
                        {shown.map((i) => (
                          <li key={i.id} className="an-row">
                            <span className="an-row-name">{i.name}</span>
                            {i.hint && <span className="an-row-hint">{i.hint}</span>}
                            <span className="an-row-value">{envDistanceText(i.distanceKm)}</span>
                          </li>
                        ))}
                      </ul>
                      {rest > 0 && <p className="an-more">… e mais {rest}</p>}
                    </>
                  )}
                </div>
              )}
            </li>
          );
        })}
      </ul>
    </Frame>
  );
}
