import { deflateRawSync } from 'node:zlib';
import { Zip, ZipDeflate, strToU8 } from 'fflate';
import { describe, expect, it } from 'vitest';
import { dxf, kml, shapefileZip, square, UTM23S_PRJ, zip } from '../../../e2e/support/geoFixtures.mjs';
import { features } from './features';
import { geometryMetrics, type FeatureCollection, type Position } from './metrics';
import { readGeometryFile, readKmzLayer, TEXTS } from './readers';
import { unzipEntries, ZIP_INVALID, ZIP_TOO_BIG, ZIP_TOO_MANY } from './safeUnzip';

const file = (name: string, content: string | Uint8Array) => new File([content as BlobPart], name);
const lote = square(-46.64, -23.55, 0.001);
const utmSquare: Position[] = [
  [500000, 7400000],
  [500000, 7400100],
  [500100, 7400100],
  [500100, 7400000],
  [500000, 7400000],
]; // clockwise, as shapefiles keep outer rings

// A ZIP whose one entry claims nothing and inflates past the ceiling: a stored header around a
// raw deflate stream of zeros.
function zipBomb(name: string, inflated: number): Uint8Array {
  const data = deflateRawSync(new Uint8Array(inflated), { level: 9 });
  const nameBytes = new TextEncoder().encode(name);
  const local = new DataView(new ArrayBuffer(30));
  local.setUint32(0, 0x04034b50, true);
  local.setUint16(4, 20, true);
  local.setUint16(8, 8, true); // deflate
  local.setUint32(18, data.length, true);
  local.setUint32(22, 1, true); // claims 1 byte
  local.setUint16(26, nameBytes.length, true);
  const out = new Uint8Array(30 + nameBytes.length + data.length);
  out.set(new Uint8Array(local.buffer));
  out.set(nameBytes, 30);
  out.set(data, 30 + nameBytes.length);
  return out;
}

// A ZIP written as a stream: each entry's sizes come after its data (a data descriptor).
function streamedZip(entries: [string, string][]): Uint8Array {
  const chunks: Uint8Array[] = [];
  const archive = new Zip((err, chunk) => {
    if (err) throw err;
    chunks.push(chunk);
  });
  for (const [name, text] of entries) {
    const entry = new ZipDeflate(name, { level: 6 });
    archive.add(entry);
    entry.push(strToU8(text), true);
  }
  archive.end();
  return new Uint8Array(chunks.flatMap((c) => [...c]));
}

// A KMZ whose first deflate block has the reserved block type: no decoder can read it.
function damagedKmz(): Uint8Array {
  const bytes = zip([['doc.kml', kml({ polygons: [lote] })]]);
  bytes[30 + 'doc.kml'.length] = 0b111;
  return bytes;
}

const manyEntries = () => zip(Array.from({ length: 5_001 }, (_, i): [string, string] => [`f${i}.txt`, '']), 0);

type Expect = { error: string } | { polygons: number; points?: number; check?: (fc: FeatureCollection) => void };

