// Waterways, water bodies and springs around the terrain, and the preservation strips they
// impose (law 12.651).

import { boxOf, haversineKm, meanPosition, positionsOf, type Box, type Feature, type FeatureCollection, type Geometry, type Position } from './geo';
import type { GeometryKit } from './geometryKit';
import type { OverpassElement } from './overpassApi';

export const HYDRO_RADIUS_KM = 5;

export type HydroType = 'river' | 'stream' | 'canal' | 'spring' | 'water' | 'brook' | 'drain' | 'ditch' | 'unknown';

export const HYDRO_TYPES: Record<HydroType, { singular: string; plural: string; rank: number }> = {
  river: { singular: 'Rio', plural: 'Rios', rank: 0 },
  stream: { singular: 'Córrego', plural: 'Córregos', rank: 1 },
  canal: { singular: 'Canal', plural: 'Canais', rank: 2 },
  spring: { singular: 'Nascente', plural: 'Nascentes', rank: 3 },
  water: { singular: "Corpo d'água", plural: "Corpos d'água", rank: 4 },
  brook: { singular: 'Riacho', plural: 'Riachos', rank: 5 },
  drain: { singular: 'Dreno', plural: 'Drenos', rank: 6 },
  ditch: { singular: 'Vala', plural: 'Valas', rank: 7 },
  unknown: { singular: 'Hidrografia', plural: 'Hidrografias', rank: 8 },
};

export interface WaterwayItem {
  id: string;
  type: HydroType;
  name: string | null;
  lengthKm?: number;
  widthM?: number;
  intersects: boolean;
  lon: number;
  lat: number;
  distanceKm: number;
  raw: Feature;
}

export interface HydrographyResult {
  features: WaterwayItem[];
  appPolygons: FeatureCollection;
  totalWaterways: number;
  intersectingCount: number;
  springs: number;
  appAreaImpactedM2: number;
}

export function hydrographyQuery([w, s, e, n]: Box): string {
  const box = `(${s},${w},${n},${e})`;
  return (
    '[out:json][timeout:60];(' +
    `way["waterway"~"^(river|stream|canal|drain|ditch|brook)$"]${box};` +
    `way["natural"="water"]${box};` +
    `node["natural"="spring"]${box};` +
    `node["waterway"="spring"]${box};` +
    ');out geom;'
  );
}

export function hydroType(tags: Record<string, string>): HydroType {
  if (tags.natural === 'spring' || tags.waterway === 'spring') return 'spring';
  if (tags.natural === 'water') return 'water';
  const w = tags.waterway;
  if (w === 'river' || w === 'stream' || w === 'canal' || w === 'drain' || w === 'ditch' || w === 'brook') return w;
  return 'unknown';
}

const geometryPositions = (el: OverpassElement): Position[] =>
  (el.geometry ?? []).flatMap((p) => (p ? [[p.lon, p.lat] as Position] : []));

/** Overpass elements → Points, LineStrings and water Polygons; anything else is dropped. */
export function hydrographyFeatures(elements: OverpassElement[]): FeatureCollection {
  const features: Feature[] = [];
  for (const el of elements) {
    const tags = el.tags ?? {};
    const width = tags.width === undefined ? NaN : parseFloat(tags.width.replace(',', '.'));
    const properties = { ...tags, osm_id: el.id, hydro_type: hydroType(tags), width_m: Number.isFinite(width) ? width : undefined };
    if (el.type === 'node' && el.lat !== undefined && el.lon !== undefined) {
      features.push({ type: 'Feature', id: `node/${el.id}`, properties, geometry: { type: 'Point', coordinates: [el.lon, el.lat] } });
    } else if (el.type === 'way') {
      const ring = geometryPositions(el);
      if (ring.length < 2) continue;
      const first = ring[0] as Position;
      const last = ring[ring.length - 1] as Position;
      const closed = first[0] === last[0] && first[1] === last[1];
      const geometry: Geometry =
        tags.natural === 'water' && closed && ring.length >= 4 ? { type: 'Polygon', coordinates: [ring] } : { type: 'LineString', coordinates: ring };
      features.push({ type: 'Feature', id: `way/${el.id}`, properties, geometry });
    }
  }
  return { type: 'FeatureCollection', features };
}

