// JSON files of a property: the row export of the base list and the admin dossier. Inside the
// desktop host they go through the native save dialog; elsewhere they download.

import { withoutAccents } from '../common/formatText';
import { invokeHost, isDesktopHost } from '../common/host';
import type { SavedProperty } from '../platform/platformApi';
import type { BuiltArea, Json } from './record/shape';
import {
  builtAreaValue,
  detalhamentoOf,
  fileSlug,
  fileStamp,
  propertyDisplayName,
  propertyMunicipality,
  propertyUf,
} from './record/derived';

const orNull = <T,>(value: T | undefined | null): T | null => value ?? null;

function centroide(lat: unknown, lon: unknown) {
  return typeof lat === 'number' && typeof lon === 'number' ? { lat, lon } : null;
}

export function rowExportFileName(entry: SavedProperty): string {
  const name = propertyDisplayName(entry.scenario, entry.name);
  // Letters keep their base form: "Galpão Cajamar" → "galpao_cajamar", not "galp_o_cajamar".
  return `imovel_${withoutAccents(name).replace(/[^A-Za-z0-9_-]+/g, '_').toLowerCase()}.json`;
}

export function rowExport(entry: SavedProperty): Json {
  const d = detalhamentoOf(entry.scenario);
  return {
    identificacao: propertyDisplayName(entry.scenario, entry.name),
    municipio: propertyMunicipality(entry.scenario) || null,
    uf: propertyUf(entry.scenario) || null,
    terreno: {
      area_m2: d.area_manual_m2 ?? d.area_m2 ?? null,
      area_calculada_m2: orNull(d.area_m2),
      perimetro_m: orNull(d.perimeter_m),
      fonte: orNull(d.source_kind),
      centroide: centroide(d.centroid_lat, d.centroid_lon),
      geojson: orNull(d.geojson),
    },
    area_construida_total_m2: orNull(d.built_area_total_m2),
    galpoes: (d.built_areas ?? []).map((g: BuiltArea) => ({
      nome: g.name,
      area_m2: builtAreaValue(g),
      fonte: orNull(g.source_kind),
      centroide: centroide(g.centroid_lat, g.centroid_lon),
      geojson: orNull(g.geojson),
    })),
    atualizado_em: entry.updatedAt,
  };
}

const DROPPED = ['raw', 'geometry', 'coordinates', 'appPolygons', 'fc', 'geom'];

function isFeatureCollection(value: unknown): value is { features?: unknown[] } {
  return typeof value === 'object' && value !== null && (value as Json).type === 'FeatureCollection';
}

const featureCount = (value: { features?: unknown[] }) => (Array.isArray(value.features) ? value.features.length : 0);

function condense(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(condense);
  if (typeof value !== 'object' || value === null) return value;
  if (isFeatureCollection(value)) return { type: 'FeatureCollection', features_count: featureCount(value) };
  const out: Json = {};
  for (const [key, member] of Object.entries(value)) {
    if (DROPPED.includes(key)) {
      if (isFeatureCollection(member)) out[`${key}_count`] = featureCount(member);
    } else if (key === 'features' && Array.isArray(member)) {
      out.features_count = member.length;
    } else {
      out[key] = condense(member);
    }
  }
  return out;
}

/** The site sub-record without theses and with its analysis caches reduced to counts. */
export function dossierSanitize(detalhamento: unknown): Json | null {
  if (typeof detalhamento !== 'object' || detalhamento === null || Array.isArray(detalhamento)) return null;
  const { teses: _teses, ...rest } = detalhamento as Json;
  void _teses;
  if ('cache' in rest) rest.cache = condense(rest.cache);
  return rest;
}

export function adminExport(record: Json, now: Date = new Date()): { fileName: string; content: Json } {
  const name = propertyDisplayName(record, 'imovel');
  return {
    fileName: `${fileSlug(withoutAccents(name))}_imovel_${fileStamp(now)}.json`,
    content: {
      tipo: 'imovel',
      imovel: name,
      gerado_em: now.toISOString(),
      id: record.id,
      deal: record.name,
      detalhamento: dossierSanitize(record.detalhamento),
    },
  };
}

export function downloadText(fileName: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** Native save dialog in the host (cancel writes nothing); a download elsewhere or on failure. */
export async function saveJsonFile(fileName: string, content: unknown): Promise<void> {
  const text = JSON.stringify(content, null, 2);
  if (isDesktopHost()) {
    try {
      const path = await invokeHost<string | null>('dialog_save', {
        defaultName: fileName,
        filters: [{ name: 'JSON', extensions: ['json'] }],
      });
      if (!path) return;
      await invokeHost('salvar_texto', { path, content: text });
      return;
    } catch {
      // Falls through to the browser download.
    }
  }
  downloadText(fileName, text);
}
