// The nearest road, airport, port, transit stop, hospital, school and shop of each kind.

import { haversineM } from './geo';
import type { OverpassElement } from './overpassApi';

export const ACCESS_RADIUS_KM = 15;

export const ACCESS_CATEGORIES = [
  { category: 'rodovia_federal', label: 'Rodovia federal', group: 'Vias', color: '#ef4444' },
  { category: 'rodovia_estadual', label: 'Rodovia estadual', group: 'Vias', color: '#f97316' },
  { category: 'aeroporto', label: 'Aeroporto', group: 'Logística', color: '#3b82f6' },
  { category: 'porto', label: 'Porto', group: 'Logística', color: '#06b6d4' },
  { category: 'metro', label: 'Metrô', group: 'Transporte público', color: '#a855f7' },
  { category: 'trem', label: 'Trem / Ferrovia', group: 'Transporte público', color: '#8b5cf6' },
  { category: 'rodoviaria', label: 'Rodoviária', group: 'Transporte público', color: '#c084fc' },
  { category: 'hospital', label: 'Hospital', group: 'Saúde', color: '#ec4899' },
  { category: 'escola', label: 'Escola', group: 'Educação', color: '#10b981' },
  { category: 'universidade', label: 'Universidade', group: 'Educação', color: '#14b8a6' },
  { category: 'shopping', label: 'Shopping', group: 'Comércio', color: '#fbbf24' },
  { category: 'supermercado', label: 'Supermercado', group: 'Comércio', color: '#84cc16' },
] as const;

export const ACCESS_GROUPS = ['Vias', 'Logística', 'Transporte público', 'Saúde', 'Educação', 'Comércio'] as const;

export type AccessCategory = (typeof ACCESS_CATEGORIES)[number]['category'];

export interface AccessItem {
  category: AccessCategory;
  label: string;
  name: string | null;
  distance_m: number;
  lat: number;
  lon: number;
  ref: string | null;
}

export function accessesQuery(lat: number, lon: number, radiusKm = ACCESS_RADIUS_KM): string {
  const a = `(around:${Math.round(radiusKm * 1000)},${lat},${lon})`;
  return (
    '[out:json][timeout:60];(' +
    `way["highway"~"^(motorway|trunk)$"]["ref"~"^BR"]${a};` +
    `way["highway"~"^(primary|trunk)$"]["ref"~"^[A-Z]{2}-"]${a};` +
    `node["aeroway"="aerodrome"]${a};way["aeroway"="aerodrome"]${a};` +
    `node["industrial"="port"]${a};way["industrial"="port"]${a};` +
    `node["harbour"="yes"]${a};way["landuse"="port"]${a};node["amenity"="ferry_terminal"]${a};` +
    `node["railway"="station"]["station"="subway"]${a};node["public_transport"="station"]["subway"="yes"]${a};` +
    `node["railway"="station"]${a};node["amenity"="bus_station"]${a};` +
    `node["amenity"="hospital"]${a};way["amenity"="hospital"]${a};` +
    `node["amenity"="school"]${a};way["amenity"="school"]${a};` +
    `node["shop"="supermarket"]${a};way["shop"="supermarket"]${a};` +
    `node["shop"="mall"]${a};way["shop"="mall"]${a};` +
    `way["amenity"="college"]${a};way["amenity"="university"]${a};` +
    ');out center;'
  );
}

export function accessCategory(t: Record<string, string>): AccessCategory | null {
  const ref = t.ref ?? '';
  if ((t.highway === 'motorway' || t.highway === 'trunk') && ref.startsWith('BR')) return 'rodovia_federal';
  if (t.highway !== undefined && /^[A-Z]{2}-/.test(ref)) return 'rodovia_estadual';
  if (t.aeroway === 'aerodrome') return 'aeroporto';
  if (t.industrial === 'port' || t.harbour === 'yes' || t.landuse === 'port' || t.amenity === 'ferry_terminal') return 'porto';
  if ((t.railway === 'station' && t.station === 'subway') || (t.public_transport === 'station' && t.subway === 'yes')) return 'metro';
  if (t.railway === 'station') return 'trem';
  if (t.amenity === 'bus_station') return 'rodoviaria';
  if (t.amenity === 'hospital') return 'hospital';
  if (t.amenity === 'school') return 'escola';
  if (t.shop === 'supermarket') return 'supermercado';
  if (t.shop === 'mall') return 'shopping';
  if (t.amenity === 'college' || t.amenity === 'university') return 'universidade';
  return null;
}

export function summariseAccesses(elements: OverpassElement[], lat: number, lon: number): AccessItem[] {
  const nearest = new Map<AccessCategory, AccessItem>();
  for (const el of elements) {
    const tags = el.tags ?? {};
    const category = accessCategory(tags);
    if (!category) continue;
    const at = el.lat !== undefined && el.lon !== undefined ? { lat: el.lat, lon: el.lon } : el.center;
    if (!at) continue;
    const distance = haversineM(lat, lon, at.lat, at.lon);
    const kept = nearest.get(category);
    if (kept && !(distance < kept.distance_m)) continue;
    const label = ACCESS_CATEGORIES.find((c) => c.category === category)?.label ?? category;
    nearest.set(category, { category, label, name: tags.name || null, distance_m: distance, lat: at.lat, lon: at.lon, ref: tags.ref || null });
  }
  return ACCESS_CATEGORIES.flatMap((c) => nearest.get(c.category) ?? []);
}
