// The map beside an analysis list: the terrain outline in #FFB833 and the analysis's layers.
// It frames the terrain first and, once, what the analysis found; a click on a feature names
// its list row, and a row's focus flies the map there. MapLibre is the chunk the other maps
// already load.

import { useEffect, useRef, useState } from 'react';
import type { Map as MapLibreMap, Marker } from 'maplibre-gl';
import 'maplibre-gl/dist/maplibre-gl.css';
import workerUrl from 'maplibre-gl/dist/maplibre-gl-worker.mjs?url';
import { followPageTheme, mapStyle } from '../../common/mapStyle';
import { boxOf, positionsOf, type Box, type FeatureCollection } from '../geo';
import { fitStep, labelsShown, pickedId, type FitStage, type Focus } from './mapPicks';

export interface MapLayer {
  id: string;
  data: FeatureCollection;
  type: 'fill' | 'line' | 'circle';
  paint: Record<string, unknown>;
  /** Its features carry a list row's id and answer clicks. */
  pickable?: boolean;
}

export interface MapFit {
  padding: number;
  maxZoom: number;
  /** Of the framing on what was found; the terrain alone is framed at once. */
  duration: number;
}

const EMPTY: FeatureCollection = { type: 'FeatureCollection', features: [] };
const DEFAULT_FIT: MapFit = { padding: 40, maxZoom: 15, duration: 0 };
// Lines are thin: a click counts within a few pixels of them.
const CLICK_SLOP_PX = 5;

function boxOfAll(collections: readonly FeatureCollection[]): Box | null {
  return boxOf(collections.flatMap((fc) => fc.features.flatMap((f) => positionsOf(f.geometry))));
}

const asBounds = (b: Box): [[number, number], [number, number]] => [[b[0], b[1]], [b[2], b[3]]];

