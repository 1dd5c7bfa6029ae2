// The seven official registers asked around the property's point, and what the panel lists.

import { boxAround, haversineKm, meanPosition, positionsOf, EMPTY_FC, type Box, type FeatureCollection } from './geo';

export interface EnvSource {
  key: string;
  label: string;
  path: string;
  radiusKm: number;
  count: number;
  geometry: 'polygon' | 'point';
  color: string;
  name: (p: Record<string, unknown>) => string;
  hint: (p: Record<string, unknown>) => string[];
}

const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));

export const ENV_SOURCES: EnvSource[] = [
  { key: 'ucs', label: 'Unidades de Conservação', path: 'icmbio/ucs', radiusKm: 50, count: 100, geometry: 'polygon', color: '#10b981',
    name: (p) => text(p.nomeuc) || 'UC sem nome', hint: (p) => [text(p.siglacateg), text(p.esferaadm), text(p.ufabrang)] },
  { key: 'tis', label: 'Terras Indígenas', path: 'funai/tis', radiusKm: 50, count: 100, geometry: 'polygon', color: '#ec4899',
    name: (p) => text(p.terrai_nome) || 'TI sem nome', hint: (p) => [text(p.etnia_nome), text(p.fase_ti), text(p.uf_sigla)] },
  { key: 'emb_icmbio', label: 'Embargos ICMBio', path: 'icmbio/embargos', radiusKm: 50, count: 100, geometry: 'polygon', color: '#ef4444',
    name: (p) => text(p.autuado) || 'Embargo ICMBio', hint: (p) => [text(p.tipo_infra), text(p.municipio), text(p.uf)] },
  { key: 'emb_ibama', label: 'Embargos ambientais', path: 'mapbiomas/embargos_federais', radiusKm: 30, count: 200, geometry: 'polygon', color: '#b91c1c',
    name: (p) => text(p.description).slice(0, 70) || `Embargo ${text(p.process_code)}`,
    hint: (p) => [text(p.source), text(p.source_registered_at).slice(0, 4)] },
  { key: 'alertas', label: 'Desmatamento (MapBiomas)', path: 'mapbiomas/alertas', radiusKm: 30, count: 200, geometry: 'polygon', color: '#fb923c',
    name: (p) => `Alerta ${text(p.alert_code) || '—'}`, hint: (p) => [text(p.detected_at), text(p.biome), text(p.city)] },
  { key: 'iphan', label: 'Sítios arqueológicos (IPHAN)', path: 'iphan/sitios', radiusKm: 30, count: 100, geometry: 'point', color: '#a855f7',
    name: (p) => text(p.nome) || 'Sítio sem nome', hint: (p) => [text(p.ds_classif), text(p.municipio), text(p.uf)] },
  { key: 'decea', label: 'Aeródromos (DECEA)', path: 'decea/aerodromos', radiusKm: 50, count: 40, geometry: 'point', color: '#3b82f6',
    name: (p) => text(p.nome) || 'Aeródromo', hint: (p) => [text(p.localidade_id), text(p.cidade), text(p.uf)] },
];

export interface EnvItem {
  id: string;
  name: string;
  hint: string;
  distanceKm: number;
  lon: number;
  lat: number;
}

export interface EnvSourceResult {
  fc: FeatureCollection;
  items: EnvItem[];
  available: boolean;
  error?: string;
}

export type EnvResult = Record<string, EnvSourceResult>;

export const ENV_QUERY_FAILED = 'Falha na consulta.';
export const ENV_NONE_ANSWERED = 'Nenhuma fonte ambiental respondeu.';

const boxParam = (box: Box) => box.join(',');

/** The proxy path with its query: bbox, count and, for the archaeological register, the region. */
export function envRequestPath(source: EnvSource, lat: number, lon: number): string {
  const params = new URLSearchParams({ bbox: boxParam(boxAround(lat, lon, source.radiusKm)), count: String(source.count) });
  if (source.key === 'iphan') params.set('region', lat <= -24 ? 'sul' : 'se');
  return `/api/proxy/${source.path}?${params}`;
}

export function summariseEnvSource(source: EnvSource, answer: unknown, lat: number, lon: number): EnvSourceResult {
  const raw = (answer as { features?: unknown } | null)?.features;
  const list = Array.isArray(raw) ? raw : [];
  const features: FeatureCollection['features'] = [];
  const items: EnvItem[] = [];
  list.forEach((f, i) => {
    if (!f || typeof f !== 'object') return;
    const feature = f as FeatureCollection['features'][number];
    const props = feature.properties && typeof feature.properties === 'object' ? feature.properties : {};
    const id = `${source.key}-${i}`;
    features.push({ ...feature, type: 'Feature', properties: { ...props, eid: id, srckey: source.key } });
    let point: [number, number];
    try {
      point = meanPosition(positionsOf(feature.geometry)) ?? [0, 0];
    } catch {
      point = [0, 0];
    }
    items.push({
      id,
      name: source.name(props),
      hint: source.hint(props).filter(Boolean).join(' · '),
      distanceKm: Math.round(haversineKm(lat, lon, point[1], point[0], 6_371_008.8) * 100) / 100,
      lon: point[0],
      lat: point[1],
    });
  });
  items.sort((a, b) => a.distanceKm - b.distanceKm);
  return { fc: { type: 'FeatureCollection', features }, items, available: true };
}

export const unavailable = (error: unknown): EnvSourceResult => ({
  fc: EMPTY_FC,
  items: [],
  available: false,
  error: (error instanceof Error && error.message) || ENV_QUERY_FAILED,
});

/** The error the list shows once all sources are back; null when every one answered. */
export function envCompletionError(result: EnvResult): string | null {
  const failed = ENV_SOURCES.filter((s) => !result[s.key]?.available).length;
  if (failed === 0) return null;
  if (failed === ENV_SOURCES.length) return ENV_NONE_ANSWERED;
  return `${failed} de ${ENV_SOURCES.length} fontes falharam.`;
}

/** How far an item lies, as the list shows it. */
export function envDistanceText(km: number): string {
  if (km <= 0.05) return 'no imóvel';
  if (km < 1) return `${Math.round(km * 1000)} m`;
  return `${km.toFixed(1)} km`;
}
