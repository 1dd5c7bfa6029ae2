// Imports, point confirmations and map saves applied to the open property: the record edit,
// the GeoJSON copy among its documents and, for the terrain, the site analyses.

import { analyses } from '../../analyses/runAnalyses';
import { createStore } from '../../common/store';
import { fileGeometryDocument } from '../../documents';
import { detalhamentoOf } from '../record/derived';
import type { Detalhamento } from '../record/shape';
import { workspaceTabs } from '../store/workspaceTabsStore';
import { features } from './features';
import { geometryDocument, geometryDocumentFiler, type GeometryDocument } from './geometryDocument';
import {
  POINT_FILENAME,
  TERRAIN_TARGET,
  pointCollection,
  terrainIsPolygon,
  withBuiltAreaGeometry,
  withBuiltAreaPoint,
  withPropertyGeometry,
  withTerrainPointOverPolygon,
  type GeometryKind,
} from './geometryRecord';
import { BUFFER_DEFAULT_M, clampBufferRadius, pointBufferPolygon, type FeatureCollection, type Position } from './metrics';
import { GeometryFileError, readGeometryFile, type GeometryFile } from './readers';

const activeRecord = () => {
  const s = workspaceTabs.store.getState();
  return s.tabs.find((t) => t.id === s.activeTabId)?.scenario ?? null;
};

const activeId = (): string | null => {
  const id = activeRecord()?.id;
  return typeof id === 'string' ? id : null;
};

const recordOf = (propertyId: string) => workspaceTabs.store.getState().tabs.find((t) => t.scenario.id === propertyId)?.scenario ?? null;

/**
 * Starts the site analyses of a property after a terrain change. Results are written to that
 * property's tabs even when the user has meanwhile moved to another property.
 */
export function runAnalyses(propertyId: string): void {
  const record = recordOf(propertyId);
  if (!record) return;
  void analyses.runAnalyses(record, (path, value) => workspaceTabs.updateRecordField(propertyId, path, value));
}

/** Files the copy through the documents area (stored locally, then sent to the platform). */
async function fileWithDocuments(propertyId: string, doc: GeometryDocument): Promise<void> {
  const record = activeRecord();
  if (!record || record.id !== propertyId) return;
  const write = await fileGeometryDocument(
    { id: propertyId, detalhamento: record.detalhamento },
    { target: doc.id.slice('det-'.length), areaName: doc.name, geojson: JSON.parse(doc.text), sourceFilename: doc.filename },
  );
  // The user may have moved to another property while the file was being stored.
  if (write && activeId() === propertyId) workspaceTabs.updateActiveField(...write);
}

async function fileDocument(doc: GeometryDocument): Promise<void> {
  const id = activeId();
  if (!id) return;
  try {
    await (geometryDocumentFiler() ?? fileWithDocuments)(id, doc);
  } catch {
    // The tree stays as it was; the geometry itself is stored.
  }
}

const writeDetalhamento = (d: Detalhamento) => workspaceTabs.updateActiveField('detalhamento', d);
const current = () => detalhamentoOf(activeRecord());

export async function setPropertyGeometry(geometry: FeatureCollection, fileName: string, kind: GeometryKind, radius: number | null): Promise<void> {
  // Taken before filing: the user may move to another property while the copy is stored.
  const id = activeId();
  writeDetalhamento(withPropertyGeometry(current(), geometry, fileName, kind, radius));
  await fileDocument(geometryDocument(TERRAIN_TARGET, geometry, fileName));
  if (id) runAnalyses(id);
}

export async function setBuiltAreaGeometry(
  areaId: string,
  geometry: FeatureCollection,
  fileName: string,
  kind: GeometryKind,
  radius: number | null,
  nameForNew: string | null,
): Promise<void> {
  const next = withBuiltAreaGeometry(current(), areaId, geometry, fileName, kind, radius, nameForNew);
  writeDetalhamento(next);
  const name = next.built_areas?.find((a) => a.id === areaId)?.name;
  await fileDocument(geometryDocument(areaId, geometry, fileName, name));
}

export async function setPropertyPoint(lat: number, lon: number, radius: number): Promise<void> {
  const d = current();
  if (terrainIsPolygon(d)) {
    writeDetalhamento(withTerrainPointOverPolygon(d, lat, lon));
    const id = activeId();
    if (id) runAnalyses(id);
    return;
  }
  const circle = await pointBufferPolygon(lon, lat, radius);
  await setPropertyGeometry({ type: 'FeatureCollection', features: [circle] }, POINT_FILENAME, 'point_buffer', radius);
}

export async function setBuiltAreaPoint(areaId: string, lat: number, lon: number, nameForNew: string | null): Promise<void> {
  const next = withBuiltAreaPoint(current(), areaId, lat, lon, nameForNew);
  writeDetalhamento(next);
  const area = next.built_areas?.find((a) => a.id === areaId);
  if (area?.source_kind === 'point') {
    const name = area.name.trim();
    await fileDocument(geometryDocument(areaId, pointCollection(lon, lat), `${name || 'galpao'}-ponto.geojson`, name));
  }
}

// ---- file import into a target ----

export interface PendingPoints {
  points: Position[];
  fileName: string;
  target: string;
}

export interface GeometryImportState {
  status: 'idle' | 'parsing';
  error: string | null;
  pending: PendingPoints | null;
}

export const geometryImportStore = createStore<GeometryImportState>({ status: 'idle', error: null, pending: null });
const set = (change: Partial<GeometryImportState>) => geometryImportStore.setState((s) => ({ ...s, ...change }));

export const NO_GEOMETRY_IN_FILE = 'Nenhum polígono ou ponto encontrado no arquivo.';
export const READ_FAILED = 'Erro ao ler o arquivo.';

export const geometryImport = {
  async importFile(target: string, file: GeometryFile): Promise<void> {
    set({ status: 'parsing', error: null, pending: null });
    try {
      const fc = await readGeometryFile(file);
      const { polygons, points } = features(fc);
      if (polygons.features.length > 0) {
        if (target === TERRAIN_TARGET) await setPropertyGeometry(polygons, file.name, 'polygon', null);
        else await setBuiltAreaGeometry(target, polygons, file.name, 'polygon', null, null);
      } else if (points.length === 0) {
        throw new GeometryFileError(NO_GEOMETRY_IN_FILE);
      } else if (target !== TERRAIN_TARGET) {
        const [lon, lat] = points[0] as Position;
        await setBuiltAreaPoint(target, lat, lon, null);
      } else {
        set({ pending: { points, fileName: file.name, target } });
      }
      set({ status: 'idle' });
    } catch (error) {
      const message = error instanceof GeometryFileError && error.message ? error.message : READ_FAILED;
      set({ status: 'idle', error: message });
    }
  },

  /** Every pending point becomes a circle of `radius` (kept within 20–5,000 m). */
  async confirmPoints(radius: number): Promise<void> {
    const pending = geometryImportStore.getState().pending;
    if (!pending) return;
    const r = clampBufferRadius(radius, BUFFER_DEFAULT_M);
    const circles = await Promise.all(pending.points.map(([lon, lat]) => pointBufferPolygon(lon, lat, r)));
    set({ pending: null });
    await setPropertyGeometry({ type: 'FeatureCollection', features: circles }, pending.fileName, 'point_buffer', r);
  },

  cancelPoints: () => set({ pending: null }),
  clearError: () => set({ error: null }),
  reset: () => geometryImportStore.setState({ status: 'idle', error: null, pending: null }),
};
