// The GeoJSON copy of a geometry filed among the property's documents, and the hook through
// which the documents area stores it.

import type { FeatureCollection } from './metrics';
import { TERRAIN_TARGET } from './geometryRecord';

export const DETALHAMENTO_FOLDER_ID = '__detalhamento_imovel__';
export const DETALHAMENTO_FOLDER_NAME = 'Detalhamento do Imóvel';
export const GEOJSON_MIME = 'application/geo+json';

export interface GeometryDocument {
  /** "det-" + target: a new copy of the same target replaces the old one. */
  id: string;
  name: string;
  folderId: typeof DETALHAMENTO_FOLDER_ID;
  filename: string;
  mime: typeof GEOJSON_MIME;
  geometry: FeatureCollection;
  /** The geometry as JSON, made when first read (a large terrain takes a while). */
  readonly text: string;
}

const withoutExtension = (name: string) => {
  const dot = name.lastIndexOf('.');
  return (dot > 0 ? name.slice(0, dot) : name).trim();
};

export function geometryDocument(
  target: string,
  geometry: FeatureCollection,
  sourceFilename: string,
  areaName?: string | null,
): GeometryDocument {
  let text: string | null = null;
  return {
    id: `det-${target}`,
    name: target === TERRAIN_TARGET ? 'Terreno (imóvel)' : areaName?.trim() || 'Galpão',
    folderId: DETALHAMENTO_FOLDER_ID,
    filename: `${withoutExtension(sourceFilename) || 'geometria'}.geojson`,
    mime: GEOJSON_MIME,
    geometry,
    get text() {
      text ??= JSON.stringify(geometry);
      return text;
    },
  };
}

/**
 * Stores a geometry copy for the property `propertyId`. The documents area registers its own;
 * a rejection leaves the tree as it was (the geometry itself is already stored).
 */
export type GeometryDocumentFiler = (propertyId: string, doc: GeometryDocument) => Promise<void>;

let filer: GeometryDocumentFiler | null = null;

export function registerGeometryDocumentFiler(next: GeometryDocumentFiler | null): void {
  filer = next;
}

export const geometryDocumentFiler = (): GeometryDocumentFiler | null => filer;