export function AnalysisMap({ terrain, layers, found = null, fit = DEFAULT_FIT, focus = null, onPick, labels = null }: {
  terrain: FeatureCollection | null;
  layers: MapLayer[];
  /** What the analysis found, framed once with the terrain; null while it is not complete. */
  found?: FeatureCollection[] | null;
  fit?: MapFit;
  focus?: Focus | null;
  onPick?: (id: string) => void;
  /** Points whose `name` is written beside them from `minZoom` on. */
  labels?: { data: FeatureCollection; minZoom: number } | null;
}) {
  const container = useRef<HTMLDivElement>(null);
  const mapRef = useRef<MapLibreMap | null>(null);
  const [ready, setReady] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [zoom, setZoom] = useState(4);
  const stage = useRef<FitStage>('none');
  const onPickRef = useRef(onPick);
  const pickable = useRef<string[]>([]);
  const markerClass = useRef<(typeof import('maplibre-gl'))['Marker'] | null>(null);
  const markers = useRef<Marker[]>([]);
  const layerIds = layers.map((l) => `${l.id}:${l.type}`).join('|');

  useEffect(() => {
    onPickRef.current = onPick;
  }, [onPick]);

  useEffect(() => {
    if (!container.current) return;
    let map: MapLibreMap | null = null;
    let cancelled = false;
    let unfollowTheme: (() => void) | null = null;
    import('maplibre-gl')
      .then((maplibre) => {
        if (cancelled || !container.current) return;
        maplibre.setWorkerUrl(workerUrl);
        markerClass.current = maplibre.Marker;
        try {
          map = new maplibre.Map({ container: container.current, style: mapStyle(), center: [-47.9, -15.8], zoom: 4, attributionControl: false, canvasContextAttributes: { preserveDrawingBuffer: true } });
        } catch {
          setFailure('O mapa não pôde ser exibido neste computador (sem suporte a WebGL).');
          return;
        }
        const m = map;
        m.addControl(new maplibre.NavigationControl({ showCompass: false }), 'top-right');
        m.addControl(new maplibre.ScaleControl({ unit: 'metric' }), 'bottom-right');
        m.on('error', () => undefined);
        m.on('zoomend', () => setZoom(m.getZoom()));
        m.on('click', (e) => {
          const ids = pickable.current.filter((id) => m.getLayer(id));
          if (ids.length === 0) return;
          const { x, y } = e.point;
          const hit = pickedId(m.queryRenderedFeatures([[x - CLICK_SLOP_PX, y - CLICK_SLOP_PX], [x + CLICK_SLOP_PX, y + CLICK_SLOP_PX]], { layers: ids }));
          if (hit) onPickRef.current?.(hit);
        });
        m.on('mousemove', (e) => {
          const ids = pickable.current.filter((id) => m.getLayer(id));
          const over = ids.length > 0 && m.queryRenderedFeatures(e.point, { layers: ids }).length > 0;
          m.getCanvas().style.cursor = over ? 'pointer' : '';
        });
        m.on('load', () => {
          unfollowTheme = followPageTheme(m);
          mapRef.current = m;
          setZoom(m.getZoom());
          setReady(true);
        });
      })
      .catch(() => setFailure('O mapa não pôde ser carregado.'));
    return () => {
      cancelled = true;
      unfollowTheme?.();
      for (const marker of markers.current) marker.remove();
      markers.current = [];
      map?.remove();
      mapRef.current = null;
    };
  }, []);

  // Layers are created once per set; later changes only replace their source data.
  useEffect(() => {
    const map = mapRef.current;
    if (!ready || !map) return;
    for (const l of [...layers, { id: 'terreno', type: 'line' as const, data: terrain ?? EMPTY, paint: {} }]) {
      const source = map.getSource(l.id) as { setData(d: unknown): void } | undefined;
      if (source) source.setData(l.data);
      else map.addSource(l.id, { type: 'geojson', data: l.data as never });
    }
    if (!map.getLayer('terreno-fill')) {
      map.addLayer({ id: 'terreno-fill', type: 'fill', source: 'terreno', paint: { 'fill-color': '#FFB833', 'fill-opacity': 0.06 } });
      map.addLayer({ id: 'terreno-line', type: 'line', source: 'terreno', paint: { 'line-color': '#FFB833', 'line-width': 2.5 } });
    }
    for (const l of layers) {
      const id = `${l.id}-${l.type}`;
      if (!map.getLayer(id)) map.addLayer({ id, type: l.type, source: l.id, paint: l.paint } as never);
    }
    pickable.current = layers.filter((l) => l.pickable).map((l) => `${l.id}-${l.type}`);
  }, [ready, layerIds, layers, terrain]);

  useEffect(() => {
    const map = mapRef.current;
    if (!ready || !map) return;
    const terrainBox = boxOfAll([terrain ?? EMPTY]);
    const foundBox = found ? boxOfAll([terrain ?? EMPTY, ...found]) : null;
    const next = fitStep(stage.current, terrainBox, foundBox);
    if (!next) return;
    stage.current = next.stage;
    map.fitBounds(asBounds(next.box), { padding: fit.padding, maxZoom: fit.maxZoom, duration: next.stage === 'all' ? fit.duration : 0 });
  }, [ready, terrain, found, fit]);

  useEffect(() => {
    const map = mapRef.current;
    if (ready && map && focus) map.flyTo({ center: [focus.lon, focus.lat], zoom: Math.max(map.getZoom(), focus.zoom), ...(focus.duration !== undefined ? { duration: focus.duration } : {}) });
  }, [ready, focus]);

  // Labels on the canvas when the style has glyphs (a capture of the map keeps them);
  // otherwise as page elements, since a style without glyphs cannot write text.
  useEffect(() => {
    const map = mapRef.current;
    const MarkerClass = markerClass.current;
    for (const marker of markers.current) marker.remove();
    markers.current = [];
    if (!ready || !map || !MarkerClass || !labels) return;
    if (map.getStyle()?.glyphs) {
      const source = map.getSource('rotulos') as { setData(d: unknown): void } | undefined;
      if (source) source.setData(labels.data);
      else {
        map.addSource('rotulos', { type: 'geojson', data: labels.data as never });
        map.addLayer({
          id: 'rotulos',
          type: 'symbol',
          source: 'rotulos',
          minzoom: labels.minZoom,
          layout: { 'text-field': ['get', 'name'], 'text-size': 11, 'text-anchor': 'left', 'text-offset': [0.9, 0] },
          paint: { 'text-color': '#ffffff', 'text-halo-color': '#07070b', 'text-halo-width': 1.2 },
        });
      }
      return;
    }
    for (const f of labels.data.features) {
      const name = f.properties?.name;
      if (f.geometry?.type !== 'Point' || typeof name !== 'string' || !name) continue;
      const el = document.createElement('span');
      el.className = 'an-map-label';
      el.setAttribute('aria-hidden', 'true');
      el.textContent = name;
      const [lon, lat] = f.geometry.coordinates as [number, number];
      markers.current.push(new MarkerClass({ element: el, anchor: 'left', offset: [11, 0] }).setLngLat([lon, lat]).addTo(map));
    }
  }, [ready, labels]);

  const center = () => {
    const b = boxOfAll([terrain ?? EMPTY]);
    if (b) mapRef.current?.fitBounds(asBounds(b), { padding: 90, maxZoom: fit.maxZoom });
  };

  const showLabels = labels !== null && labelsShown(zoom, labels.minZoom);
  return (
    <div className={`an-map${showLabels ? ' shows-labels' : ''}`}>
      <div ref={container} className="an-map-canvas" />
      {failure && <div className="an-map-failure">{failure}</div>}
      <button type="button" className="btn-ghost an-center" onClick={center}>
        Centralizar no imóvel
      </button>
    </div>
  );
}
