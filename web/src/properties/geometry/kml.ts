// KML and KMZ to GeoJSON, on the page or in the KML worker: XML parsed by @xmldom/xmldom (the
// browser's parser does not exist in workers), placemarks converted by @tmcw/togeojson.

import { DOMParser, onErrorStopParsing } from '@xmldom/xmldom';
import { kml } from '@tmcw/togeojson';
import { GeometryFileError, TEXTS, decodeText } from './fileTexts';
import type { FeatureCollection, Position } from './metrics';
import { unzipEntries } from './safeUnzip';

export type KmlDocument = ReturnType<DOMParser['parseFromString']>;
type KmlElement = ReturnType<KmlDocument['getElementsByTagName']>[number];

export function parseKml(text: string): KmlDocument {
  // No entity is expanded and none is loaded: a KML has no use for them, and a declared one
  // (the "billion laughs", a file path) is refused before parsing.
  if (/<!ENTITY/i.test(text)) throw new GeometryFileError(TEXTS.kmlInvalid);
  try {
    const doc = new DOMParser({ onError: onErrorStopParsing }).parseFromString(text, 'application/xml');
    if (!doc.documentElement) throw new GeometryFileError(TEXTS.kmlInvalid);
    return doc;
  } catch {
    throw new GeometryFileError(TEXTS.kmlInvalid);
  }
}

// togeojson reads coordinate lists with a regular expression per position, which is most of
// the conversion of a KML with hundreds of thousands of vertices. Lists of lines and rings are
// read here instead, by the same rules; the conversion sees a short closed stand-in holding the
// list's index, and the positions are put back in its place. Lists of fewer than four positions
// are left to it, so that whatever it drops or closes stays its own decision.
const STAND_IN_LAT = 1e300;
const STAND_IN_SIZE = 4;

const isSpace = (c: number) => c === 32 || c === 10 || c === 13 || c === 9 || c === 12 || c === 11 || c === 160 || c > 0x1000;

const POWERS_OF_TEN = Array.from({ length: 23 }, (_, i) => 10 ** i);

/**
 * `Number.parseFloat(text.slice(start, end))`. A plain decimal of at most 15 digits is
 * computed from its digits: the digits and the power of ten are exact doubles, so one division
 * rounds as the parser does. Anything else goes to the parser.
 */
