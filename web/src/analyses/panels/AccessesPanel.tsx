import { ACCESS_CATEGORIES, ACCESS_GROUPS, ACCESS_RADIUS_KM, type AccessItem } from '../accesses';
import { useMemo, useState } from 'react';
import { cacheData, detalhamento, type Write } from '../cache';
import { asFeatureCollection } from '../geo';
import { AnalysisMap } from './AnalysisMap';
import { accessLayers } from './mapLayers';
import { ACCESS_LABEL_MIN_ZOOM, accessPick, type Focus } from './mapPicks';
import { analyses } from '../runAnalyses';
import { ErrorBox, Frame, PickRow, SideHead } from './common';
import { accessDistance } from './format';
import { useStatus, useTabRun } from './useTabRun';

const FIT = { padding: 40, maxZoom: 14, duration: 0 };
const colorOf = (category: string) => ACCESS_CATEGORIES.find((c) => c.category === category)?.color;

function AccessRow({ item, selected, onSelect }: { item: AccessItem; selected: boolean; onSelect: () => void }) {
  return (
    <PickRow selected={selected} onSelect={onSelect}>
      <span className="an-row-name">
        <i className="an-dot" style={{ background: colorOf(item.category) }} />
        {item.name ?? item.label}
      </span>
      <span className="an-row-hint">
        {item.label}
        {item.ref ? ` · ${item.ref}` : ''}
      </span>
      <span className="an-row-value">{accessDistance(item.distance_m)}</span>
    </PickRow>
  );
}

export function AccessesPanel({ record, write }: { record: Record<string, unknown>; write: Write }) {
  const list = cacheData<AccessItem[]>(record, 'acessos');
  const data = Array.isArray(list) && list.length > 0 ? list : null;
  const { running, error } = useStatus('acessos');
  const terrain = asFeatureCollection(detalhamento(record).geojson);
  const [selected, setSelected] = useState<string | null>(null);
  const [focus, setFocus] = useState<Focus | null>(null);
  const layers = useMemo(() => accessLayers(data, selected), [data, selected]);
  const points = layers[0]?.data ?? null;
  const found = useMemo(() => (data && points ? [points] : null), [data, points]);
  const labels = useMemo(() => (points ? { data: points, minZoom: ACCESS_LABEL_MIN_ZOOM } : null), [points]);
  const select = (category: string) => {
    const pick = accessPick(data, category);
    if (!pick) return;
    setSelected(pick.selected);
    setFocus(pick.focus);
  };
  const map = <AnalysisMap terrain={terrain} layers={layers} found={found} fit={FIT} focus={focus} onPick={select} labels={labels} />;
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
              <AccessRow key={i.category} item={i} selected={selected === i.category} onSelect={() => select(i.category)} />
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
