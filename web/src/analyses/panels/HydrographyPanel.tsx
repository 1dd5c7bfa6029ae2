import { useMemo, useState } from 'react';
import { cacheData, detalhamento, type Write } from '../cache';
import { asFeatureCollection } from '../geo';
import { AnalysisMap } from './AnalysisMap';
import { hydrographyLayers } from './mapLayers';
import { hydroPick, type Focus } from './mapPicks';
import { HYDRO_RADIUS_KM, HYDRO_TYPES, type HydrographyResult, type HydroType, type WaterwayItem } from '../hydrography';
import { analyses } from '../runAnalyses';
import { ErrorBox, Frame, PickRow, SideHead, Tile } from './common';
import { appArea, hydroDistance, visibleRows } from './format';
import { useStatus, useTabRun } from './useTabRun';

const UNNAMED_ORDER: HydroType[] = ['river', 'stream', 'canal', 'brook', 'spring', 'water', 'drain', 'ditch', 'unknown'];
const UNNAMED_LIMIT = 40;
const FIT = { padding: 40, maxZoom: 15, duration: 0 };

interface NamedGroup {
  key: string;
  name: string;
  type: HydroType;
  nearest: WaterwayItem;
  intersects: boolean;
  lengthKm: number;
}

function namedGroups(items: WaterwayItem[]): NamedGroup[] {
  const groups = new Map<string, NamedGroup>();
  for (const i of items) {
    if (!i.name) continue;
    const key = `${i.type}|${i.name}`;
    const g = groups.get(key);
    if (!g) groups.set(key, { key, name: i.name, type: i.type, nearest: i, intersects: i.intersects, lengthKm: i.lengthKm ?? 0 });
    else {
      if (i.distanceKm < g.nearest.distanceKm) g.nearest = i;
      g.intersects ||= i.intersects;
      g.lengthKm += i.lengthKm ?? 0;
    }
  }
  return [...groups.values()].sort((a, b) => Number(b.intersects) - Number(a.intersects) || a.nearest.distanceKm - b.nearest.distanceKm);
}

const label = (t: HydroType) => HYDRO_TYPES[t] ?? HYDRO_TYPES.unknown;
const lengthText = (km: number | undefined) => (km && km > 0 ? ` · ${km.toFixed(1)} km` : '');
const onSite = (n: number) => (n > 0 ? ` · ${n} no imóvel` : '');

function Row({ title, item, lengthKm, selected, onSelect }: { title: string; item: WaterwayItem; lengthKm?: number; selected: boolean; onSelect: () => void }) {
  return (
    <PickRow selected={selected} onSelect={onSelect}>
      <span className="an-row-name">{title}</span>
      <span className="an-row-hint">
        {label(item.type).singular}
        {lengthText(lengthKm)} · {hydroDistance(item.distanceKm)}
        {item.intersects && <em className="an-onsite"> no imóvel</em>}
      </span>
    </PickRow>
  );
}

export function HydrographyPanel({ record, write }: { record: Record<string, unknown>; write: Write }) {
  const data = cacheData<HydrographyResult>(record, 'hidrografia');
  const { running, error } = useStatus('hidrografia');
  useTabRun('hidrografia', record, write, analyses.runHydrography, data !== null, false);
  const [selected, setSelected] = useState<string | null>(null);
  const [focus, setFocus] = useState<Focus | null>(null);
  const [open, setOpen] = useState<Record<string, boolean>>({ named: true });
  const toggle = (k: string) => setOpen((o) => ({ ...o, [k]: !o[k] }));
  const terrain = asFeatureCollection(detalhamento(record).geojson);
  const layers = useMemo(() => hydrographyLayers(data, selected), [data, selected]);
  const found = useMemo(() => (data ? [data.appPolygons, { type: 'FeatureCollection' as const, features: data.features.map((i) => i.raw) }] : null), [data]);
  const picked = data?.features.find((i) => i.id === selected) ?? null;
  // From the map or the list: select the element, open its group and fly to it.
  const select = (id: string) => {
    const pick = hydroPick(data?.features ?? [], id);
    if (!pick) return;
    setSelected(pick.selected);
    setOpen((o) => ({ ...o, [pick.group]: true }));
    setFocus(pick.focus);
  };
  const map = <AnalysisMap terrain={terrain} layers={layers} found={found} fit={FIT} focus={focus} onPick={select} />;

  let body;
  if (error && !running) body = <ErrorBox text={error} />;
  else if (!data) body = <p className="an-muted">Carregando…</p>;
  else if (data.totalWaterways === 0) body = <p className="an-muted">Nenhum curso d'água no raio de {HYDRO_RADIUS_KM} km.</p>;
  else {
    const named = namedGroups(data.features);
    const namedOnSite = named.filter((g) => g.intersects).length;
    const unnamed = UNNAMED_ORDER.map((type) => ({
      type,
      rows: data.features.filter((i) => !i.name && i.type === type).sort((a, b) => a.distanceKm - b.distanceKm),
    })).filter((g) => g.rows.length > 0);
    body = (
      <>
        {named.length > 0 && (
          <details open={open.named} className="an-group">
            <summary onClick={(e) => (e.preventDefault(), toggle('named'))}>
              Com nome <span className="an-count">{named.length}</span>
              {onSite(namedOnSite)}
            </summary>
            <ul className="an-list">
              {named.map((g) => (
                <Row key={g.key} title={g.name} item={{ ...g.nearest, intersects: g.intersects }} lengthKm={g.lengthKm} selected={picked !== null && !!picked.name && `${picked.type}|${picked.name}` === g.key} onSelect={() => select(g.nearest.id)} />
              ))}
            </ul>
          </details>
        )}
        {unnamed.map(({ type, rows }) => {
          const { shown, rest } = visibleRows(rows, UNNAMED_LIMIT, rows.findIndex((r) => r.id === selected));
          return (
            <details key={type} open={!!open[type]} className="an-group">
              <summary onClick={(e) => (e.preventDefault(), toggle(type))}>
                {label(type).plural} sem nome <span className="an-count">{rows.length}</span>
                {onSite(rows.filter((r) => r.intersects).length)}
              </summary>
              <ul className="an-list">
                {shown.map((r) => (
                  <Row key={r.id} title={`#${r.id.replace(/\D/g, '').slice(-5)}`} item={r} lengthKm={r.lengthKm} selected={selected === r.id} onSelect={() => select(r.id)} />
                ))}
              </ul>
              {rest > 0 && <p className="an-more">… e mais {rest}</p>}
            </details>
          );
        })}
      </>
    );
  }

  return (
    <Frame busy={running && !data ? 'Analisando hidrografia…' : null} testId="analysis-hidrografia" map={map}>
      <SideHead title="Hidrografia" subtitle={`Entorno · raio ${HYDRO_RADIUS_KM} km`} />
      {data && !(error && !running) && (
        <div className="an-tiles">
          <Tile label="Cursos d'água" value={data.totalWaterways} />
          <Tile label="Intersectam" value={data.intersectingCount} hot={data.intersectingCount > 0} />
          <Tile label="Nascentes" value={data.springs} />
          <Tile label="APP no imóvel" value={appArea(data.appAreaImpactedM2)} hot={data.appAreaImpactedM2 > 0} />
        </div>
      )}
      {body}
      <ul className="an-legend">
        <li><i style={{ background: '#38bdf8' }} />Cursos d'água</li>
        <li><i style={{ background: '#22d3ee' }} />Nascentes</li>
        <li><i style={{ background: '#fb923c' }} />APP (Lei 12.651)</li>
      </ul>
    </Frame>
  );
}