function parseValue(text: string, start: number, end: number): number {
  let i = start;
  let negative = false;
  const first = text.charCodeAt(i);
  if (first === 45 || first === 43) {
    negative = first === 45;
    i += 1;
  }
  let mantissa = 0;
  let digits = 0;
  let decimals = 0;
  let point = false;
  for (; i < end; i += 1) {
    const c = text.charCodeAt(i);
    if (c >= 48 && c <= 57) {
      mantissa = mantissa * 10 + (c - 48);
      digits += 1;
      if (point) decimals += 1;
    } else if (c === 46 && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (i < end || digits === 0 || digits > 15) return Number.parseFloat(text.slice(start, end));
  const value = mantissa / (POWERS_OF_TEN[decimals] as number);
  return negative ? -value : value;
}

/**
 * Positions separated by white space, values by commas; a value that does not start as a
 * number is skipped, a position keeps its first three values and needs two. Scanned without
 * splitting, which for a long list is most of the saving.
 */
export function coordinateList(text: string): Position[] {
  const positions: Position[] = [];
  let position: number[] = [];
  let start = -1;
  let inToken = false;
  for (let i = 0; i <= text.length; i += 1) {
    const c = i < text.length ? text.charCodeAt(i) : 32;
    const comma = c === 44;
    const space = !comma && isSpace(c) && (c <= 0x1000 || /\s/.test(text[i] as string));
    if (!comma && !space) {
      if (start < 0) start = i;
      inToken = true;
      continue;
    }
    if (start >= 0) {
      const value = parseValue(text, start, i);
      if (!Number.isNaN(value) && position.length < 3) position.push(value);
      start = -1;
    }
    if (comma) {
      inToken = true;
    } else {
      if (inToken && position.length >= 2) positions.push(position as Position);
      if (inToken) position = [];
      inToken = false;
    }
  }
  return positions;
}

function standInIndex(list: unknown): number | null {
  if (!Array.isArray(list) || list.length !== STAND_IN_SIZE) return null;
  const first = list[0] as unknown;
  if (!Array.isArray(first) || first.length !== 2 || first[1] !== STAND_IN_LAT) return null;
  const index = first[0] as unknown;
  return typeof index === 'number' && Number.isInteger(index) ? index : null;
}

function takeCoordinateLists(doc: KmlDocument): Position[][] {
  const lists: Position[][] = [];
  for (const tag of ['LineString', 'LinearRing']) {
    for (const owner of [...doc.getElementsByTagName(tag)] as KmlElement[]) {
      // The same element the conversion reads: the first <coordinates> inside.
      const node = owner.getElementsByTagName('coordinates')[0];
      if (!node) continue;
      const positions = coordinateList(node.textContent ?? '');
      if (positions.length < STAND_IN_SIZE) continue;
      const index = lists.push(positions) - 1;
      node.textContent = Array(STAND_IN_SIZE).fill(`${index},${STAND_IN_LAT}`).join(' ');
    }
  }
  return lists;
}

function restoreCoordinateLists(fc: FeatureCollection, lists: Position[][]): void {
  const take = (list: unknown, ring: boolean): unknown => {
    const index = standInIndex(list);
    const positions = index === null ? undefined : lists[index];
    if (!positions) return list;
    // A polygon ring is closed by the conversion when its ends differ.
    const first = positions[0] as Position;
    const last = positions[positions.length - 1] as Position;
    const open = first.length !== last.length || first.some((v, i) => v !== last[i]);
    return ring && open ? [...positions, first] : positions;
  };
  const visit = (geometry: unknown): void => {
    if (typeof geometry !== 'object' || geometry === null) return;
    const g = geometry as { type?: unknown; coordinates?: unknown; geometries?: unknown };
    if (Array.isArray(g.geometries)) g.geometries.forEach(visit);
    if (g.type === 'LineString') g.coordinates = take(g.coordinates, false);
    else if (g.type === 'Polygon' && Array.isArray(g.coordinates)) g.coordinates = g.coordinates.map((ring) => take(ring, true));
  };
  for (const feature of fc.features) visit(feature.geometry);
}

/** The placemarks of a parsed KML as features; ground overlays are left out. */
export function kmlFeatures(doc: KmlDocument): FeatureCollection {
  const lists = takeCoordinateLists(doc);
  const fc = kml(doc as unknown as Document) as unknown as FeatureCollection;
  restoreCoordinateLists(fc, lists);
  // A ground overlay's box is where an image lies, not the terrain.
  return {
    type: 'FeatureCollection',
    features: fc.features.filter((f) => f.properties?.['@geometry-type'] !== 'groundoverlay'),
  };
}

/** A KMZ's first KML entry (archive order; it may sit in a subfolder), as text. */
export async function kmzText(bytes: Uint8Array): Promise<string> {
  let taken = false;
  const entries = await unzipEntries(bytes, (name) => {
    if (taken || !name.toLowerCase().endsWith('.kml')) return false;
    taken = true;
    return true;
  });
  const first = entries[0];
  if (!first) throw new GeometryFileError(TEXTS.kmzWithoutKml);
  return decodeText(first.bytes);
}

export type KmlKind = 'kml' | 'kmz';

/** A KML or KMZ file's bytes as features; failures are `GeometryFileError` or `ZipRefused`. */
export async function readKmlBytes(bytes: Uint8Array, kind: KmlKind): Promise<FeatureCollection> {
  const text = kind === 'kmz' ? await kmzText(bytes) : decodeText(bytes);
  return kmlFeatures(parseKml(text));
}