/** Strip radius in metres by the element's width; null means no strip. */
export function stripRadiusM(type: HydroType, geometryType: string, widthM: number | undefined): number | null {
  if (type === 'spring') return 50;
  if (geometryType !== 'LineString' && geometryType !== 'Polygon') return null;
  if (widthM === undefined) return null;
  if (widthM < 10) return 30;
  if (widthM <= 50) return 50;
  if (widthM <= 200) return 100;
  if (widthM <= 600) return 200;
  return 500;
}

function lineLengthKm(geometry: Geometry): number {
  const pts = positionsOf(geometry);
  let km = 0;
  for (let i = 1; i < pts.length; i += 1) {
    const [x0, y0] = pts[i - 1] as Position;
    const [x1, y1] = pts[i] as Position;
    km += haversineKm(y0, x0, y1, x1);
  }
  return km;
}

/** Half the strip's bounding box: a rough estimate of the strip area inside the property. */
function halfBoxAreaM2(geometry: Geometry): number {
  const box = boxOf(positionsOf(geometry));
  if (!box) return 0;
  const [w, s, e, n] = box;
  const mid = ((s + n) / 2) * (Math.PI / 180);
  return (e - w) * 111 * Math.cos(mid) * ((n - s) * 111) * 1_000_000 * 0.5;
}

export function summariseHydrography(fc: FeatureCollection, terrain: Geometry | null, kit: GeometryKit): HydrographyResult {
  const centroid = meanPosition(positionsOf(terrain)) ?? [0, 0];
  const safeIntersects = (g: Geometry) => {
    if (!terrain) return false;
    try {
      return kit.intersects(g, terrain);
    } catch {
      return false;
    }
  };
  const items: WaterwayItem[] = [];
  const strips: Feature[] = [];
  let appArea = 0;
  fc.features.forEach((f, index) => {
    const g = f.geometry;
    if (!g) return;
    const props = f.properties ?? {};
    const type = (props.hydro_type as HydroType) in HYDRO_TYPES ? (props.hydro_type as HydroType) : 'unknown';
    const widthM = typeof props.width_m === 'number' ? props.width_m : undefined;
    const positions = positionsOf(g);
    const point = (g.type === 'Point' ? positions[0] : meanPosition(positions)) ?? positions[0] ?? [0, 0];
    const item: WaterwayItem = {
      id: typeof f.id === 'string' ? f.id : `f${index}`,
      type,
      name: typeof props.name === 'string' && props.name ? props.name : null,
      intersects: safeIntersects(g),
      lon: point[0],
      lat: point[1],
      distanceKm: haversineKm(centroid[1], centroid[0], point[1], point[0]),
      raw: f,
    };
    if (g.type === 'LineString') item.lengthKm = lineLengthKm(g);
    if (widthM !== undefined) item.widthM = widthM;
    items.push(item);
    const radius = stripRadiusM(type, g.type, widthM);
    if (radius === null) return;
    let strip: Geometry | null;
    try {
      strip = kit.buffer(f, radius);
    } catch {
      strip = null;
    }
    if (!strip) return;
    strips.push({ type: 'Feature', properties: { ...props, app_radius_m: radius }, geometry: strip });
    if (safeIntersects(strip)) appArea += halfBoxAreaM2(strip);
  });
  const rank = (t: HydroType) => HYDRO_TYPES[t]?.rank ?? 9;
  items.sort(
    (a, b) =>
      Number(b.intersects) - Number(a.intersects) || rank(a.type) - rank(b.type) || (a.name ?? '').localeCompare(b.name ?? '', 'pt-BR'),
  );
  return {
    features: items,
    appPolygons: { type: 'FeatureCollection', features: strips },
    totalWaterways: items.length,
    intersectingCount: items.filter((i) => i.intersects).length,
    springs: items.filter((i) => i.type === 'spring').length,
    appAreaImpactedM2: Math.round(appArea),
  };
}
