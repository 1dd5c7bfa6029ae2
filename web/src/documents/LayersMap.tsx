import { useEffect, useRef, useState } from 'react';
import type { GeoJSONSource, LngLatBoundsLike, Map as MapLibreMap } from 'maplibre-gl';
import 'maplibre-gl/dist/maplibre-gl.css';
import workerUrl from 'maplibre-gl/dist/maplibre-gl-worker.mjs?url';
import { followPageTheme, plainMapStyle, styleUrlWithToken } from '../common/mapStyle';
import { GEO_FORMATS_LABEL } from './record/defaults';
import { featuresOf, layerBounds, overlayCorners, type GeoLayerContent } from './geoLayers';

type Box = [number, number, number, number];

export interface MapLayer {
  id: string;
  name: string;
  color: string;
  visible: boolean;
  content: GeoLayerContent;
}

const NO_MAP = 'O mapa não pôde ser exibido neste computador (sem suporte a WebGL).';
const EMPTY = { type: 'FeatureCollection' as const, features: [] };

function webgl(): boolean {
  try {
    const canvas = document.createElement('canvas');
    return Boolean(canvas.getContext('webgl2') ?? canvas.getContext('webgl'));
  } catch {
    return false;
  }
}

function union(boxes: (Box | null)[]): Box | null {
  let out: Box | null = null;
  for (const b of boxes) {
    if (!b) continue;
    out = out ? [Math.min(out[0], b[0]), Math.min(out[1], b[1]), Math.max(out[2], b[2]), Math.max(out[3], b[3])] : [...b];
  }
  return out;
}

function frame(map: MapLibreMap, box: Box | null): void {
  if (!box) return;
  if (box[0] === box[2] || box[1] === box[3]) {
    map.easeTo({ center: [(box[0] + box[2]) / 2, (box[1] + box[3]) / 2], zoom: 15, duration: 600 });
  } else {
    map.fitBounds(box as LngLatBoundsLike, { padding: 56, maxZoom: 17, duration: 600 });
  }
}

const layerIds = (id: string) => [`doc-${id}-fill`, `doc-${id}-line`, `doc-${id}-point`];