const CASES: [string, () => File, Expect][] = [
  [
    'KMZ with the KML in a subfolder, after another entry',
    () => file('lote.kmz', zip([['files/foto.png', 'x'], ['files/doc.kml', kml({ polygons: [lote] })]])),
    { polygons: 1 },
  ],
  ['KMZ without KML', () => file('vazio.KMZ', zip([['doc.txt', 'nada']])), { error: TEXTS.kmzWithoutKml }],
  ['KMZ that is not a ZIP', () => file('x.kmz', 'not a zip'), { error: TEXTS.kmzWithoutKml }],
  ['KMZ written as a stream', () => file('lote.kmz', streamedZip([['doc.kml', kml({ polygons: [lote] })]])), { polygons: 1 }],
  ['KMZ with damaged compressed data', () => file('lote.kmz', damagedKmz()), { error: ZIP_INVALID }],
  ['zip bomb (KMZ)', () => file('bomba.kmz', zipBomb('doc.kml', 20 * 1024 * 1024)), { error: ZIP_TOO_BIG }],
  ['archive with too many entries', () => file('muitos.zip', manyEntries()), { error: ZIP_TOO_MANY }],
  ['KML that is not XML', () => file('a.kml', '<kml><Document>'), { error: TEXTS.kmlInvalid }],
  [
    'KML declaring entities',
    () => file('a.kml', `<?xml version="1.0"?><!DOCTYPE kml [<!ENTITY x SYSTEM "file:///etc/passwd">]>${kml({ polygons: [lote] }).slice(21)}`),
    { error: TEXTS.kmlInvalid },
  ],
  [
    'KML ground overlay beside a polygon: only the polygon',
    () =>
      file(
        'overlay.kml',
        kml({
          polygons: [lote],
          extra: '<GroundOverlay><Icon><href>planta.png</href></Icon><LatLonBox><north>-23</north><south>-24</south><east>-46</east><west>-47</west></LatLonBox></GroundOverlay>',
        }),
      ),
    { polygons: 1, check: (fc) => expect(geometryMetrics(features(fc).polygons).area_m2).toBeLessThan(20_000) },
  ],
  ['KML with only a ground overlay', () => file('o.kml', kml({ extra: '<GroundOverlay><LatLonBox><north>-23</north><south>-24</south><east>-46</east><west>-47</west></LatLonBox></GroundOverlay>' })), { polygons: 0, points: 0 }],
  ['DXF whose only polyline has 2 vertices', () => file('a.dxf', dxf([[[-46.6, -23.5], [-46.5, -23.5]]])), { error: TEXTS.dxfNoPolyline }],
  [
    'open 3-vertex DXF polyline: closed and accepted',
    () => file('a.dxf', dxf([[[-46.6, -23.5], [-46.5, -23.5], [-46.5, -23.4]]])),
    {
      polygons: 1,
      check: (fc) => {
        const ring = (fc.features[0]?.geometry?.coordinates as Position[][])[0] as Position[];
        expect(ring).toHaveLength(4);
        expect(ring[3]).toEqual([-46.6, -23.5]);
        expect(fc.features[0]?.properties).toEqual({ layer: 'Lote', source: 'dxf' });
      },
    },
  ],
  ['projected DXF (UTM metres)', () => file('utm.dxf', dxf([utmSquare])), { error: TEXTS.notWgs84 }],
  ['DXF without entities', () => file('a.dxf', '0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF'), { error: TEXTS.dxfEmpty }],
  [
    'GeoJSON of points only',
    () =>
      file(
        'pontos.geojson',
        JSON.stringify({
          type: 'FeatureCollection',
          features: [
            { type: 'Feature', properties: {}, geometry: { type: 'Point', coordinates: [-46.6, -23.5, 760] } },
            { type: 'Feature', properties: {}, geometry: { type: 'MultiPoint', coordinates: [[-46.7, -23.6], [-46.8, -23.7]] } },
          ],
        }),
      ),
    { polygons: 0, points: 3 },
  ],
  ['bare Polygon', () => file('p.json', JSON.stringify({ type: 'Polygon', coordinates: [lote] })), { polygons: 1 }],
  [
    'object with a geometry member, wrapped as one feature',
    () => file('misto.geojson', JSON.stringify({ properties: { nome: 'A' }, geometry: { type: 'MultiPolygon', coordinates: [[lote]] } })),
    { polygons: 1, check: (fc) => expect(fc.features[0]?.properties).toEqual({ nome: 'A' }) },
  ],
  ['GeoJSON of another kind', () => file('x.json', '{"type":"Topology"}'), { error: TEXTS.geojsonInvalid }],
  ['GeoJSON that is not JSON', () => file('x.geojson', '{"type":'), { error: 'JSON' }],
  ['GeoJSON in projected metres', () => file('x.geojson', JSON.stringify({ type: 'Polygon', coordinates: [utmSquare] })), { error: TEXTS.notWgs84 }],
  [
    'zipped shapefile in UTM 23S with .prj: reprojected',
    () => file('lotes.zip', shapefileZip([utmSquare], { prj: UTM23S_PRJ })),
    {
      polygons: 1,
      check: (fc) => {
        const m = geometryMetrics(features(fc).polygons);
        expect(m.centroid_lon).toBeCloseTo(-44.9995, 3);
        expect(m.centroid_lat).toBeCloseTo(-23.51, 2);
        expect(m.area_m2).toBeGreaterThan(9_950);
        expect(m.area_m2).toBeLessThan(10_050);
        expect(fc.features[0]?.properties).toMatchObject({ NOME: 'Lote 1' });
      },
    },
  ],
  ['zipped shapefile in UTM without .prj', () => file('lotes.zip', shapefileZip([utmSquare])), { error: TEXTS.notWgs84 }],
  ['ZIP without .shp', () => file('docs.zip', zip([['leia.txt', 'x']])), { error: TEXTS.shapefileWithoutShp }],
  ['other extension', () => file('planta.PDF', 'x'), { error: TEXTS.unsupported('pdf') }],
  ['no extension', () => file('planta', 'x'), { error: TEXTS.unsupported('') }],
];

