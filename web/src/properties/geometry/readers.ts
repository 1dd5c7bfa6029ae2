// Geometry files to GeoJSON: KMZ, KML, zipped shapefile, DXF and GeoJSON. Every failure is a
// `GeometryFileError` whose message is the one the user reads; a file that is read is also
// checked for longitude/latitude degrees, since a record reaches every colleague as saved.

import { GeometryFileError, TEXTS, decodeText, fileExtension, type GeometryFile } from './fileTexts';
import type { KmlDocument, KmlKind } from './kml';
import type { KmlReply, KmlRequest } from './kmlProtocol';
import { unpackCollection } from './packedCollection';
import { unzipEntries, ZipRefused } from './safeUnzip';
import type { Feature, FeatureCollection, Position } from './metrics';

export { ACCEPTED_EXTENSIONS, GeometryFileError, TEXTS, fileExtension, type GeometryFile } from './fileTexts';

// The XML parser and the KML conversion load with the first KML read on the page.
const loadKml = () => import('./kml');
const readKmlOnPage = async (bytes: Uint8Array, kind: KmlKind) => (await loadKml()).readKmlBytes(bytes, kind);

export async function readGeometryFile(file: GeometryFile): Promise<FeatureCollection> {
  const ext = fileExtension(file.name);
  const reader = READERS[ext];
  if (!reader) throw new GeometryFileError(TEXTS.unsupported(ext));
  let fc: FeatureCollection;
  try {
    fc = await reader(file);
  } catch (error) {
    if (error instanceof GeometryFileError) throw error;
    if (error instanceof ZipRefused) throw new GeometryFileError(error.message);
    // A library's own failure text means nothing to the user.
    throw new GeometryFileError(TEXTS.readFailed);
  }
  if (!inWgs84(fc)) throw new GeometryFileError(TEXTS.notWgs84);
  return fc;
}

const bytesOf = async (file: GeometryFile | Blob) => new Uint8Array(await file.arrayBuffer());

const READERS: Record<string, (file: GeometryFile) => Promise<FeatureCollection>> = {
  kmz: (file) => readKmlOffPage(file, 'kmz'),
  kml: (file) => readKmlOffPage(file, 'kml'),
  zip: async (file) => readShapefileZip(await bytesOf(file)),
  dxf: async (file) => readDxf(decodeText(await bytesOf(file))),
  geojson: async (file) => readGeoJson(decodeText(await bytesOf(file))),
  json: async (file) => readGeoJson(decodeText(await bytesOf(file))),
};

// KML is read in a worker: parsing and converting a large one holds the page for seconds. A
// picked file goes to the worker as it is (the worker reads it), so that a worker that cannot
// start leaves the page to read it.
let kmlWorker: Worker | null | undefined;
let nextRequest = 1;
const waiting = new Map<number, { resolve: (fc: FeatureCollection) => void; reject: (error: Error) => void; request: KmlRequest }>();

function startKmlWorker(): Worker | null {
  if (typeof Worker !== 'function') return null;
  try {
    const worker = new Worker(new URL('./kml.worker.ts', import.meta.url), { type: 'module' });
    worker.onmessage = (event: MessageEvent<KmlReply>) => {
      const reply = event.data;
      const entry = waiting.get(reply.id);
      if (!entry) return;
      waiting.delete(reply.id);
      if ('packed' in reply) entry.resolve(unpackCollection(reply.packed));
      else entry.reject(new GeometryFileError(reply.failure ?? TEXTS.readFailed));
    };
    worker.onerror = () => {
      // The worker did not load or died: the page reads what was waiting, and from now on.
      worker.terminate();
      kmlWorker = null;
      const left = [...waiting.values()];
      waiting.clear();
      for (const { resolve, reject, request } of left) {
        const { source, kind } = request;
        (source instanceof Blob ? bytesOf(source) : Promise.resolve(source)).then((bytes) => readKmlOnPage(bytes, kind)).then(resolve, reject);
      }
    };
    return worker;
  } catch {
    return null;
  }
}

async function readKmlOffPage(file: GeometryFile, kind: KmlKind): Promise<FeatureCollection> {
  if (kmlWorker === undefined) kmlWorker = startKmlWorker();
  const worker = kmlWorker;
  if (!worker) return readKmlOnPage(await bytesOf(file), kind);
  const source = file instanceof Blob ? file : await bytesOf(file);
  const request: KmlRequest = { id: nextRequest++, source, kind };
  return new Promise((resolve, reject) => {
    waiting.set(request.id, { resolve, reject, request });
    worker.postMessage(request);
  });
}

/** An image laid on the map by a KMZ, with its box in degrees. */
export interface KmzOverlay {
  image: string;
  north: number;
  south: number;
  east: number;
  west: number;
  rotation: number;
}

