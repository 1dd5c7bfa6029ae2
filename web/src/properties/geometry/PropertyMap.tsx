// The "Mapa" tab: the property's terrain and built areas on the map, the drawing tools, the
// "Salvar como" bar and the address search.

import { useEffect, useMemo, useRef, useState } from 'react';
import type { GeoJSONSource, Map as MapLibreMap } from 'maplibre-gl';
import type { TerraDraw } from 'terra-draw';
import 'maplibre-gl/dist/maplibre-gl.css';
import workerUrl from 'maplibre-gl/dist/maplibre-gl-worker.mjs?url';
import { uuidV4 } from '../../common/ids';
import { detalhamentoOf } from '../record/derived';
import type { Detalhamento, Json } from '../record/shape';
import { propertyView, propertyViewStore } from '../store/propertyViewStore';
import { followPageTheme, mapStyle } from '../../common/mapStyle';
import { webglAvailable } from '../../common/mapStyle';
import { AddressSearch } from './AddressSearch';
import { drawnPolygons, drawnState, drawRadius, editableFeatures, firstDrawnPoint, newAreaName, saveLabel, saveTargets, type DrawnState } from './drawing';
import { setBuiltAreaGeometry, setBuiltAreaPoint, setPropertyGeometry, setPropertyPoint } from './geometryFlows';
import { DRAWN_FILENAME, NEW_AREA_TARGET, TERRAIN_TARGET } from './geometryRecord';
import type { Feature, FeatureCollection } from './metrics';

type Box = [number, number, number, number];

const NO_MAP = 'O mapa não pôde ser exibido neste computador (sem suporte a WebGL).';
const EMPTY: FeatureCollection = { type: 'FeatureCollection', features: [] };
const STORED_LAYERS = ['terreno-fill', 'terreno-line', 'galpoes-fill', 'galpoes-line', 'pontos'];

// Only what the layers draw: typing a name must not resend megabytes of geometry to the map.
function collect(d: Pick<Detalhamento, 'geojson' | 'built_areas' | 'centroid_lat' | 'centroid_lon'>) {
  const polys = (fc: unknown) =>
    ((fc as FeatureCollection | null)?.features ?? []).filter((f) => f?.geometry?.type === 'Polygon' || f?.geometry?.type === 'MultiPolygon');
  const point = (lon: unknown, lat: unknown, terrain: boolean): Feature[] =>
    typeof lon === 'number' && typeof lat === 'number' ? [{ type: 'Feature', properties: { terrain }, geometry: { type: 'Point', coordinates: [lon, lat] } }] : [];
  const areas = d.built_areas ?? [];
  return {
    terrain: { type: 'FeatureCollection', features: polys(d.geojson) } as FeatureCollection,
    built: { type: 'FeatureCollection', features: areas.flatMap((a) => polys(a.geojson)) } as FeatureCollection,
    points: {
      type: 'FeatureCollection',
      features: [...point(d.centroid_lon, d.centroid_lat, true), ...areas.flatMap((a) => point(a.centroid_lon, a.centroid_lat, false))],
    } as FeatureCollection,
  };
}

function boundsOf(fc: FeatureCollection): Box | null {
  const box: Box = [Infinity, Infinity, -Infinity, -Infinity];
  // Plain loops: a terrain may hold hundreds of thousands of positions.
  const visit = (v: unknown): void => {
    if (!Array.isArray(v)) return;
    const x = v[0] as unknown;
    const y = v[1] as unknown;
    if (typeof x === 'number' && typeof y === 'number') {
      if (x < box[0]) box[0] = x;
      if (y < box[1]) box[1] = y;
      if (x > box[2]) box[2] = x;
      if (y > box[3]) box[3] = y;
      return;
    }
    for (let i = 0; i < v.length; i += 1) visit(v[i]);
  };
  for (const f of fc.features) visit(f.geometry?.coordinates);
  return Number.isFinite(box[0]) ? box : null;
}

