// What the two terrain tabs read from a property record, and their number formats.

import { detalhamento } from '../cache';

const detalhamentoOf = (record: unknown) => detalhamento(record as Record<string, unknown> | null);

export interface TerrainStats {
  elev_min_m?: number;
  elev_max_m?: number;
  elev_range_m?: number;
  slope_avg_deg?: number;
  slope_max_deg?: number;
  relief_class?: string;
  [key: string]: unknown;
}

export function terrainGeometry(record: unknown): GeoJSON.FeatureCollection | null {
  const g = detalhamentoOf(record).geojson as GeoJSON.FeatureCollection | null | undefined;
  return g && typeof g === 'object' ? g : null;
}

/** The buffer radius of a terrain made around a point; undefined when the terrain is not one. */
export function pointBuffer(record: unknown): { radius: number | null } | undefined {
  const d = detalhamentoOf(record);
  if (d.source_kind !== 'point_buffer') return undefined;
  return { radius: typeof d.buffer_radius_m === 'number' && Number.isFinite(d.buffer_radius_m) ? d.buffer_radius_m : null };
}

const formatters = new Map<number, Intl.NumberFormat>();
export function num(value: unknown, decimals: number): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '—';
  let f = formatters.get(decimals);
  if (!f) {
    f = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
    formatters.set(decimals, f);
  }
  return f.format(value);
}

export const capitalised = (text: unknown): string =>
  typeof text === 'string' && text ? text.charAt(0).toUpperCase() + text.slice(1) : '—';

export type Box = [number, number, number, number];

export function boundsOf(fc: unknown): Box | null {
  const box: Box = [Infinity, Infinity, -Infinity, -Infinity];
  const visit = (v: unknown): void => {
    if (!Array.isArray(v)) return;
    if (typeof v[0] === 'number' && typeof v[1] === 'number') {
      box[0] = Math.min(box[0], v[0]);
      box[1] = Math.min(box[1], v[1]);
      box[2] = Math.max(box[2], v[0]);
      box[3] = Math.max(box[3], v[1]);
      return;
    }
    v.forEach(visit);
  };
  for (const f of (fc as GeoJSON.FeatureCollection | null)?.features ?? []) {
    const g = f?.geometry;
    if (g && 'coordinates' in g) visit(g.coordinates);
  }
  return Number.isFinite(box[0]) ? box : null;
}

/** Distances on the profile axis: from 1 km in km with one decimal, else whole metres. */
export const axisDistance = (m: number): string => (m >= 1000 ? `${num(m / 1000, 1)}km` : `${num(m, 0)}m`);
export const tooltipDistance = (m: number): string => (m >= 1000 ? `${num(m / 1000, 2)} km` : `${num(m, 0)} m`);
