// Small geometry files made on the spot for the reader tests, the end-to-end run and the
// import benchmark: KMZ/KML, zipped shapefiles (with or without a .prj), DXF and GeoJSON.
import { zipSync, strToU8 } from 'fflate';

export const UTM23S_PRJ =
  'PROJCS["WGS_1984_UTM_Zone_23S",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],' +
  'PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],' +
  'PARAMETER["False_Northing",10000000.0],PARAMETER["Central_Meridian",-45.0],PARAMETER["Scale_Factor",0.9996],' +
  'PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]]';

const coordText = (ring) => ring.map(([x, y]) => `${x},${y},0`).join(' ');

/** A KML document: one Placemark per ring (Polygon) or position (Point). */
export function kml({ polygons = [], points = [], extra = '' } = {}) {
  const marks = [
    ...polygons.map(
      (ring, i) =>
        `<Placemark><name>Lote ${i + 1}</name><Polygon><outerBoundaryIs><LinearRing><coordinates>${coordText(ring)}</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>`,
    ),
    ...points.map((p, i) => `<Placemark><name>P${i + 1}</name><Point><coordinates>${p[0]},${p[1]}</coordinates></Point></Placemark>`),
  ];
  return `<?xml version="1.0" encoding="UTF-8"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document>${extra}${marks.join('')}</Document></kml>`;
}

/** A ZIP of [name, text or bytes] entries, in that order. */
export function zip(entries, level = 6) {
  const files = {};
  for (const [name, content] of entries) files[name] = [typeof content === 'string' ? strToU8(content) : content, { level }];
  return zipSync(files);
}

/** A square of `side` degrees with its south-west corner at (lon, lat), closed. */
export function square(lon, lat, side) {
  return [
    [lon, lat],
    [lon + side, lat],
    [lon + side, lat + side],
    [lon, lat + side],
    [lon, lat],
  ];
}

/** A DXF with one LWPOLYLINE per vertex list (x, y as given; open unless closed by the list). */
export function dxf(polylines) {
  const lines = ['0', 'SECTION', '2', 'ENTITIES'];
  for (const vertices of polylines) {
    lines.push('0', 'LWPOLYLINE', '8', 'Lote', '90', String(vertices.length), '70', '0');
    for (const [x, y] of vertices) lines.push('10', String(x), '20', String(y));
  }
  lines.push('0', 'ENDSEC', '0', 'EOF');
  return lines.join('\n');
}

/** .shp, .shx and .dbf of polygon records (one ring each, clockwise as shapefiles keep outers). */
export function shapefile(rings) {
  const bbox = (pts) => [
    Math.min(...pts.map((p) => p[0])),
    Math.min(...pts.map((p) => p[1])),
    Math.max(...pts.map((p) => p[0])),
    Math.max(...pts.map((p) => p[1])),
  ];
  const contents = rings.map((ring) => {
    const content = new DataView(new ArrayBuffer(44 + 4 + ring.length * 16));
    content.setInt32(0, 5, true);
    bbox(ring).forEach((v, i) => content.setFloat64(4 + i * 8, v, true));
    content.setInt32(36, 1, true);
    content.setInt32(40, ring.length, true);
    content.setInt32(44, 0, true);
    ring.forEach(([x, y], i) => {
      content.setFloat64(48 + i * 16, x, true);
      content.setFloat64(56 + i * 16, y, true);
    });
    return new Uint8Array(content.buffer);
  });
  const header = (totalBytes) => {
    const h = new DataView(new ArrayBuffer(100));
    h.setInt32(0, 9994, false);
    h.setInt32(24, totalBytes / 2, false);
    h.setInt32(28, 1000, true);
    h.setInt32(32, 5, true);
    bbox(rings.flat()).forEach((v, i) => h.setFloat64(36 + i * 8, v, true));
    return new Uint8Array(h.buffer);
  };
  const shpSize = 100 + contents.reduce((n, c) => n + 8 + c.length, 0);
  const shp = new Uint8Array(shpSize);
  const shx = new Uint8Array(100 + 8 * contents.length);
  shp.set(header(shpSize));
  shx.set(header(shx.length));
  let at = 100;
  contents.forEach((c, i) => {
    const rec = new DataView(shp.buffer, at, 8);
    rec.setInt32(0, i + 1, false);
    rec.setInt32(4, c.length / 2, false);
    const idx = new DataView(shx.buffer, 100 + i * 8, 8);
    idx.setInt32(0, at / 2, false);
    idx.setInt32(4, c.length / 2, false);
    shp.set(c, at + 8);
    at += 8 + c.length;
  });
  // dBASE III with one character field NOME (10).
  const dbf = new Uint8Array(32 + 32 + 1 + rings.length * 11 + 1);
  const d = new DataView(dbf.buffer);
  dbf[0] = 0x03;
  d.setUint32(4, rings.length, true);
  d.setUint16(8, 32 + 32 + 1, true);
  d.setUint16(10, 11, true);
  dbf.set(strToU8('NOME'), 32);
  dbf[32 + 11] = 0x43; // C
  dbf[32 + 16] = 10;
  dbf[64] = 0x0d;
  rings.forEach((_, i) => {
    const row = 65 + i * 11;
    dbf[row] = 0x20;
    dbf.set(strToU8(`Lote ${i + 1}`.padEnd(10, ' ')), row + 1);
  });
  dbf[dbf.length - 1] = 0x1a;
  return { shp, shx, dbf };
}

/** A zipped shapefile layer named `name`, with a .prj when given. */
export function shapefileZip(rings, { prj = null, name = 'lotes' } = {}) {
  const { shp, shx, dbf } = shapefile(rings);
  const entries = [
    [`${name}.shp`, shp],
    [`${name}.shx`, shx],
    [`${name}.dbf`, dbf],
  ];
  if (prj) entries.push([`${name}.prj`, prj]);
  return zip(entries);
}

/** A clockwise ring of `n` vertices around (x, y), closed. */
export function circleRing(x, y, radius, n) {
  const ring = [];
  for (let i = 0; i < n; i++) {
    const a = (-i / n) * 2 * Math.PI;
    ring.push([x + radius * Math.cos(a), y + radius * Math.sin(a)]);
  }
  ring.push(ring[0]);
  return ring;
}

/** A KMZ of about `bytes` bytes: polygons with many full-precision vertices. */
export function bigKmz(bytes) {
  const polygons = [];
  let size = 0;
  let seed = 7;
  const rand = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  while (size < bytes * 2.3) {
    const lon = -49 + rand();
    const lat = -23 + rand();
    const ring = circleRing(lon, lat, 0.001 + rand() * 0.002, 400).map(([x, y]) => [x + rand() * 1e-7, y + rand() * 1e-7]);
    ring[ring.length - 1] = ring[0];
    polygons.push(ring);
    size += ring.length * 40;
  }
  return zip([['doc.kml', kml({ polygons })]]);
}
