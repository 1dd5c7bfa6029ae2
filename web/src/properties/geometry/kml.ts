// KML and KMZ to GeoJSON, on the page or in the KML worker: XML parsed by @xmldom/xmldom (the
// browser's parser does not exist in workers), placemarks converted by @tmcw/togeojson.

import { DOMParser, onErrorStopParsing } from '@xmldom/xmldom';
import { kml } from '@tmcw/togeojson';
import { GeometryFileError, TEXTS, decodeText } from './fileTexts';
import type { FeatureCollection, Position } from './metrics';
import { packCollection, type FlatRun, type PackedCollection } from './packedCollection';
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
 * The coordinate lists read apart, laid flat: every value in order, the number of values of
 * each position, and where each list starts. Nothing is built per position until asked for.
 */
export class CoordinateLists {
  readonly values: number[] = [];
  readonly sizes: number[] = [];
  private readonly starts: { position: number; value: number; count: number }[] = [];

  /**
   * Reads a list: positions separated by white space, values by commas; a value that does not
   * start as a number is skipped, a position keeps its first three values and needs two. Keeps
   * it and returns its index when it has at least `min` positions, else null.
   */
  read(text: string, min: number): number | null {
    const { values, sizes } = this;
    const from = { position: sizes.length, value: values.length, count: 0 };
    let size = 0;
    let inToken = false;
    // The value being read: where it starts (−1: none), and while it is a plain decimal
    // ([+-]digits[.digits]) its digits, so that most values need no second look.
    let start = -1;
    let plain = true;
    let negative = false;
    let point = false;
    let mantissa = 0;
    let digits = 0;
    let decimals = 0;
    const length = text.length;
    for (let i = 0; i <= length; i += 1) {
      const c = i < length ? text.charCodeAt(i) : 32;
      if (c >= 48 && c <= 57) {
        if (start < 0) {
          start = i;
          plain = true;
          negative = false;
          point = false;
          mantissa = 0;
          digits = 0;
          decimals = 0;
        }
        if (plain) {
          mantissa = mantissa * 10 + (c - 48);
          digits += 1;
          if (point) decimals += 1;
        }
        inToken = true;
        continue;
      }
      const comma = c === 44;
      if (!comma && !(isSpace(c) && (c <= 0x1000 || /\s/.test(text[i] as string)))) {
        if (start < 0) {
          start = i;
          plain = c === 45 || c === 43 || c === 46;
          negative = c === 45;
          point = c === 46;
          mantissa = 0;
          digits = 0;
          decimals = 0;
        } else if (c === 46 && !point) {
          point = true;
        } else {
          plain = false;
        }
        inToken = true;
        continue;
      }
      if (start >= 0) {
        let value: number;
        if (plain && digits > 0 && digits <= 15) {
          // The digits and the power of ten are exact doubles: one division rounds as the
          // parser does.
          value = mantissa / (POWERS_OF_TEN[decimals] as number);
          if (negative) value = -value;
        } else {
          value = Number.parseFloat(text.slice(start, i));
        }
        if (!Number.isNaN(value) && size < 3) {
          values.push(value);
          size += 1;
        }
        start = -1;
      }
      if (comma) {
        inToken = true;
      } else if (inToken) {
        if (size >= 2) {
          sizes.push(size);
          from.count += 1;
        } else {
          values.length -= size;
        }
        size = 0;
        inToken = false;
      }
    }
    if (from.count < min) {
      values.length = from.value;
      sizes.length = from.position;
      return null;
    }
    return this.starts.push(from) - 1;
  }

  has(index: number): boolean {
    return index >= 0 && index < this.starts.length;
  }

  /** Whether the list's first and last positions differ (a ring the conversion would close). */
  isOpen(index: number): boolean {
    const { position, value, count } = this.starts[index] as { position: number; value: number; count: number };
    const firstSize = this.sizes[position] as number;
    const lastSize = this.sizes[position + count - 1] as number;
    if (firstSize !== lastSize) return true;
    let lastValue = value;
    for (let p = position; p < position + count - 1; p += 1) lastValue += this.sizes[p] as number;
    for (let k = 0; k < firstSize; k += 1) if (this.values[value + k] !== this.values[lastValue + k]) return true;
    return false;
  }