describe('readGeometryFile', () => {
  it.each(CASES)('%s', async (_name, make, expected) => {
    const result = readGeometryFile(make());
    if ('error' in expected) {
      await expect(result).rejects.toThrow(expected.error);
      return;
    }
    const fc = await result;
    const { polygons, points } = features(fc);
    expect(polygons.features).toHaveLength(expected.polygons);
    if (expected.points !== undefined) expect(points).toHaveLength(expected.points);
    expected.check?.(fc);
  });

  it('stops at the byte ceiling whatever the headers claim', async () => {
    const limits = { maxEntries: 10, maxBytes: 1_000, maxRatio: 1e9, ratioFloor: 0 };
    await expect(unzipEntries(zipBomb('a.kml', 5_000), () => true, limits)).rejects.toThrow(ZIP_TOO_BIG);
    await expect(unzipEntries(zipBomb('a.kml', 900), () => true, limits)).resolves.toHaveLength(1);
  });

  it('keeps points as longitude and latitude only, in document order', async () => {
    const fc = await readGeometryFile(file('p.geojson', JSON.stringify({ type: 'Point', coordinates: [-46.6, -23.5, 760] })));
    expect(features(fc).points).toEqual([[-46.6, -23.5]]);
  });
});

describe('readKmzLayer', () => {
  const overlay = (href: string, box: string) => `<GroundOverlay><Icon><href>${href}</href></Icon><LatLonBox>${box}</LatLonBox></GroundOverlay>`;
  const BOX = '<north>-23</north><south>-24</south><east>-46</east><west>-47</west>';

  it('takes each complete overlay with its image, and the vectors without the overlay boxes', async () => {
    const doc = kml({
      polygons: [lote],
      extra: [
        overlay('files/planta.jpg', `${BOX}<rotation>30</rotation>`),
        overlay('C:\\fotos\\VOO.PNG', BOX), // found by its last segment, any case
        overlay('files/sem-caixa.png', '<north>-23</north><south>-24</south><east>-46</east>'),
        overlay('files/ausente.png', BOX),
      ].join(''),
    });
    const kmz = zip([
      ['doc.kml', doc],
      ['files/planta.jpg', new Uint8Array([1, 2, 3])],
      ['imagens/voo.png', 'png'],
      ['files/sem-caixa.png', 'x'],
    ]);
    const layer = await readKmzLayer(file('planta.kmz', kmz));
    expect(features(layer.features).polygons.features).toHaveLength(1);
    expect(layer.overlays).toEqual([
      { image: 'data:image/jpeg;base64,AQID', north: -23, south: -24, east: -46, west: -47, rotation: 30 },
      { image: `data:image/png;base64,${btoa('png')}`, north: -23, south: -24, east: -46, west: -47, rotation: 0 },
    ]);
  });

  it('refuses what the geometry reader refuses', async () => {
    await expect(readKmzLayer(file('vazio.kmz', zip([['a.png', 'x']])))).rejects.toThrow(TEXTS.kmzWithoutKml);
    await expect(readKmzLayer(file('a.kmz', zip([['doc.kml', '<kml><Document>']])))).rejects.toThrow(TEXTS.kmlInvalid);
  });
});
