import { useEffect, useMemo, useRef, useState } from 'react';
import type { GeoJSONSource, Map as MapLibreMap } from 'maplibre-gl';

// MapLibre's own type for a data expression, taken from the API that uses it.
type MapExpression = Extract<NonNullable<Parameters<MapLibreMap['setFilter']>[1]>, unknown[]>;
import 'maplibre-gl/dist/maplibre-gl.css';
import workerUrl from 'maplibre-gl/dist/maplibre-gl-worker.mjs?url';
import type { SavedProperty } from '../platform/platformApi';
import { followPageTheme, mapStyle } from '../common/mapStyle';
import { mapSettings, webglAvailable } from '../common/mapStyle';
import { baseMapData, unionBounds } from './mapData';

const NO_MAP = 'O mapa não pôde ser exibido neste computador (sem suporte a WebGL). A lista continua disponível.';


type Box = [number, number, number, number];

export default function BaseMap(props: {
  entries: readonly SavedProperty[];
  selectedId: string | null;
  onSelect: (id: string) => void;
  /** Status variant: flagged properties green, the others red. */
  flags?: ReadonlyMap<string, boolean>;
}) {
  const { entries, selectedId, onSelect, flags } = props;
  const container = useRef<HTMLDivElement>(null);
  const mapRef = useRef<MapLibreMap | null>(null);
  const onSelectRef = useRef(onSelect);
  const [failure, setFailure] = useState<string | null>(() => (webglAvailable() ? null : NO_MAP));
  const [ready, setReady] = useState(false);
  const data = useMemo(() => baseMapData(entries), [entries]);

  useEffect(() => {
    onSelectRef.current = onSelect;
  }, [onSelect]);

  useEffect(() => {
    if (failure || !container.current) return;
    let map: MapLibreMap | null = null;
    let cancelled = false;
    let unfollowTheme: (() => void) | null = null;
    void import('maplibre-gl')
      .then(({ Map: MapClass, setWorkerUrl }) => {
        if (cancelled || !container.current) return;
        // The bundler serves the worker as its own file.
        setWorkerUrl(workerUrl);
        const { styleUrl } = mapSettings();
        const style = mapStyle();
        map = new MapClass({ container: container.current, style, center: [-52.5, -14.5], zoom: 3.3, attributionControl: false });
        map.on('error', () => undefined);
        map.on('load', () => {
          if (!map) return;
          unfollowTheme = followPageTheme(map);
          const empty = { type: 'FeatureCollection' as const, features: [] };
          map.addSource('terreno', { type: 'geojson', data: empty });
          map.addSource('galpoes', { type: 'geojson', data: empty });
          map.addSource('pontos', { type: 'geojson', data: empty });
          map.addLayer({ id: 'galpoes-fill', type: 'fill', source: 'galpoes', paint: { 'fill-color': '#5BE3D8', 'fill-opacity': 0.16 } });
          map.addLayer({ id: 'galpoes-line', type: 'line', source: 'galpoes', paint: { 'line-color': '#5BE3D8', 'line-width': 1.5 } });
          map.addLayer({ id: 'terreno-fill', type: 'fill', source: 'terreno', paint: { 'fill-color': '#FFB833', 'fill-opacity': 0.1 } });
          map.addLayer({ id: 'terreno-line', type: 'line', source: 'terreno', paint: { 'line-color': '#FFB833', 'line-width': 1.5 } });
          map.addLayer({
            id: 'pontos',
            type: 'circle',
            source: 'pontos',
            paint: { 'circle-radius': 5.5, 'circle-color': '#FFB833', 'circle-stroke-color': '#07070b', 'circle-stroke-width': 1.5 },
          });
          if (styleUrl) {
            map.addLayer({
              id: 'pontos-rotulo',
              type: 'symbol',
              source: 'pontos',
              filter: ['==', ['get', 'terrain'], true],
              layout: { 'text-field': ['get', 'label'], 'text-size': 11, 'text-anchor': 'top', 'text-offset': [0, 0.8] },
              paint: { 'text-color': '#ffffff', 'text-halo-color': '#000000', 'text-halo-width': 1.2 },
            });
          }
          for (const layer of ['terreno-fill', 'galpoes-fill', 'pontos']) {
            map.on('click', layer, (event) => {
              const pid = event.features?.[0]?.properties?.pid;
              if (typeof pid === 'string') onSelectRef.current(pid);
            });
          }
          mapRef.current = map;
          setReady(true);
        });
      })
      .catch(() => setFailure(NO_MAP));
    return () => {
      cancelled = true;
      unfollowTheme?.();
      mapRef.current = null;
      try {
        map?.remove();
      } catch {
        // Already gone.
      }
    };
  }, [failure]);

  // Data, and a refit of the whole base when the number of properties changes.
  const count = entries.length;
  const lastCount = useRef<number | null>(null);
  useEffect(() => {
    const map = mapRef.current;
    if (!map || !ready) return;
    (map.getSource('terreno') as GeoJSONSource | undefined)?.setData({ type: 'FeatureCollection', features: data.terrain } as never);
    (map.getSource('galpoes') as GeoJSONSource | undefined)?.setData({ type: 'FeatureCollection', features: data.built } as never);
    (map.getSource('pontos') as GeoJSONSource | undefined)?.setData({ type: 'FeatureCollection', features: data.points } as never);
    // Marks when the map has drawn this data (benchmarks and end-to-end runs wait on it).
    const target = container.current;
    if (target) delete target.dataset.mapDrawn;
    map.once('idle', () => {
      if (target) target.dataset.mapDrawn = String(count);
    });
    if (lastCount.current !== count) {
      const all = unionBounds(data.bounds.values());
      if (all) map.fitBounds(all as Box, { padding: 60, maxZoom: 16, duration: lastCount.current === null ? 0 : 600 });
      lastCount.current = count;
    }
  }, [data, count, ready]);

  // Selection styling and framing.
  useEffect(() => {
    const map = mapRef.current;
    if (!map || !ready) return;
    const isSel: MapExpression = ['==', ['get', 'pid'], selectedId ?? ''];
    const status: MapExpression | null = flags ? ['case', ['in', ['get', 'pid'], ['literal', [...flags].filter(([, v]) => v).map(([k]) => k)]], '#2EA043', '#E5484D'] : null;
    map.setPaintProperty('terreno-fill', 'fill-color', status ?? '#FFB833');
    map.setPaintProperty('terreno-fill', 'fill-opacity', ['case', isSel, 0.28, 0.1]);
    map.setPaintProperty('terreno-line', 'line-color', status ? ['case', isSel, '#FFFFFF', status] : ['case', isSel, '#FFD400', '#FFB833']);
    map.setPaintProperty('terreno-line', 'line-width', ['case', isSel, 3, 1.5]);
    map.setPaintProperty('pontos', 'circle-radius', ['case', isSel, 8, 5.5]);
    map.setPaintProperty('pontos', 'circle-stroke-color', ['case', isSel, '#FFFFFF', '#07070b']);
    if (status) map.setPaintProperty('pontos', 'circle-color', status);
    const box = selectedId ? data.bounds.get(selectedId) : undefined;
    if (box) map.fitBounds(box, { padding: 120, maxZoom: 16.5, duration: 700 });
  }, [selectedId, flags, data, ready]);

  if (failure) return <div className="map-message">{failure}</div>;
  return (
    <div className="base-map-canvas">
      <div ref={container} className="base-map-target" />
    </div>
  );
}
