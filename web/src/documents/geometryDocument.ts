// The GeoJSON copy of a property's geometry, filed among its documents on every geometry
// change: one document per target ("det-imovel" for the terrain, "det-" + the built area id),
// replaced in place, in the folder "Detalhamento do Imóvel".

import { DETALHAMENTO_FOLDER_ID, DETALHAMENTO_FOLDER_NAME } from './record/defaults';
import { isObject, type DocEntry, type DocumentsTree } from './record/shape';
import { ensureFolder, nextLayerColor, putDocs, treeFromCache, withoutExtension } from './record/tree';
import { documentFiles } from './store/documentsRuntime';

export const TERRAIN_TARGET = 'imovel';

export interface GeometryDocumentInput {
  /** `TERRAIN_TARGET` or the built area's id. */
  target: string;
  /** The built area's name (ignored for the terrain). */
  areaName?: string | null;
  /** The geometry as stored in the record (a FeatureCollection). */
  geojson: unknown;
  /** The imported file's name, or the drawing's label; the document's file takes its stem. */
  sourceFilename: string | null;
}

/** The cache write that puts the tree into the record: [dotted path, {updatedAt, data}]. */
export type ProjetosWrite = [string, { updatedAt: string; data: DocumentsTree }];

export function geometryDocEntry(tree: DocumentsTree, input: GeometryDocumentInput, size: number, now: Date): DocEntry {
  const stem = withoutExtension((input.sourceFilename ?? '').trim()).trim() || 'geometria';
  const id = `det-${input.target}`;
  const old = tree.docs.find((d) => d.id === id);
  return {
    id,
    name: input.target === TERRAIN_TARGET ? 'Terreno (imóvel)' : input.areaName?.trim() || 'Galpão',
    folderId: DETALHAMENTO_FOLDER_ID,
    filename: `${stem}.geojson`,
    mime: 'application/geo+json',
    size,
    added_at: now.toISOString(),
    geo: true,
    color: old?.color ?? nextLayerColor(tree),
    visible: old?.visible ?? true,
  };
}

/**
 * Stores the geometry's GeoJSON file (locally, then on the platform) and returns the write
 * that files it in the record's tree; null when the local write failed, and then the tree is
 * left as it is. `record` is the property record (its `id` and `detalhamento.cache` are read).
 */
export async function fileGeometryDocument(
  record: { id: string; detalhamento?: unknown },
  input: GeometryDocumentInput,
  now: Date = new Date(),
): Promise<ProjetosWrite | null> {
  const cache = isObject(record.detalhamento) ? record.detalhamento.cache : undefined;
  const tree = ensureFolder(treeFromCache(cache, now), DETALHAMENTO_FOLDER_ID, DETALHAMENTO_FOLDER_NAME);
  const blob = new Blob([JSON.stringify(input.geojson)], { type: 'application/geo+json' });
  const doc = geometryDocEntry(tree, input, blob.size, now);
  try {
    await documentFiles.saveDocument(record.id, doc.id, blob);
  } catch {
    return null;
  }
  return ['detalhamento.cache.projetos', { updatedAt: now.toISOString(), data: putDocs(tree, [doc]) }];
}
