import { ACCESS_CATEGORIES, ACCESS_GROUPS, ACCESS_RADIUS_KM, type AccessItem } from '../accesses';
import { useMemo } from 'react';
import { cacheData, detalhamento, type Write } from '../cache';
import { asFeatureCollection } from '../geo';
import { AnalysisMap } from './AnalysisMap';
import { accessLayers } from './mapLayers';
import { analyses } from '../runAnalyses';
import { ErrorBox, Frame, SideHead } from './common';
import { accessDistance } from './format';
import { useStatus, useTabRun } from './useTabRun';

export function AccessesPanel({ record, write }: { record: Record<string, unknown>; write: Write }) {
  const list = cacheData<AccessItem[]>(record, 'acessos');
  const data = Array.isArray(list) && list.length > 0 ? list : null;
  const { running, error } = useStatus('acessos');
  const terrain = asFeatureCollection(detalhamento(record).geojson);
  const layers = useMemo(() => accessLayers(data), [data]);
  const map = <AnalysisMap terrain={terrain} layers={layers} fitAlso={layers.map((l) => l.data)} maxZoom={14} />;
  useTabRun('acessos', record, write, analyses.runAccesses, data !== null, false);

  let body;
  if (error && !running) body = <ErrorBox text={error} />;
  else if (running && !data) body = <p className="an-muted">Carregando…</p>;
  else if (!data) body = <p className="an-muted">Nenhum ponto de interesse encontrado no raio de {ACCESS_RADIUS_KM} km.</p>;
  else
    body = ACCESS_GROUPS.map((group) => {
      const rows = data.filter((i) => ACCESS_CATEGORIES.find((c) => c.category === i.category)?.group === group);
      if (rows.length === 0) return null;
      return (
        <section key={group} className="an-group">
          <h4 className="an-subtitle">{group}</h4>
          <ul className="an-list">
            {rows.map((i) => (
              <li key={i.category} className="an-row">
                <span className="an-row-name">
                  <i className="an-dot" style={{ background: ACCESS_CATEGORIES.find((c) => c.category === i.category)?.color }} />
                  {i.name ?? i.label}
                </span>
                <span className="an-row-hint">
                  {i.label}
                  {i.ref ? ` · ${i.ref}` : ''}
                </span>
                <span className="an-row-value">{accessDistance(i.distance_m)}</span>
              </li>
            ))}
          </ul>
        </section>
      );
    });

  return (
    <Frame busy={running && !data ? 'Buscando POIs…' : null} testId="analysis-acessos" map={map}>
      <SideHead title="Acessos & POIs" subtitle={`Mais próximo de cada tipo · raio ${ACCESS_RADIUS_KM} km`} />
      {body}
    </Frame>
  );
}