const IMAGE_TYPES: Record<string, string> = { jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp' };

function dataUrl(name: string, bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${IMAGE_TYPES[fileExtension(name)] ?? 'image/png'};base64,${btoa(binary)}`;
}

type KmlElement = ReturnType<KmlDocument['getElementsByTagName']>[number];

const childText = (parent: KmlElement, tag: string): string | null => parent.getElementsByTagName(tag)[0]?.textContent?.trim() ?? null;

/**
 * A KMZ as a map layer: its vectors and its image overlays. Each `GroundOverlay` with an image
 * and a complete box becomes an overlay; overlays leave the KML before its vectors are read.
 */
export async function readKmzLayer(file: GeometryFile): Promise<{ features: FeatureCollection; overlays: KmzOverlay[] }> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let kmlTaken = false;
  let entries: { name: string; bytes: Uint8Array }[];
  try {
    entries = await unzipEntries(bytes, (name) => {
      if (!name.toLowerCase().endsWith('.kml')) return true;
      if (kmlTaken) return false;
      kmlTaken = true;
      return true;
    });
  } catch (error) {
    if (error instanceof ZipRefused) throw new GeometryFileError(error.message);
    throw new GeometryFileError(TEXTS.readFailed);
  }
  const kmlEntry = entries.find((e) => e.name.toLowerCase().endsWith('.kml'));
  if (!kmlEntry) throw new GeometryFileError(TEXTS.kmzWithoutKml);
  const { kmlFeatures, parseKml } = await loadKml();
  const doc = parseKml(decodeText(kmlEntry.bytes));
  const overlays: KmzOverlay[] = [];
  for (const node of [...doc.getElementsByTagName('GroundOverlay')]) {
    const href = childText(node, 'href');
    const box = node.getElementsByTagName('LatLonBox')[0];
    node.parentNode?.removeChild(node);
    if (!href || !box) continue;
    const side = (tag: string) => Number(childText(box, tag) ?? Number.NaN);
    const [north, south, east, west] = [side('north'), side('south'), side('east'), side('west')];
    if (![north, south, east, west].every(Number.isFinite)) continue;
    const rotationText = childText(box, 'rotation');
    const rotation = rotationText === null || !Number.isFinite(Number(rotationText)) ? 0 : Number(rotationText);
    const last = (href.split(/[\\/]/).pop() ?? href).toLowerCase();
    const image = entries.find((e) => e.name === href) ?? entries.find((e) => e !== kmlEntry && e.name.toLowerCase().endsWith(last));
    if (!image) continue;
    overlays.push({ image: dataUrl(image.name, image.bytes), north, south, east, west, rotation });
  }
  const features = kmlFeatures(doc);
  if (!inWgs84(features)) throw new GeometryFileError(TEXTS.notWgs84);
  return { features, overlays };
}

type ShpModule = {
  parseShp: (shp: DataView, prj?: string) => Feature['geometry'][];
  parseDbf: (dbf: DataView, cpg?: string) => Record<string, unknown>[];
};

async function readShapefileZip(bytes: Uint8Array): Promise<FeatureCollection> {
  const parts = /\.(shp|dbf|prj|cpg)$/i;
  const entries = await unzipEntries(bytes, (name) => parts.test(name) && !name.includes('__MACOSX'));
  const layers = new Map<string, Partial<Record<'shp' | 'dbf' | 'prj' | 'cpg', Uint8Array>>>();
  for (const entry of entries) {
    const base = entry.name.slice(0, -4);
    const kind = entry.name.slice(-3).toLowerCase() as 'shp' | 'dbf' | 'prj' | 'cpg';
    const layer = layers.get(base) ?? {};
    layer[kind] = entry.bytes;
    layers.set(base, layer);
  }
  const withShp = [...layers.values()].filter((l) => l.shp);
  if (withShp.length === 0) throw new GeometryFileError(TEXTS.shapefileWithoutShp);
  const shp = (await import('shpjs')) as unknown as ShpModule;
  const features: Feature[] = [];
  for (const layer of withShp) {
    const view = (b: Uint8Array) => new DataView(b.buffer, b.byteOffset, b.byteLength);
    try {
      // With a .prj the positions come back in WGS 84; without one they stay as stored and
      // the degree check below refuses projected ones.
      const geometries = shp.parseShp(view(layer.shp as Uint8Array), layer.prj ? decodeText(layer.prj) : undefined);
      const rows = layer.dbf ? shp.parseDbf(view(layer.dbf), layer.cpg ? decodeText(layer.cpg) : undefined) : [];
      geometries.forEach((geometry, i) => features.push({ type: 'Feature', geometry, properties: rows[i] ?? {} }));
    } catch {
      throw new GeometryFileError(TEXTS.shapefileInvalid);
    }
  }
  return { type: 'FeatureCollection', features };
}

interface DxfEntity {
  type?: string;
  layer?: string;
  vertices?: { x?: number; y?: number }[];
}

type ScannerProto = { next(this: { _data: string[]; _steps?: number }): unknown; __bounded?: true };

let dxfModule: Promise<typeof import('dxf-parser/dist/index.js')> | null = null;

// The parser re-reads groups it does not expect (it steps back and starts the same entity
// again), so some damaged files loop forever. A file of n lines holds n/2 groups; past a
// generous multiple of that the parse is stopped.
const loadDxf = () =>
  (dxfModule ??= Promise.all([import('dxf-parser/dist/index.js'), import('dxf-parser/dist/DxfArrayScanner.js')]).then(([parser, scanner]) => {
    const proto = (scanner.default as unknown as { prototype: ScannerProto }).prototype;
    if (!proto.__bounded) {
      const next = proto.next;
      proto.next = function bounded(this: { _data: string[]; _steps?: number }) {
        this._steps = (this._steps ?? 0) + 1;
        if (this._steps > this._data.length * 2 + 100) throw new Error('estrutura de grupos inconsistente');
        return next.call(this);
      };
      proto.__bounded = true;
    }
    return parser;
  }));

// Group codes are integers on every other line; a vertex count (code 90) larger than the file
// would make the parser count empty vertices for minutes.
function dxfStructureError(text: string): string | null {
  const lines = text.split(/\r?\n/);
  for (let i = 0; i + 1 < lines.length; i += 2) {
    const code = (lines[i] as string).trim();
    if (!/^-?\d{1,4}$/.test(code)) return `código de grupo inválido na linha ${i + 1}`;
    if (code === '90' && !(Number((lines[i + 1] as string).trim()) <= lines.length)) return `contagem de vértices inválida na linha ${i + 2}`;
  }
  return null;
}

async function readDxf(text: string): Promise<FeatureCollection> {
  const structure = dxfStructureError(text);
  if (structure) throw new GeometryFileError(TEXTS.dxfInvalid(structure));
  const { default: DxfParser } = await loadDxf();
  let entities: DxfEntity[] | undefined;
  try {
    entities = (new DxfParser().parseSync(text) as { entities?: DxfEntity[] } | null)?.entities;
  } catch (error) {
    throw new GeometryFileError(TEXTS.dxfInvalid(error instanceof Error ? error.message : ''));
  }
  if (!entities || entities.length === 0) throw new GeometryFileError(TEXTS.dxfEmpty);
  const features: Feature[] = [];
  for (const entity of entities) {
    if (entity.type !== 'LWPOLYLINE' && entity.type !== 'POLYLINE') continue;
    const ring: Position[] = (entity.vertices ?? []).map((v) => [Number(v.x), Number(v.y)]);
    if (ring.length < 3) continue;
    const first = ring[0] as Position;
    const last = ring[ring.length - 1] as Position;
    if (first[0] !== last[0] || first[1] !== last[1]) ring.push([first[0], first[1]]);
    features.push({
      type: 'Feature',
      properties: { layer: entity.layer ?? null, source: 'dxf' },
      geometry: { type: 'Polygon', coordinates: [ring] },
    });
  }
  if (features.length === 0) throw new GeometryFileError(TEXTS.dxfNoPolyline);
  return { type: 'FeatureCollection', features };
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function readGeoJson(text: string): FeatureCollection {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    throw new GeometryFileError(error instanceof Error ? error.message : TEXTS.geojsonInvalid);
  }
  if (!isRecord(value)) throw new GeometryFileError(TEXTS.geojsonInvalid);
  if (value.type === 'FeatureCollection' && Array.isArray(value.features)) {
    return { type: 'FeatureCollection', features: value.features.filter(isRecord) as unknown as Feature[] };
  }
  if (value.type === 'Feature' || 'geometry' in value) {
    const feature = { ...value, type: 'Feature' } as unknown as Feature;
    return { type: 'FeatureCollection', features: [feature] };
  }
  if (typeof value.type === 'string' && 'coordinates' in value) {
    return { type: 'FeatureCollection', features: [{ type: 'Feature', properties: {}, geometry: value as Feature['geometry'] }] };
  }
  throw new GeometryFileError(TEXTS.geojsonInvalid);
}

// Every position of every geometry: finite, longitude within ±180, latitude within ±90.
function inWgs84(fc: FeatureCollection): boolean {
  // Plain loops: a file holds hundreds of thousands of positions.
  const walk = (value: unknown): boolean => {
    if (!Array.isArray(value)) return true;
    const first = value[0] as unknown;
    if (value.length >= 2 && typeof first === 'number') {
      const lat = value[1] as number;
      return Number.isFinite(first) && Number.isFinite(lat) && Math.abs(first) <= 180 && Math.abs(lat) <= 90;
    }
    for (let i = 0; i < value.length; i += 1) if (!walk(value[i])) return false;
    return true;
  };
  const geometryOk = (g: unknown): boolean => {
    if (!isRecord(g)) return true;
    if (Array.isArray(g.geometries)) return g.geometries.every(geometryOk);
    return walk(g.coordinates);
  };
  return fc.features.every((f) => geometryOk(f?.geometry));
}
