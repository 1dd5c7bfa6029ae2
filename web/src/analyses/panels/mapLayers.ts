// The map layers of each panel, built from its cached result.

import type { AccessItem } from '../accesses';
import { ACCESS_CATEGORIES } from '../accesses';
import { ENV_SOURCES, type EnvResult } from '../environmental';
import type { Feature, FeatureCollection } from '../geo';
import type { HydrographyResult } from '../hydrography';
import type { LandUseResult } from '../landUse';
import type { MapLayer } from './AnalysisMap';
import { PICK_ID } from './mapPicks';

const fc = (features: Feature[]): FeatureCollection => ({ type: 'FeatureCollection', features });
const colored = (f: Feature, color: string, extra: Record<string, unknown> = {}): Feature => ({ ...f, properties: { ...(f.properties ?? {}), color, ...extra } });
const point = (lon: number, lat: number, props: Record<string, unknown>): Feature => ({ type: 'Feature', properties: props, geometry: { type: 'Point', coordinates: [lon, lat] } });

export function hydrographyLayers(data: HydrographyResult | null, selected: string | null): MapLayer[] {
  const items = data?.features ?? [];
  const raw = (t: string) => items.filter((i) => i.raw.geometry?.type === t).map((i) => colored(i.raw, '#38bdf8', { sel: i.id === selected, [PICK_ID]: i.id }));
  return [
    { id: 'app', type: 'fill', data: data?.appPolygons ?? fc([]), paint: { 'fill-color': '#fb923c', 'fill-opacity': 0.2 } },
    { id: 'agua', type: 'fill', pickable: true, data: fc(raw('Polygon')), paint: { 'fill-color': '#0ea5e9', 'fill-opacity': 0.4 } },
    {
      id: 'cursos',
      type: 'line',
      pickable: true,
      data: fc(raw('LineString')),
      paint: {
        'line-color': ['case', ['get', 'sel'], '#facc15', '#38bdf8'],
        'line-width': ['interpolate', ['linear'], ['zoom'], 10, ['case', ['get', 'sel'], 5, 1], 16, ['case', ['get', 'sel'], 5, 3]],
      },
    },
    { id: 'nascentes', type: 'circle', pickable: true, data: fc(raw('Point')), paint: { 'circle-color': '#22d3ee', 'circle-radius': ['case', ['get', 'sel'], 8, 5] } },
  ];
}

export function landUseLayers(data: LandUseResult | null, category: string | null, selected: string | null): MapLayer[] {
  const colors = new Map((data?.totalsByCategory ?? []).map((t) => [t.category, t.color]));
  const features = (data?.features ?? []).map((f) => colored(f.raw, colors.get(f.category) ?? '#71717a', { cat: f.category, sel: f.id === selected, [PICK_ID]: f.id }));
  const opacity = category === null ? 0.34 : ['case', ['==', ['get', 'cat'], category], 0.62, 0.08];
  return [
    { id: 'uso', type: 'fill', pickable: true, data: fc(features), paint: { 'fill-color': ['get', 'color'], 'fill-opacity': opacity } },
    { id: 'uso-sel', type: 'line', data: fc(features.filter((f) => f.properties?.sel)), paint: { 'line-color': '#ffffff', 'line-width': 2.5 } },
  ];
}

export function accessLayers(list: AccessItem[] | null, selected: string | null = null): MapLayer[] {
  const features = (list ?? []).map((i) =>
    point(i.lon, i.lat, { color: ACCESS_CATEGORIES.find((c) => c.category === i.category)?.color ?? '#fff', name: i.name ?? i.label, sel: i.category === selected, [PICK_ID]: i.category }),
  );
  return [
    {
      id: 'pois',
      type: 'circle',
      pickable: true,
      data: fc(features),
      paint: { 'circle-color': ['get', 'color'], 'circle-radius': ['case', ['get', 'sel'], 8.5, 6], 'circle-stroke-color': '#07070b', 'circle-stroke-width': 1.5 },
    },
  ];
}

/** `ring` is the selected item's point: a white ring marks it. */
export function environmentalLayers(result: EnvResult, ring: { lon: number; lat: number } | null = null): MapLayer[] {
  const polys: Feature[] = [];
  const points: Feature[] = [];
  for (const s of ENV_SOURCES) {
    for (const f of result[s.key]?.fc.features ?? []) {
      const t = f.geometry?.type;
      const picked = colored(f, s.color, { [PICK_ID]: f.properties?.eid ?? '' });
      if (t === 'Polygon' || t === 'MultiPolygon') polys.push(picked);
      else if (t === 'Point') points.push(picked);
    }
  }
  return [
    { id: 'env-fill', type: 'fill', pickable: true, data: fc(polys), paint: { 'fill-color': ['get', 'color'], 'fill-opacity': 0.22 } },
    { id: 'env-line', type: 'line', data: fc(polys), paint: { 'line-color': ['get', 'color'], 'line-width': 1.2, 'line-opacity': 0.85 } },
    { id: 'env-pts', type: 'circle', pickable: true, data: fc(points), paint: { 'circle-color': ['get', 'color'], 'circle-radius': 5, 'circle-stroke-color': '#07070b', 'circle-stroke-width': 1.5 } },
    {
      id: 'env-ring',
      type: 'circle',
      data: fc(ring ? [point(ring.lon, ring.lat, {})] : []),
      paint: { 'circle-radius': 10, 'circle-opacity': 0, 'circle-stroke-color': '#ffffff', 'circle-stroke-width': 2.5 },
    },
  ];
}
