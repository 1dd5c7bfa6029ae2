// The map beside an analysis list: the terrain outline in #FFB833 and the analysis's layers,
// fitted once to what it shows; "Centralizar no imóvel" fits the terrain again. MapLibre is
// the chunk the other maps already load.

import { useEffect, useRef, useState } from 'react';
import type { Map as MapLibreMap, MapOptions } from 'maplibre-gl';
import 'maplibre-gl/dist/maplibre-gl.css';
import { boxOf, positionsOf, type FeatureCollection } from '../geo';

export interface MapLayer {
  id: string;
  data: FeatureCollection;
  type: 'fill' | 'line' | 'circle';
  paint: Record<string, unknown>;
}

type Style = Exclude<NonNullable<MapOptions['style']>, string>;
const PLAIN: Style = { version: 8, sources: {}, layers: [{ id: 'fundo', type: 'background', paint: { 'background-color': '#101418' } }] };
const EMPTY: FeatureCollection = { type: 'FeatureCollection', features: [] };

function styleSetting(): string | null {
  const host = (globalThis as { __ORV_HOST__?: { mapStyleUrl?: string } }).__ORV_HOST__;
  const env = import.meta.env as Record<string, string | undefined>;
  return host?.mapStyleUrl || env.VITE_MAP_STYLE_URL || null;
}

function boundsOf(collections: FeatureCollection[]): [[number, number], [number, number]] | null {
  const box = boxOf(collections.flatMap((fc) => fc.features.flatMap((f) => positionsOf(f.geometry))));
  return box ? [[box[0], box[1]], [box[2], box[3]]] : null;
}

export function AnalysisMap({ terrain, layers, fitAlso = [], maxZoom = 15, focus = null }: {
  terrain: FeatureCollection | null;
  layers: MapLayer[];
  fitAlso?: FeatureCollection[];
  maxZoom?: number;
  focus?: { lon: number; lat: number; zoom: number } | null;
}) {
  const container = useRef<HTMLDivElement>(null);
  const mapRef = useRef<MapLibreMap | null>(null);
  const [ready, setReady] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const fitted = useRef(false);
  const layerIds = layers.map((l) => `${l.id}:${l.type}`).join('|');

  useEffect(() => {
    if (!container.current) return;
    let map: MapLibreMap | null = null;
    let cancelled = false;
    import('maplibre-gl')
      .then((maplibre) => {
        if (cancelled || !container.current) return;
        try {
          map = new maplibre.Map({ container: container.current, style: styleSetting() ?? PLAIN, center: [-47.9, -15.8], zoom: 4, attributionControl: false, canvasContextAttributes: { preserveDrawingBuffer: true } });
        } catch {
          setFailure('O mapa não pôde ser exibido neste computador (sem suporte a WebGL).');
          return;
        }
        map.addControl(new maplibre.NavigationControl({ showCompass: false }), 'top-right');
        map.addControl(new maplibre.ScaleControl({ unit: 'metric' }), 'bottom-right');
        map.on('load', () => {
          mapRef.current = map;
          setReady(true);
        });
      })
      .catch(() => setFailure('O mapa não pôde ser carregado.'));
    return () => {
      cancelled = true;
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
    for (const l of layers) {
      if (!map.getLayer(`${l.id}-${l.type}`)) map.addLayer({ id: `${l.id}-${l.type}`, type: l.type, source: l.id, paint: l.paint } as never);
    }
    if (!map.getLayer('terreno-fill')) {
      map.addLayer({ id: 'terreno-fill', type: 'fill', source: 'terreno', paint: { 'fill-color': '#FFB833', 'fill-opacity': 0.06 } });
      map.addLayer({ id: 'terreno-line', type: 'line', source: 'terreno', paint: { 'line-color': '#FFB833', 'line-width': 2.5 } });
    }
    if (!fitted.current) {
      const b = boundsOf([terrain ?? EMPTY, ...fitAlso]);
      if (b) {
        map.fitBounds(b, { padding: 40, maxZoom, duration: 0 });
        fitted.current = true;
      }
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ready, layerIds, layers, terrain]);

  useEffect(() => {
    if (ready && focus) mapRef.current?.flyTo({ center: [focus.lon, focus.lat], zoom: Math.max(mapRef.current.getZoom(), focus.zoom) });
  }, [ready, focus]);

  const center = () => {
    const b = boundsOf([terrain ?? EMPTY]);
    if (b) mapRef.current?.fitBounds(b, { padding: 90, maxZoom: 16 });
  };

  return (
    <div className="an-map">
      <div ref={container} className="an-map-canvas" />
      {failure && <div className="an-map-failure">{failure}</div>}
      <button type="button" className="btn-ghost an-center" onClick={center}>
        Centralizar no imóvel
      </button>
    </div>
  );
}