// terra-draw keeps single polygons; a MultiPolygon is edited as its parts.
function toDrawFeatures(features: Feature[], mode: 'polygon' | 'point') {
  const parts = features.flatMap((f) =>
    f.geometry?.type === 'MultiPolygon'
      ? (f.geometry.coordinates as unknown[]).map((coordinates) => ({ type: 'Polygon', coordinates }))
      : [f.geometry],
  );
  return parts.map((geometry) => ({ id: uuidV4(), type: 'Feature' as const, properties: { mode }, geometry }));
}

function showStored(map: MapLibreMap | null, show: boolean) {
  if (!map) return;
  for (const id of STORED_LAYERS) if (map.getLayer(id)) map.setLayoutProperty(id, 'visibility', show ? 'visible' : 'none');
}

export default function PropertyMap({ record }: { record: Json }) {
  const d = detalhamentoOf(record);
  const container = useRef<HTMLDivElement>(null);
  const mapRef = useRef<MapLibreMap | null>(null);
  const drawRef = useRef<TerraDraw | null>(null);
  const [failure, setFailure] = useState<string | null>(() => (webglAvailable() ? null : NO_MAP));
  const [ready, setReady] = useState(false);
  const [drawn, setDrawn] = useState<DrawnState>('none');
  const [mode, setMode] = useState<string>('static');
  const [editing, setEditing] = useState(false);
  const [target, setTarget] = useState<string>(TERRAIN_TARGET);
  const dRef = useRef(d);
  useEffect(() => {
    dRef.current = d;
  }, [d]);
  const [radius, setRadius] = useState('150');
  const { geojson, built_areas, centroid_lat, centroid_lon } = d;
  const data = useMemo(() => collect({ geojson, built_areas, centroid_lat, centroid_lon }), [geojson, built_areas, centroid_lat, centroid_lon]);
  const targets = saveTargets(d);

  // A target pre-selected by the detail panel ("No mapa") is taken once, now or later.
  useEffect(() => {
    const consume = () => {
      const wanted = propertyViewStore.getState().drawTarget;
      if (wanted === null) return;
      propertyView.setDrawTarget(null);
      setTarget(wanted);
    };
    consume();
    return propertyViewStore.subscribe(consume);
  }, []);
  // A built area that disappears takes the selection back to the terrain.
  const selected = targets.some((t) => t.value === target) ? target : TERRAIN_TARGET;

  useEffect(() => {
    if (failure || !container.current) return;
    let map: MapLibreMap | null = null;
    let cancelled = false;
    let unfollowTheme: (() => void) | null = null;
    void Promise.all([import('maplibre-gl'), import('terra-draw'), import('terra-draw-maplibre-gl-adapter')])
      .then(([maplibre, td, adapter]) => {
        if (cancelled || !container.current) return;
        maplibre.setWorkerUrl(workerUrl);
        const style = mapStyle();
        map = new maplibre.Map({ container: container.current, style, center: [-52.5, -14.5], zoom: 3.3, attributionControl: false });
        map.addControl(new maplibre.NavigationControl({ showCompass: false }), 'top-right');
        map.addControl(new maplibre.ScaleControl({ unit: 'metric' }), 'bottom-right');
        map.on('error', () => undefined);
        map.on('load', () => {
          if (!map) return;
          unfollowTheme = followPageTheme(map);
          map.addSource('terreno', { type: 'geojson', data: EMPTY as never });
          map.addSource('galpoes', { type: 'geojson', data: EMPTY as never });
          map.addSource('pontos', { type: 'geojson', data: EMPTY as never });
          map.addLayer({ id: 'terreno-fill', type: 'fill', source: 'terreno', paint: { 'fill-color': '#FFB833', 'fill-opacity': 0.12 } });
          map.addLayer({ id: 'terreno-line', type: 'line', source: 'terreno', paint: { 'line-color': '#FFB833', 'line-width': 2.5 } });
          map.addLayer({ id: 'galpoes-fill', type: 'fill', source: 'galpoes', paint: { 'fill-color': '#5BE3D8', 'fill-opacity': 0.18 } });
          map.addLayer({ id: 'galpoes-line', type: 'line', source: 'galpoes', paint: { 'line-color': '#5BE3D8', 'line-width': 2 } });
          map.addLayer({
            id: 'pontos',
            type: 'circle',
            source: 'pontos',
            paint: {
              'circle-radius': 5,
              'circle-color': ['case', ['==', ['get', 'terrain'], true], '#FFB833', '#5BE3D8'],
              'circle-stroke-color': '#07070b',
              'circle-stroke-width': 2,
            },
          });
          const draw = new td.TerraDraw({
            adapter: new adapter.TerraDrawMapLibreGLAdapter({ map }),
            modes: [
              new td.TerraDrawPolygonMode(),
              new td.TerraDrawPointMode(),
              new td.TerraDrawSelectMode({
                flags: {
                  polygon: { feature: { draggable: true, coordinates: { midpoints: true, draggable: true, deletable: true } } },
                  point: { feature: { draggable: true } },
                },
              }),
            ],
          });
          draw.start();
          draw.on('change', () => setDrawn(drawnState(draw.getSnapshot() as unknown as Feature[])));
          drawRef.current = draw;
          mapRef.current = map;
          setReady(true);
        });
      })
      .catch(() => setFailure(NO_MAP));
    return () => {
      cancelled = true;
      unfollowTheme?.();
      try {
        drawRef.current?.stop();
      } catch {
        // The map may already be gone.
      }
      drawRef.current = null;
      mapRef.current = null;
      try {
        map?.remove();
      } catch {
        // Already gone.
      }
    };
  }, [failure]);

  // Stored layers follow the record; the view refits when the terrain geometry changes (a new
  // geometry is a new object: comparing by reference spares serialising megabytes per render).
  const terrain = d.geojson ?? null;
  const lastTerrain = useRef<unknown>(undefined);
  useEffect(() => {
    const map = mapRef.current;
    if (!map || !ready) return;
    // In a task of its own: handing a large terrain to the map's worker takes a while, and the
    // figures beside the map need not wait for it.
    const handle = setTimeout(() => {
      (map.getSource('terreno') as GeoJSONSource | undefined)?.setData(data.terrain as never);
      (map.getSource('galpoes') as GeoJSONSource | undefined)?.setData(data.built as never);
      (map.getSource('pontos') as GeoJSONSource | undefined)?.setData(data.points as never);
      if (lastTerrain.current !== terrain) {
        const box = boundsOf(data.terrain) ?? boundsOf(data.built) ?? boundsOf(data.points);
        if (box) map.fitBounds(box, { padding: 70, maxZoom: 17, duration: lastTerrain.current === undefined ? 0 : 700 });
        lastTerrain.current = terrain;
      }
    }, 0);
    return () => clearTimeout(handle);
  }, [data, terrain, ready]);

  // An edit request loads the target's geometry into the tools, once the map is ready.
  useEffect(() => {
    if (!ready) return;
    const consume = () => {
      const draw = drawRef.current;
      const request = propertyViewStore.getState().editRequest;
      if (!draw || !request) return;
      propertyView.setEditRequest(null);
      const features = toDrawFeatures(editableFeatures(dRef.current, request.target, request.part), request.part);
      if (features.length === 0) return;
      draw.clear();
      setTarget(request.target);
      draw.addFeatures(features as never);
      showStored(mapRef.current, false);
      setEditing(true);
      draw.setMode('select');
      setMode('select');
      if (features.length === 1) draw.selectFeature(features[0]?.id as string);
    };
    consume();
    return propertyViewStore.subscribe(consume);
  }, [ready]);

  const clear = () => {
    drawRef.current?.clear();
    drawRef.current?.setMode('static');
    setMode('static');
    setEditing(false);
    setDrawn('none');
    showStored(mapRef.current, true);
  };

  const tool = (next: 'polygon' | 'point') => {
    drawRef.current?.setMode(next);
    setMode(next);
  };

  const remove = () => {
    const draw = drawRef.current;
    if (!draw) return;
    const chosen = draw.getSnapshot().filter((f) => f.properties?.selected === true).map((f) => f.id as string);
    if (chosen.length > 0) draw.removeFeatures(chosen);
    else clear();
  };

  const save = async () => {
    const draw = drawRef.current;
    if (!draw) return;
    const snapshot = draw.getSnapshot() as unknown as Feature[];
    const polygons = drawnPolygons(snapshot);
    const point = firstDrawnPoint(snapshot);
    const isNew = selected === NEW_AREA_TARGET;
    const areaId = isNew ? uuidV4() : selected;
    const newName = isNew ? newAreaName(d) : null;
    if (polygons.features.length > 0) {
      if (selected === TERRAIN_TARGET) await setPropertyGeometry(polygons, DRAWN_FILENAME, 'polygon', null);
      else await setBuiltAreaGeometry(areaId, polygons, DRAWN_FILENAME, 'polygon', null, newName);
    } else if (point) {
      if (selected === TERRAIN_TARGET) await setPropertyPoint(point[1], point[0], drawRadius(radius));
      else await setBuiltAreaPoint(areaId, point[1], point[0], newName);
    } else {
      return;
    }
    clear();
  };

  if (failure) return <div className="map-message">{failure}</div>;
  return (
    <div className="property-map">
      <div ref={container} className="property-map-target" data-testid="property-map" />
      <div className="draw-tools" role="toolbar" aria-label="Ferramentas de desenho">
        <button type="button" className={`icon-btn${mode === 'polygon' ? ' is-active' : ''}`} title="Desenhar polígono" disabled={!ready} onClick={() => tool('polygon')}>
          <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true"><path d="M8 1.5 14.5 6 12 14.5H4L1.5 6Z" fill="none" stroke="currentColor" strokeWidth="1.5" /></svg>
        </button>
        <button type="button" className={`icon-btn${mode === 'point' ? ' is-active' : ''}`} title="Marcar ponto" disabled={!ready} onClick={() => tool('point')}>
          <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true"><circle cx="8" cy="8" r="4" fill="currentColor" /></svg>
        </button>
        <button type="button" className="icon-btn" title="Apagar" disabled={!ready} onClick={remove}>
          <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true"><path d="M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 9h5.6l.7-9" fill="none" stroke="currentColor" strokeWidth="1.4" /></svg>
        </button>
      </div>
      <AddressSearch map={mapRef} ready={ready} />
      <div className="draw-bar">
        <label className="draw-bar-target">
          <span>Salvar como</span>
          <select className="field-input" value={selected} onChange={(e) => setTarget(e.target.value)}>
            {targets.map((t) => (
              <option key={t.value} value={t.value}>
                {t.label}
              </option>
            ))}
          </select>
        </label>
        {drawn === 'none' ? (
          <span className="draw-bar-hint">
            Desenhe um <b>ponto</b> ou <b>polígono</b> — ferramentas no canto superior esquerdo.
          </span>
        ) : (
          <>
            {drawn === 'point' && selected === TERRAIN_TARGET && (
              <label className="draw-bar-radius">
                <span>Raio</span>
                <input
                  className="field-input"
                  type="number"
                  min={10}
                  max={5000}
                  step={10}
                  value={radius}
                  onChange={(e) => setRadius(e.target.value)}
                  onBlur={() => setRadius(String(drawRadius(radius)))}
                />
                <span>m</span>
              </label>
            )}
            <button type="button" className="btn-primary" onClick={() => void save()}>
              {saveLabel(d, selected, editing)}
            </button>
            <button type="button" className="btn-ghost" title="Descartar alterações" onClick={clear}>
              Cancelar
            </button>
          </>
        )}
      </div>
    </div>
  );
}
