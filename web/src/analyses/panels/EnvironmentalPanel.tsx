import { useContext, useMemo, useState } from 'react';
import { useStore } from '../../common/store';
import { cacheData, detalhamento, propertyPoint, writeCache, type Write } from '../cache';
import { asFeatureCollection } from '../geo';
import { AnalysisMap } from './AnalysisMap';
import { environmentalLayers } from './mapLayers';
import { allSourcesIn, envPick, type Focus } from './mapPicks';
import { ENV_QUERY_FAILED, ENV_SOURCES, envCompletionError, envDistanceText, type EnvItem, type EnvResult } from '../environmental';
import { analyses } from '../runAnalyses';
import { analysisStatusStore } from '../statusStore';
import { Frame, PickRow, SideHead } from './common';
import { visibleRows } from './format';
import { useStatus, useTabRun } from './useTabRun';
import { AnalysesReadOnly } from './readOnly';

const ITEM_LIMIT = 30;
// Opening on the terrain, then once on everything the seven sources found.
const FIT = { padding: 90, maxZoom: 13, duration: 800 };

function ItemRow({ item, selected, onSelect }: { item: EnvItem; selected: boolean; onSelect: () => void }) {
  return (
    <PickRow selected={selected} onSelect={onSelect}>
      <span className="an-row-name">{item.name}</span>
      {item.hint && <span className="an-row-hint">{item.hint}</span>}
      <span className="an-row-value">{envDistanceText(item.distanceKm)}</span>
    </PickRow>
  );
}

export function EnvironmentalPanel({ record, write }: { record: Record<string, unknown>; write: Write }) {
  const cached = cacheData<EnvResult>(record, 'ambiental');
  const { running, message, error } = useStatus('ambiental');
  const partial = useStore(analysisStatusStore, (s) => s.partial.ambiental as EnvResult | undefined);
  useTabRun('ambiental', record, write, analyses.runEnvironmental, cached !== null, true);
  const [open, setOpen] = useState<string | null>(null);
  const [retrying, setRetrying] = useState<string | null>(null);
  const readOnly = useContext(AnalysesReadOnly);
  // The run's own message, else what the stored result says: after a reload the run's status
  // is gone but its failed sources are not.
  const failedText = error ?? (cached ? envCompletionError(cached) : null);
  const results: EnvResult = useMemo(() => cached ?? (running ? (partial ?? {}) : {}), [cached, running, partial]);
  const terrain = asFeatureCollection(detalhamento(record).geojson);
  const [selected, setSelected] = useState<string | null>(null);
  const [focus, setFocus] = useState<Focus | null>(null);
  const picked = selected ? envPick(results, selected) : null;
  const ring = picked ? { lon: picked.focus.lon, lat: picked.focus.lat } : null;
  const layers = useMemo(() => environmentalLayers(results, ring), [results, ring?.lon, ring?.lat]); // eslint-disable-line react-hooks/exhaustive-deps
  const complete = allSourcesIn(results);
  const found = useMemo(() => (complete ? layers.map((l) => l.data) : null), [complete, layers]);
  // From the map or the list: open the item's source, select it and fly to it.
  const select = (id: string) => {
    const pick = envPick(results, id);
    if (!pick) return;
    setOpen(pick.source);
    setSelected(pick.selected);
    setFocus(pick.focus);
  };
  const map = <AnalysisMap terrain={terrain} layers={layers} found={found} fit={FIT} focus={focus} onPick={select} />;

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
      {failedText && !running && <p className="an-warning">{failedText}</p>}
      <ul className="an-list">
        {ENV_SOURCES.map((s) => {
          const r = results[s.key];
          const pending = !r && (running || retrying === s.key);
          const state = pending ? <span className="an-spinner" aria-label="consultando" /> : !r ? '—' : !r.available ? <span className="an-failed">falhou</span> : r.items.length === 0 ? 'nenhum' : r.items.length;
          const expanded = open === s.key;
          const items = r?.items ?? [];
          const { shown, rest } = visibleRows(items, ITEM_LIMIT, items.findIndex((i) => i.id === selected));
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
                          <ItemRow key={i.id} item={i} selected={selected === i.id} onSelect={() => select(i.id)} />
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