/** The tab's map: the terrain and every geographic document as a layer, hidden ones kept invisible. */
export default function LayersMap(props: {
  terrain: unknown;
  layers: readonly MapLayer[];
  focus: { id: string; nonce: number } | null;
  onToggle: (id: string) => void;
  settings: { styleUrl: string | null; token: string | null };
}) {
  const { terrain, layers, focus, onToggle, settings } = props;
  const container = useRef<HTMLDivElement>(null);
  const mapRef = useRef<MapLibreMap | null>(null);
  const [ready, setReady] = useState(false);
  const [failure, setFailure] = useState<string | null>(() => (webgl() ? null : NO_MAP));
  const shown = useRef(new Map<string, number>());

  useEffect(() => {
    if (failure || !container.current) return;
    let map: MapLibreMap | null = null;
    let cancelled = false;
    let unfollowTheme: (() => void) | null = null;
    const placed = shown.current;
    void import('maplibre-gl')
      .then(({ Map: MapClass, NavigationControl, setWorkerUrl }) => {
        if (cancelled || !container.current) return;
        setWorkerUrl(workerUrl);
        const { styleUrl, token } = settings;
        const style = styleUrl ? styleUrlWithToken(styleUrl, token) : plainMapStyle();
        map = new MapClass({ container: container.current, style, center: [-49, -26.3], zoom: 4, attributionControl: false });
        map.addControl(new NavigationControl({ showCompass: true }), 'top-right');
        map.on('error', () => undefined);
        map.on('load', () => {
          if (!map) return;
          unfollowTheme = followPageTheme(map);
          map.addSource('terreno', { type: 'geojson', data: EMPTY });
          map.addLayer({ id: 'terreno-fill', type: 'fill', source: 'terreno', paint: { 'fill-color': '#FFB833', 'fill-opacity': 0.08 } });
          map.addLayer({ id: 'terreno-line', type: 'line', source: 'terreno', paint: { 'line-color': '#FFB833', 'line-width': 2 } });
          mapRef.current = map;
          setReady(true);
        });
      })
      .catch(() => setFailure(NO_MAP));
    return () => {
      cancelled = true;
      unfollowTheme?.();
      mapRef.current = null;
      placed.clear();
      try {
        map?.remove();
      } catch {
        // Already gone.
      }
    };
    // The style is read once per map.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [failure]);

  useEffect(() => {
    if (!ready || !mapRef.current) return;
    (mapRef.current.getSource('terreno') as GeoJSONSource | undefined)?.setData(featuresOf(terrain) as never);
  }, [terrain, ready]);

  // Layers: added once per document, shown or hidden, taken off when the document goes.
  useEffect(() => {
    const map = mapRef.current;
    if (!ready || !map) return;
    const placed = shown.current;
    const present = new Set(layers.map((l) => l.id));
    for (const [id, overlays] of placed) {
      if (present.has(id)) continue;
      for (const layer of layerIds(id)) if (map.getLayer(layer)) map.removeLayer(layer);
      for (let i = 0; i < overlays; i++) {
        if (map.getLayer(`doc-${id}-ov-${i}`)) map.removeLayer(`doc-${id}-ov-${i}`);
        if (map.getSource(`doc-${id}-ov-${i}`)) map.removeSource(`doc-${id}-ov-${i}`);
      }
      if (map.getSource(`doc-${id}`)) map.removeSource(`doc-${id}`);
      placed.delete(id);
    }
    for (const layer of layers) {
      const source = `doc-${layer.id}`;
      if (!placed.has(layer.id)) {
        layer.content.overlays.forEach((o, i) => {
          map.addSource(`${source}-ov-${i}`, { type: 'image', url: o.image, coordinates: overlayCorners(o) });
          map.addLayer({ id: `${source}-ov-${i}`, type: 'raster', source: `${source}-ov-${i}`, paint: { 'raster-opacity': 0.9 } });
        });
        map.addSource(source, { type: 'geojson', data: layer.content.features as never });
        map.addLayer({ id: `${source}-fill`, type: 'fill', source, filter: ['match', ['geometry-type'], ['Polygon', 'MultiPolygon'], true, false], paint: { 'fill-color': layer.color, 'fill-opacity': 0.18 } });
        map.addLayer({ id: `${source}-line`, type: 'line', source, filter: ['match', ['geometry-type'], ['Point', 'MultiPoint'], false, true], paint: { 'line-color': layer.color, 'line-width': 2 } });
        map.addLayer({
          id: `${source}-point`,
          type: 'circle',
          source,
          filter: ['match', ['geometry-type'], ['Point', 'MultiPoint'], true, false],
          paint: { 'circle-radius': 4, 'circle-color': layer.color, 'circle-stroke-color': '#ffffff', 'circle-stroke-width': 1 },
        });
        placed.set(layer.id, layer.content.overlays.length);
      }
      const visibility = layer.visible ? 'visible' : 'none';
      for (const id of layerIds(layer.id)) map.setLayoutProperty(id, 'visibility', visibility);
      for (let i = 0; i < layer.content.overlays.length; i++) map.setLayoutProperty(`${source}-ov-${i}`, 'visibility', visibility);
    }
  }, [layers, ready]);

  // A change in what is visible frames the terrain and the visible layers.
  const visibleKey = layers
    .filter((l) => l.visible)
    .map((l) => l.id)
    .join('|');
  useEffect(() => {
    const map = mapRef.current;
    if (!ready || !map) return;
    const visible = layers.filter((l) => l.visible);
    frame(map, union([layerBounds({ features: featuresOf(terrain), overlays: [] }), ...visible.map((l) => layerBounds(l.content))]));
    // Only a change of the visible set reframes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [visibleKey, ready]);

  useEffect(() => {
    const map = mapRef.current;
    const layer = focus && layers.find((l) => l.id === focus.id);
    if (!ready || !map || !layer) return;
    frame(map, layerBounds(layer.content));
    // Each request (nonce) frames once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focus, ready]);

  if (failure) return <div className="docs-map-message">{failure}</div>;
  return (
    <div className="docs-map">
      <div ref={container} className="docs-map-target" />
      {layers.length > 0 ? (
        <div className="docs-layers" aria-label="Camadas no mapa">
          <strong>Camadas no mapa</strong>
          {layers.map((l) => (
            <label key={l.id} className="docs-layer-toggle">
              <input type="checkbox" checked={l.visible} onChange={() => onToggle(l.id)} />
              <span className="docs-layer-swatch" style={{ background: l.color }} />
              {l.name}
            </label>
          ))}
        </div>
      ) : (
        <div className="docs-map-hint">
          Suba um arquivo geográfico ({GEO_FORMATS_LABEL}) — inclusive KMZ com imagem — pra vê-lo como layer aqui.
        </div>
      )}
    </div>
  );
}
