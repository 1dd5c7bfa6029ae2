// Mapped land use within 3 km of the terrain, grouped into ten categories.

import { meanPosition, positionsOf, type Box, type Feature, type FeatureCollection, type Position } from './geo';
import type { GeometryKit } from './geometryKit';
import type { OverpassElement } from './overpassApi';

export const LAND_USE_RADIUS_KM = 3;

type Rule = Record<string, readonly string[]>;

export const LAND_USE_CATEGORIES: { category: string; label: string; color: string; rule: Rule }[] = [
  { category: 'agua', label: "Corpos d'água", color: '#0ea5e9', rule: { natural: ['water'] } },
  { category: 'residencial', label: 'Residencial', color: '#facc15', rule: { landuse: ['residential'] } },
  { category: 'comercial', label: 'Comercial / Varejo', color: '#fb923c', rule: { landuse: ['commercial', 'retail'] } },
  { category: 'industrial', label: 'Industrial / Logística', color: '#a855f7', rule: { landuse: ['industrial', 'port', 'harbour', 'warehouse'] } },
  {
    category: 'rural',
    label: 'Rural / Agricultura',
    color: '#84cc16',
    rule: { landuse: ['farmland', 'farmyard', 'orchard', 'vineyard', 'meadow', 'plant_nursery', 'animal_keeping', 'aquaculture'] },
  },
  {
    category: 'verde',
    label: 'Áreas verdes',
    color: '#22c55e',
    rule: {
      landuse: ['forest', 'grass', 'recreation_ground', 'village_green', 'cemetery', 'allotments', 'conservation', 'nature_reserve', 'park'],
      natural: ['wood', 'scrub', 'heath', 'wetland'],
    },
  },
  {
    category: 'extrativismo',
    label: 'Extrativismo / Mineração',
    color: '#b45309',
    rule: { landuse: ['quarry', 'landfill', 'mine', 'mining', 'salt_pond'], industrial: ['mine'], man_made: ['mineshaft'] },
  },
  {
    category: 'institucional',
    label: 'Institucional',
    color: '#60a5fa',
    rule: { landuse: ['education', 'religious', 'military', 'institutional', 'hospital', 'civic_admin'] },
  },
  { category: 'infra', label: 'Infraestrutura', color: '#9ca3af', rule: { landuse: ['railway', 'highway', 'construction', 'garages', 'depot'] } },
  { category: 'outros', label: 'Outros', color: '#71717a', rule: { landuse: ['brownfield', 'greenfield'] } },
];

const SUBTYPES: Record<string, string> = {
  'landuse=residential': 'Residencial',
  'landuse=commercial': 'Comercial',
  'landuse=retail': 'Varejo',
  'landuse=industrial': 'Industrial',
  'landuse=warehouse': 'Galpões / armazéns',
  'landuse=port': 'Área portuária',
  'landuse=farmland': 'Agricultura',
  'landuse=farmyard': 'Sede rural',
  'landuse=orchard': 'Pomar',
  'landuse=vineyard': 'Vinhedo',
  'landuse=meadow': 'Pastagem',
  'landuse=plant_nursery': 'Viveiro de mudas',
  'landuse=aquaculture': 'Aquicultura',
  'landuse=forest': 'Floresta plantada',
  'landuse=grass': 'Gramado',
  'landuse=recreation_ground': 'Área recreativa',
  'landuse=village_green': 'Verde urbano',
  'landuse=cemetery': 'Cemitério',
  'landuse=allotments': 'Hortas comunitárias',
  'landuse=conservation': 'Área de conservação',
  'landuse=nature_reserve': 'Reserva natural',
  'landuse=park': 'Parque',
  'landuse=quarry': 'Pedreira',
  'landuse=landfill': 'Aterro sanitário',
  'landuse=construction': 'Em construção',
  'landuse=railway': 'Ferrovia',
  'landuse=education': 'Educação',
  'landuse=religious': 'Religioso',
  'landuse=military': 'Área militar',
  'landuse=brownfield': 'Terreno degradado',
  'landuse=greenfield': 'Terreno não urbanizado',
  'natural=water': "Corpo d'água",
  'natural=wood': 'Mata / floresta nativa',
  'natural=scrub': 'Vegetação rasteira',
  'natural=heath': 'Vegetação de campo',
  'natural=wetland': 'Área alagada / brejo',
};

export interface LandUseItem {
  id: string;
  category: string;
  rawType: string;
  subtypeLabel: string;
  name: string | null;
  areaM2: number;
  lon: number;
  lat: number;
  raw: Feature;
}

export interface LandUseTotal {
  category: string;
  label: string;
  color: string;
  count: number;
  totalAreaM2: number;
  pct: number;
}

export interface LandUseResult {
  features: LandUseItem[];
  totalsByCategory: LandUseTotal[];
  totalMappedAreaM2: number;
  radiusKm: number;
  coverageQuality: 'alta' | 'media' | 'baixa';
}