  /** The list's positions, the first repeated at the end when `close`. */
  positions(index: number, close: boolean): Position[] {
    const { position, value, count } = this.starts[index] as { position: number; value: number; count: number };
    const out: Position[] = [];
    let v = value;
    for (let p = position; p < position + count; p += 1) {
      const size = this.sizes[p] as number;
      out.push(this.values.slice(v, v + size) as Position);
      v += size;
    }
    if (close) out.push([...(out[0] as Position)] as Position);
    return out;
  }

  /** The list as a flat run for the packed form. */
  run(index: number, close: boolean): FlatRun {
    const { position, value, count } = this.starts[index] as { position: number; value: number; count: number };
    return { flatRun: true, sizes: this.sizes, values: this.values, position, value, count, close };
  }
}

function standInIndex(list: unknown): number | null {
  if (!Array.isArray(list) || list.length !== STAND_IN_SIZE) return null;
  const first = list[0] as unknown;
  if (!Array.isArray(first) || first.length !== 2 || first[1] !== STAND_IN_LAT) return null;
  const index = first[0] as unknown;
  return typeof index === 'number' && Number.isInteger(index) ? index : null;
}

function takeCoordinateLists(doc: KmlDocument): CoordinateLists {
  const lists = new CoordinateLists();
  for (const tag of ['LineString', 'LinearRing']) {
    for (const owner of [...doc.getElementsByTagName(tag)] as KmlElement[]) {
      // The same element the conversion reads: the first <coordinates> inside.
      const node = owner.getElementsByTagName('coordinates')[0];
      if (!node) continue;
      const index = lists.read(node.textContent ?? '', STAND_IN_SIZE);
      if (index === null) continue;
      node.textContent = Array(STAND_IN_SIZE).fill(`${index},${STAND_IN_LAT}`).join(' ');
    }
  }
  return lists;
}

/** Puts each list where its stand-in came out, as `take(index, close)` gives it. */
function restoreCoordinateLists(fc: FeatureCollection, lists: CoordinateLists, take: (index: number, close: boolean) => unknown): void {
  const restore = (list: unknown, ring: boolean): unknown => {
    const index = standInIndex(list);
    if (index === null || !lists.has(index)) return list;
    // A polygon ring is closed by the conversion when its ends differ.
    return take(index, ring && lists.isOpen(index));
  };
  const visit = (geometry: unknown): void => {
    if (typeof geometry !== 'object' || geometry === null) return;
    const g = geometry as { type?: unknown; coordinates?: unknown; geometries?: unknown };
    if (Array.isArray(g.geometries)) g.geometries.forEach(visit);
    if (g.type === 'LineString') g.coordinates = restore(g.coordinates, false);
    else if (g.type === 'Polygon' && Array.isArray(g.coordinates)) g.coordinates = g.coordinates.map((ring) => restore(ring, true));
  };
  for (const feature of fc.features) visit(feature.geometry);
}

function convert(doc: KmlDocument, take: (lists: CoordinateLists) => (index: number, close: boolean) => unknown): FeatureCollection {
  const lists = takeCoordinateLists(doc);
  const fc = kml(doc as unknown as Document) as unknown as FeatureCollection;
  restoreCoordinateLists(fc, lists, take(lists));
  // A ground overlay's box is where an image lies, not the terrain.
  return {
    type: 'FeatureCollection',
    features: fc.features.filter((f) => f.properties?.['@geometry-type'] !== 'groundoverlay'),
  };
}

/** The placemarks of a parsed KML as features; ground overlays are left out. */
export function kmlFeatures(doc: KmlDocument): FeatureCollection {
  return convert(doc, (lists) => (index, close) => lists.positions(index, close));
}

/** The same features, packed for the page without building the long lists' positions. */
export function kmlFeaturesPacked(doc: KmlDocument): PackedCollection {
  return packCollection(convert(doc, (lists) => (index, close) => lists.run(index, close)));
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

const kmlText = (bytes: Uint8Array, kind: KmlKind) => (kind === 'kmz' ? kmzText(bytes) : Promise.resolve(decodeText(bytes)));

/** A KML or KMZ file's bytes as features; failures are `GeometryFileError` or `ZipRefused`. */
export async function readKmlBytes(bytes: Uint8Array, kind: KmlKind): Promise<FeatureCollection> {
  return kmlFeatures(parseKml(await kmlText(bytes, kind)));
}

/** The same, packed to be sent to the page. */
export async function readKmlPacked(bytes: Uint8Array, kind: KmlKind): Promise<PackedCollection> {
  return kmlFeaturesPacked(parseKml(await kmlText(bytes, kind)));
}
