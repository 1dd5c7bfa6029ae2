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
import { GeometryFileError, type GeometryFile } from './fileTexts';

// The readers and their libraries load with the first file.
const readGeometryFile = async (file: GeometryFile) => (await import('./readers')).readGeometryFile(file);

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
  const record = recordOf(propertyId);
  if (!record) return;
  const write = await fileGeometryDocument(
    { id: propertyId, detalhamento: record.detalhamento },
    { target: doc.id.slice('det-'.length), areaName: doc.name, geojson: doc.geometry, sourceFilename: doc.filename },
  );
  // Into that property's tabs, even when the user has meanwhile moved to another one.
  if (write) workspaceTabs.updateRecordField(propertyId, ...write);
}

// Lets the page show the stored geometry before its copy is serialised and filed.
const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

async function fileDocument(propertyId: string, doc: GeometryDocument): Promise<void> {
  try {
    await nextTask();
    await (geometryDocumentFiler() ?? fileWithDocuments)(propertyId, doc);
  } catch {
    // The tree stays as it was; the geometry itself is stored.
  }
}

// Every operation works on one property, the open one when it starts: a file read, a circle
// or a filing awaited in between must not land in a property the user has moved to since.
const writeDetalhamento = (propertyId: string, d: Detalhamento) => workspaceTabs.updateRecordField(propertyId, 'detalhamento', d);
const current = (propertyId: string) => detalhamentoOf(recordOf(propertyId));

export async function setPropertyGeometry(
  geometry: FeatureCollection,
  fileName: string,
  kind: GeometryKind,
  radius: number | null,
  propertyId: string | null = activeId(),
): Promise<void> {
  if (!propertyId) return;
  writeDetalhamento(propertyId, withPropertyGeometry(current(propertyId), geometry, fileName, kind, radius));
  await fileDocument(propertyId, geometryDocument(TERRAIN_TARGET, geometry, fileName));
  runAnalyses(propertyId);
}

export async function setBuiltAreaGeometry(
  areaId: string,
  geometry: FeatureCollection,
  fileName: string,
  kind: GeometryKind,
  radius: number | null,
  nameForNew: string | null,
  propertyId: string | null = activeId(),
): Promise<void> {
  if (!propertyId) return;
  const next = withBuiltAreaGeometry(current(propertyId), areaId, geometry, fileName, kind, radius, nameForNew);
  writeDetalhamento(propertyId, next);
  const name = next.built_areas?.find((a) => a.id === areaId)?.name;
  await fileDocument(propertyId, geometryDocument(areaId, geometry, fileName, name));
}

export async function setPropertyPoint(lat: number, lon: number, radius: number, propertyId: string | null = activeId()): Promise<void> {
  if (!propertyId) return;
  const d = current(propertyId);
  if (terrainIsPolygon(d)) {
    writeDetalhamento(propertyId, withTerrainPointOverPolygon(d, lat, lon));
    runAnalyses(propertyId);
    return;
  }
  const circle = await pointBufferPolygon(lon, lat, radius);
  await setPropertyGeometry({ type: 'FeatureCollection', features: [circle] }, POINT_FILENAME, 'point_buffer', radius, propertyId);
}

export async function setBuiltAreaPoint(
  areaId: string,
  lat: number,
  lon: number,
  nameForNew: string | null,
  propertyId: string | null = activeId(),
): Promise<void> {
  if (!propertyId) return;
  const next = withBuiltAreaPoint(current(propertyId), areaId, lat, lon, nameForNew);
  writeDetalhamento(propertyId, next);
  const area = next.built_areas?.find((a) => a.id === areaId);
  if (area?.source_kind === 'point') {
    const name = area.name.trim();
    await fileDocument(propertyId, geometryDocument(areaId, pointCollection(lon, lat), `${name || 'galpao'}-ponto.geojson`, name));
  }
}

// ---- file import into a target ----

export interface PendingPoints {
  points: Position[];
  fileName: string;
  target: string;
  /** The property the file was imported into. */
  propertyId: string | null;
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
    const propertyId = activeId();
    set({ status: 'parsing', error: null, pending: null });
    try {
      const fc = await readGeometryFile(file);
      const { polygons, points } = features(fc);
      if (polygons.features.length > 0) {
        if (target === TERRAIN_TARGET) await setPropertyGeometry(polygons, file.name, 'polygon', null, propertyId);
        else await setBuiltAreaGeometry(target, polygons, file.name, 'polygon', null, null, propertyId);
      } else if (points.length === 0) {
        throw new GeometryFileError(NO_GEOMETRY_IN_FILE);
      } else if (target !== TERRAIN_TARGET) {
        const [lon, lat] = points[0] as Position;
        await setBuiltAreaPoint(target, lat, lon, null, propertyId);
      } else {
        set({ pending: { points, fileName: file.name, target, propertyId } });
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
    await setPropertyGeometry({ type: 'FeatureCollection', features: circles }, pending.fileName, 'point_buffer', r, pending.propertyId);
  },

  cancelPoints: () => set({ pending: null }),
  clearError: () => set({ error: null }),
  reset: () => geometryImportStore.setState({ status: 'idle', error: null, pending: null }),
};