export function landUseQuery([w, s, e, n]: Box): string {
  const box = `(${s},${w},${n},${e})`;
  return (
    '[out:json][timeout:60];(' +
    `way["landuse"]${box};` +
    `way["natural"~"^(water|wood|scrub)$"]${box};` +
    `relation["landuse"]${box};` +
    `relation["natural"="water"]${box};` +
    ');out tags geom;'
  );
}

export function landUseCategory(tags: Record<string, string>): string | null {
  if (tags.water !== undefined) return 'agua';
  for (const c of LAND_USE_CATEGORIES) {
    if (Object.entries(c.rule).some(([key, values]) => tags[key] !== undefined && values.includes(tags[key] as string))) return c.category;
  }
  return null;
}

export function rawType(tags: Record<string, string>): string {
  if (tags.landuse !== undefined) return `landuse=${tags.landuse}`;
  if (tags.natural !== undefined) return `natural=${tags.natural}`;
  return 'outro';
}

export function subtypeLabel(raw: string): string {
  return SUBTYPES[raw] ?? (raw.includes('=') ? raw.slice(raw.indexOf('=') + 1) : raw).replace(/_/g, ' ');
}

function closedRing(points: ({ lat: number; lon: number } | null)[] | undefined): Position[] | null {
  const ring = (points ?? []).flatMap((p) => (p ? [[p.lon, p.lat] as Position] : []));
  if (ring.length < 3) return null;
  const first = ring[0] as Position;
  const last = ring[ring.length - 1] as Position;
  if (first[0] !== last[0] || first[1] !== last[1]) ring.push([first[0], first[1]]);
  return ring;
}

export function landUseFeatures(elements: OverpassElement[]): FeatureCollection {
  const features: Feature[] = [];
  for (const el of elements) {
    const properties = { ...(el.tags ?? {}), osm_id: el.id, osm_type: el.type };
    if (el.type === 'way') {
      const ring = closedRing(el.geometry);
      if (ring) features.push({ type: 'Feature', id: `way/${el.id}`, properties, geometry: { type: 'Polygon', coordinates: [ring] } });
    } else if (el.type === 'relation') {
      // Only the largest outer ring: enough for an outline and an area of the neighbourhood.
      const outers = (el.members ?? []).filter((m) => m.role === 'outer').map((m) => closedRing(m.geometry)).filter((r): r is Position[] => r !== null);
      if (outers.length === 0) continue;
      const largest = outers.reduce((a, b) => (b.length > a.length ? b : a));
      features.push({ type: 'Feature', id: `rel/${el.id}`, properties, geometry: { type: 'Polygon', coordinates: [largest] } });
    }
  }
  return { type: 'FeatureCollection', features };
}

export function coverageQuality(count: number, radiusKm: number): 'alta' | 'media' | 'baixa' {
  const density = count / (Math.PI * radiusKm ** 2);
  return density > 8 ? 'alta' : density > 2 ? 'media' : 'baixa';
}

export function summariseLandUse(fc: FeatureCollection, radiusKm: number, kit: GeometryKit): LandUseResult {
  const items: LandUseItem[] = [];
  fc.features.forEach((f, index) => {
    const tags = Object.fromEntries(Object.entries(f.properties ?? {}).filter((e): e is [string, string] => typeof e[1] === 'string'));
    const category = landUseCategory(tags);
    if (!category || !f.geometry) return;
    let area: number;
    try {
      area = kit.area(f.geometry);
    } catch {
      area = 0;
    }
    if (!(area >= 1)) return;
    const raw = rawType(tags);
    const point = meanPosition(positionsOf(f.geometry)) ?? [0, 0];
    items.push({
      id: typeof f.id === 'string' ? f.id : `f${index}`,
      category,
      rawType: raw,
      subtypeLabel: subtypeLabel(raw),
      name: tags.name || null,
      areaM2: Math.round(area),
      lon: point[0],
      lat: point[1],
      raw: f,
    });
  });
  const total = items.reduce((sum, i) => sum + i.areaM2, 0);
  const totals: LandUseTotal[] = LAND_USE_CATEGORIES.flatMap((c) => {
    const mine = items.filter((i) => i.category === c.category);
    if (mine.length === 0) return [];
    const area = mine.reduce((sum, i) => sum + i.areaM2, 0);
    return [{ category: c.category, label: c.label, color: c.color, count: mine.length, totalAreaM2: area, pct: total > 0 ? Math.round((area / total) * 1000) / 10 : 0 }];
  }).sort((a, b) => b.totalAreaM2 - a.totalAreaM2);
  return { features: items, totalsByCategory: totals, totalMappedAreaM2: Math.round(total), radiusKm, coverageQuality: coverageQuality(items.length, radiusKm) };
}
