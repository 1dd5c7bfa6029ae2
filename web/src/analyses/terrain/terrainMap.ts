// The satellite map under both terrain tabs: its styles and the terrain drawn on it.

import * as maplibregl from 'maplibre-gl';
import type { Map as MapLibreMap, MapOptions } from 'maplibre-gl';
import 'maplibre-gl/dist/maplibre-gl.css';
import workerUrl from 'maplibre-gl/dist/maplibre-gl-worker.mjs?url';
import { mapSettings, styleUrlWithToken } from '../../common/mapStyle';
import { boundsOf } from './terrainView';

interface TerrainMapSettings {
  satelliteTilesUrl?: string;
  customMapLabel?: string;
  customMapStyleUrl?: string;
}

const DEFAULT_SATELLITE = 'https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}';

function settings(): { tiles: string; custom: { label: string; style: string } | null } {
  const host = (globalThis as { __ORV_HOST__?: TerrainMapSettings }).__ORV_HOST__;
  const env = import.meta.env as Record<string, string | undefined>;
  const tiles = host?.satelliteTilesUrl || env.VITE_SATELLITE_TILES_URL || DEFAULT_SATELLITE;
  const { styleUrl, token } = mapSettings();
  const style = host?.customMapStyleUrl || env.VITE_CUSTOM_MAP_STYLE_URL || styleUrl;
  const label = host?.customMapLabel || env.VITE_CUSTOM_MAP_LABEL || 'Mapa';
  const withToken = style ? styleUrlWithToken(style, token) : null;
  return { tiles, custom: withToken ? { label, style: withToken } : null };
}

// MapLibre's type for a style document, taken from the option that uses it.
type MapStyle = Exclude<NonNullable<MapOptions['style']>, string>;

export function satelliteStyle(): MapStyle {
  return {
    version: 8,
    sources: { satelite: { type: 'raster', tiles: [settings().tiles], tileSize: 256, maxzoom: 19 } },
    layers: [
      { id: 'fundo', type: 'background', paint: { 'background-color': '#0b0d10' } },
      { id: 'satelite', type: 'raster', source: 'satelite' },
    ],
  };
}

export function customStyle(): { label: string; style: string } | null {
  return settings().custom;
}

export interface TerrainDrawing {
  fillOpacity: number;
  lineWidth: number;
  lineOpacity: number;
}

export function drawTerrain(map: MapLibreMap, terrain: GeoJSON.FeatureCollection, look: TerrainDrawing): void {
  if (map.getSource('terreno')) return;
  map.addSource('terreno', { type: 'geojson', data: terrain });
  map.addLayer({ id: 'terreno-fill', type: 'fill', source: 'terreno', paint: { 'fill-color': '#FFB833', 'fill-opacity': look.fillOpacity } });
  map.addLayer({
    id: 'terreno-line',
    type: 'line',
    source: 'terreno',
    paint: { 'line-color': '#FFB833', 'line-width': look.lineWidth, 'line-opacity': look.lineOpacity },
  });
}

/** A map fitted to the terrain, or centred on Brazil when the terrain has no extent. */
export function createTerrainMap(
  container: HTMLElement,
  terrain: GeoJSON.FeatureCollection,
  fit: { padding: number; fallbackZoom: number },
): MapLibreMap {
  maplibregl.setWorkerUrl(workerUrl);
  const box = boundsOf(terrain);
  const map = new maplibregl.Map({
    container,
    style: satelliteStyle(),
    center: [-47.9, -15.8],
    zoom: fit.fallbackZoom,
    maxPitch: 85,
    attributionControl: false,
  });
  if (box) map.fitBounds(box, { padding: fit.padding, maxZoom: 17, duration: 0 });
  return map;
}
