import { useMemo, useState } from 'react';
import { cacheData, detalhamento, type Write } from '../cache';
import { asFeatureCollection } from '../geo';
import { AnalysisMap } from './AnalysisMap';
import { landUseLayers } from './mapLayers';
import { landUsePick, type Focus } from './mapPicks';
import { LAND_USE_RADIUS_KM, type LandUseItem, type LandUseResult } from '../landUse';
import { analyses } from '../runAnalyses';
import { ErrorBox, Frame, PickRow, SideHead, Tile } from './common';
import { km2, ptInt, visibleRows } from './format';
import { useStatus, useTabRun } from './useTabRun';

const COVERAGE = { alta: 'Alta', media: 'Média', baixa: 'Baixa' } as const;
const FIT = { padding: 40, maxZoom: 14, duration: 0 };

function PolygonRow({ item, selected, onSelect }: { item: LandUseItem; selected: boolean; onSelect: () => void }) {
  return (
    <PickRow selected={selected} onSelect={onSelect}>
      <span className="an-row-name">{item.name ?? item.subtypeLabel}</span>
      <span className="an-row-hint">{item.subtypeLabel} · {ptInt(item.areaM2)} m²</span>
    </PickRow>
  );
}

export function LandUsePanel({ record, write }: { record: Record<string, unknown>; write: Write }) {
  const data = cacheData<LandUseResult>(record, 'vizinhanca');
  const { running, error } = useStatus('vizinhanca');
  useTabRun('vizinhanca', record, write, analyses.runLandUse, data !== null, false);
  const [category, setCategory] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const terrain = asFeatureCollection(detalhamento(record).geojson);
  const [focus, setFocus] = useState<Focus | null>(null);
  const layers = useMemo(() => landUseLayers(data, category, selected), [data, category, selected]);
  // A polygon picked on the map chooses its category, so its row shows under "Maiores".
  const select = (id: string) => {
    const pick = landUsePick(data, id);
    if (!pick) return;
    setCategory(pick.category);
    setSelected(pick.selected);
    setFocus(pick.focus);
  };
  const map = <AnalysisMap terrain={terrain} layers={layers} fit={FIT} focus={focus} onPick={select} />;

  let body;
  if (error && !running) body = <ErrorBox text={error} />;
  else if (!data) body = <p className="an-muted">Carregando…</p>;
  else if (data.totalsByCategory.length === 0) body = <p className="an-muted">Nenhum uso do solo mapeado no raio de {LAND_USE_RADIUS_KM} km.</p>;
  else {
    const chosen = data.totalsByCategory.find((t) => t.category === category) ?? null;
    const largest = chosen ? data.features.filter((f) => f.category === chosen.category).sort((a, b) => b.areaM2 - a.areaM2) : [];
    const { shown, rest } = visibleRows(largest, 8, largest.findIndex((f) => f.id === selected));
    body = (
      <>
        <h4 className="an-subtitle">Distribuição por categoria</h4>
        <ul className="an-list">
          {data.totalsByCategory.map((t) => (
            <li key={t.category}>
              <button
                type="button"
                className={`an-row an-cat${category === t.category ? ' is-selected' : ''}`}
                aria-pressed={category === t.category}
                onClick={() => setCategory(category === t.category ? null : t.category)}
              >
                <span className="an-row-name">
                  <i className="an-dot" style={{ background: t.color }} />
                  {t.label}
                  <span className="an-pct">{t.pct.toFixed(1).replace('.', ',')}%</span>
                </span>
                <span className="an-bar"><span style={{ width: `${Math.min(100, t.pct)}%`, background: t.color }} /></span>
                <span className="an-row-hint">
                  {t.count} {t.count === 1 ? 'polígono' : 'polígonos'} · {km2(t.totalAreaM2)}
                </span>
              </button>
            </li>
          ))}
        </ul>
        {chosen && (
          <>
            <h4 className="an-subtitle">Maiores · {chosen.label}</h4>
            <ul className="an-list">
              {shown.map((f) => (
                <PolygonRow key={f.id} item={f} selected={selected === f.id} onSelect={() => select(f.id)} />
              ))}
            </ul>
            {rest > 0 && <p className="an-more">… e mais {rest}</p>}
          </>
        )}
      </>
    );
  }

  return (
    <Frame busy={running && !data ? 'Analisando uso do solo…' : null} testId="analysis-vizinhanca" map={map}>
      <SideHead title="Vizinhança" subtitle={`Uso do solo · raio ${LAND_USE_RADIUS_KM} km`} />
      {data && !(error && !running) && (
        <>
          <div className="an-tiles">
            <Tile label="Polígonos" value={data.features.length} />
            <Tile label="Área mapeada" value={km2(data.totalMappedAreaM2)} />
            <Tile label="Cobertura OSM" value={COVERAGE[data.coverageQuality]} hot={data.coverageQuality === 'baixa'} />
            <Tile label="Raio" value={`${LAND_USE_RADIUS_KM} km`} />
          </div>
          {data.coverageQuality === 'baixa' && (
            <p className="an-warning">Região pouco mapeada no OSM — o resultado pode subestimar os usos reais.</p>
          )}
        </>
      )}
      {body}
    </Frame>
  );
}
