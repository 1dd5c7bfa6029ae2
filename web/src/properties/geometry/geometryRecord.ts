// How a new geometry or point lands in the site sub-record. Pure: the flows apply the result
// to the open tab, file the GeoJSON copy and start the analyses.

import { isObject, type BuiltArea, type Detalhamento } from '../record/shape';
import { geometryMetrics, type FeatureCollection, type Position } from './metrics';

export type GeometryKind = 'polygon' | 'point_buffer';
export const TERRAIN_TARGET = 'imovel';
export const NEW_AREA_TARGET = '__new__';
export const DRAWN_FILENAME = 'Desenho no mapa';
export const POINT_FILENAME = 'Ponto no mapa';

export interface Identification {
  address?: string | null;
  municipality?: string | null;
  region?: string | null;
}

const hasPoint = (v: { centroid_lat?: number | null; centroid_lon?: number | null }) =>
  typeof v.centroid_lat === 'number' && typeof v.centroid_lon === 'number';

/** The document tree survives a new terrain; every analysis result is stale. */
function cacheAfterNewTerrain(d: Detalhamento): Detalhamento['cache'] {
  const projetos = isObject(d.cache) ? d.cache.projetos : undefined;
  return projetos != null ? { projetos } : null;
}

// A manual point survives a new polygon; otherwise the point follows the geometry.
function pointFields(previous: { centroid_lat?: number | null; centroid_lon?: number | null; point_manual?: boolean }, geometry: FeatureCollection, kind: GeometryKind) {
  const m = geometryMetrics(geometry);
  const keep = kind === 'polygon' && previous.point_manual === true && hasPoint(previous);
  return {
    area_m2: m.area_m2,
    perimeter_m: m.perimeter_m,
    centroid_lat: keep ? (previous.centroid_lat as number) : m.centroid_lat,
    centroid_lon: keep ? (previous.centroid_lon as number) : m.centroid_lon,
    point_manual: keep || kind === 'point_buffer',
  };
}

export function withPropertyGeometry(
  d: Detalhamento,
  geometry: FeatureCollection,
  fileName: string,
  kind: GeometryKind,
  radius: number | null,
  ident: Identification = {},
  now: Date = new Date(),
): Detalhamento {
  return {
    ...d,
    geojson: geometry,
    source_filename: fileName,
    source_kind: kind,
    buffer_radius_m: kind === 'point_buffer' ? radius : null,
    uploaded_at: now.toISOString(),
    ...pointFields(d, geometry, kind),
    address: ident.address !== undefined ? ident.address : (d.address ?? null),
    municipality: ident.municipality !== undefined ? ident.municipality : (d.municipality ?? null),
    region: ident.region !== undefined ? ident.region : (d.region ?? null),
    terrain: null,
    cache: cacheAfterNewTerrain(d),
  };
}

/** The built area with `id`, else a new one named `name` (else empty) appended. */
function upsertArea(d: Detalhamento, id: string, name: string | null, change: (area: BuiltArea) => BuiltArea): Detalhamento {
  const areas = d.built_areas ?? [];
  const exists = areas.some((a) => a.id === id);
  const next = exists ? areas.map((a) => (a.id === id ? change(a) : a)) : [...areas, change({ id, name: name ?? '', area_m2: null })];
  return { ...d, built_areas: next };
}

export function withBuiltAreaGeometry(
  d: Detalhamento,
  id: string,
  geometry: FeatureCollection,
  fileName: string,
  kind: GeometryKind,
  radius: number | null,
  nameForNew: string | null,
): Detalhamento {
  return upsertArea(d, id, nameForNew, (area) => ({
    ...area,
    geojson: geometry,
    source_filename: fileName,
    source_kind: kind,
    buffer_radius_m: kind === 'point_buffer' ? radius : null,
    ...pointFields(area, geometry, kind),
  }));
}

/** A hand-placed point over a polygon terrain: the location-bound results go stale. */
export function withTerrainPointOverPolygon(d: Detalhamento, lat: number, lon: number): Detalhamento {
  const cache = isObject(d.cache) ? { ...d.cache } : null;
  if (cache) for (const key of ['acessos', 'analise', 'ambiental']) delete cache[key];
  return { ...d, centroid_lat: lat, centroid_lon: lon, point_manual: true, cache };
}

export const terrainIsPolygon = (d: Detalhamento) => d.geojson != null && (d.source_kind ?? 'polygon') === 'polygon';

const hasPolygonGeometry = (area: BuiltArea) =>
  area.geojson != null && (area.source_kind ?? 'polygon') !== 'point';

export function withBuiltAreaPoint(d: Detalhamento, id: string, lat: number, lon: number, nameForNew: string | null): Detalhamento {
  return upsertArea(d, id, nameForNew, (area) =>
    hasPolygonGeometry(area)
      ? { ...area, centroid_lat: lat, centroid_lon: lon, point_manual: true }
      : { ...area, centroid_lat: lat, centroid_lon: lon, point_manual: true, source_kind: 'point', geojson: null, buffer_radius_m: null },
  );
}

export function pointCollection(lon: number, lat: number): FeatureCollection {
  const coordinates: Position = [lon, lat];
  return { type: 'FeatureCollection', features: [{ type: 'Feature', properties: {}, geometry: { type: 'Point', coordinates } }] };
}
