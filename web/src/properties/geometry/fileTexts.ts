// What the import controls and flows need before any file is read: the accepted extensions,
// the texts the user reads and the error that carries them. Kept apart from the readers so
// that the readers and their libraries load only with the first file.

export class GeometryFileError extends Error {}

export const ACCEPTED_EXTENSIONS = '.kmz,.kml,.geojson,.json,.zip,.dxf';
export const TEXTS = {
  unsupported: (ext: string) => `Formato não suportado: .${ext}. Aceitos: KMZ, KML, GeoJSON, Shapefile (.zip), DXF.`,
  kmzWithoutKml: 'KMZ não contém arquivo .kml interno',
  kmlInvalid: 'KML inválido — erro de parsing XML',
  dxfInvalid: (message: string) => `DXF inválido: ${message || 'erro de parse'}`,
  dxfEmpty: 'DXF sem entidades',
  dxfNoPolyline: 'DXF não contém polilinhas fechadas. Exporte com LWPOLYLINE/POLYLINE em WGS84.',
  geojsonInvalid: 'GeoJSON inválido — esperado FeatureCollection, Feature ou Geometry',
  shapefileWithoutShp: 'Shapefile (.zip) sem arquivo .shp.',
  shapefileInvalid: 'Shapefile inválido ou corrompido.',
  notWgs84: 'Coordenadas fora de WGS84 (graus lon/lat). Exporte em WGS84.',
  readFailed: 'Erro ao ler o arquivo.',
} as const;

export interface GeometryFile {
  name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export function fileExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export const decodeText = (bytes: Uint8Array) => new TextDecoder('utf-8').decode(bytes);
