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
const TWO_TO_53 = 2 ** 53;

/** Whether a plain decimal token (`[+-]digits[.digits]`) is also a JSON number. */
function isJsonNumber(text: string, start: number, end: number): boolean {
  let i = start;
  if (text.charCodeAt(i) === 45) i += 1;
  const first = text.charCodeAt(i);
  if (first < 48 || first > 57) return false;
  if (first === 48 && i + 1 < end && text.charCodeAt(i + 1) !== 46) return false;
  return text.charCodeAt(end - 1) !== 46;
}

// Most lists are written by a program: every position "lon,lat" or "lon,lat,alt" in plain
// decimals, apart by spaces or line breaks. Such a list is recognised by one regular expression
// and read by JSON.parse, both native and several times faster than the scanner, which reads
// every other list. JSON numbers read as parseFloat reads them.
const JSON_DECIMAL = '-?(?:0|[1-9]\\d*)(?:\\.\\d+)?';
const UNIFORM_LIST = [2, 3].map(
  (arity) => new RegExp(`^[ \\t\\n\\r]*(?:${Array(arity).fill(JSON_DECIMAL).join(',')}(?:[ \\t\\n\\r]+|$))+$`),
);

/** The values of a uniform list and its number of values per position, or null. */
function uniformList(text: string): { values: number[]; arity: number } | null {
  let arity = 1;
  let i = 0;
  while (i < text.length && /[ \t\n\r]/.test(text[i] as string)) i += 1;
  for (; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c === 44) arity += 1;
    else if (c === 32 || c === 9 || c === 10 || c === 13) break;
  }
  const pattern = UNIFORM_LIST[arity - 2];
  if (!pattern) return null;
  try {
    if (!pattern.test(text)) return null;
    return { values: JSON.parse(`[${text.trim().replace(/[ \t\n\r]+/g, ',')}]`) as number[], arity };
  } catch {
    return null; // a list too long for the expression's stack: the scanner reads it
  }
}

function grown<T extends Float64Array | Int32Array>(array: T, needed: number): T {
  if (needed <= array.length) return array;
  const bigger = new (array.constructor as new (n: number) => T)(Math.max(needed, array.length * 2));
  bigger.set(array);
  return bigger;
}

/**
 * The coordinate lists read apart, laid flat: every value in order, the number of values of
 * each position, and where each list starts. Nothing is built per position until asked for.
 */
export class CoordinateLists {
  /** Values in use: the first `valueCount`; positions' sizes: the first `sizeCount`. */
  values = new Float64Array(1024);
  sizes = new Int32Array(512);
  private valueCount = 0;
  private sizeCount = 0;
  private readonly starts: { position: number; value: number; count: number }[] = [];

  /**
   * Reads a list: positions separated by white space, values by commas; a value that does not
   * start as a number is skipped, a position keeps its first three values and needs two. Keeps
   * it and returns its index when it has at least `min` positions, else null.
   */
  read(text: string, min: number): number | null {
    const uniform = uniformList(text);
    if (uniform) return this.keepUniform(uniform.values, uniform.arity, min);
    const length = text.length;
    // A list has at most one value per two characters: room for all of them up front.
    this.values = grown(this.values, this.valueCount + (length >> 1) + 1);
    this.sizes = grown(this.sizes, this.sizeCount + (length >> 1) + 1);
    const { values, sizes } = this;
    const from = { position: this.sizeCount, value: this.valueCount, count: 0 };
    let valueCount = this.valueCount;
    let sizeCount = this.sizeCount;
    let size = 0;
    let inPosition = false;
    // Values with more digits than a double holds exactly (shortest round-trip output has up
    // to 17) are read together by one JSON.parse per list: as exact as parseFloat, without a
    // call and a slice per value. Their places in `values` hold 0 until then.
    const pendingAt: number[] = [];
    const pendingText: string[] = [];
    const separator = (c: number, at: number) => c === 44 || (isSpace(c) && (c <= 0x1000 || /\s/.test(text[at] as string)));
    let i = 0;
    while (i <= length) {
      let c = i < length ? text.charCodeAt(i) : 32;
      if (c === 44) {
        inPosition = true;
        i += 1;
        continue;
      }
      if (i === length || separator(c, i)) {
        if (inPosition) {
          if (size >= 2) {
            sizes[sizeCount++] = size;
            from.count += 1;
          } else {
            valueCount -= size;
            while (pendingAt.length > 0 && (pendingAt[pendingAt.length - 1] as number) >= valueCount) {
              pendingAt.pop();
              pendingText.pop();
            }
          }
          size = 0;
          inPosition = false;
        }
        i += 1;
        continue;
      }
      // A value runs to the next comma, space or the end. Most are plain decimals
      // ([+-]digits[.digits]), read here digit by digit; anything else goes to parseFloat.
      inPosition = true;
      const start = i;
      const negative = c === 45;
      if (c === 45 || c === 43) c = ++i < length ? text.charCodeAt(i) : -1;
      let mantissa = 0;
      let digits = 0;
      while (c >= 48 && c <= 57) {
        mantissa = mantissa * 10 + (c - 48);
        digits += 1;
        c = ++i < length ? text.charCodeAt(i) : -1;
      }
      let decimals = 0;
      if (c === 46) {
        c = ++i < length ? text.charCodeAt(i) : -1;
        while (c >= 48 && c <= 57) {
          mantissa = mantissa * 10 + (c - 48);
          decimals += 1;
          c = ++i < length ? text.charCodeAt(i) : -1;
        }
        digits += decimals;
      }
      let plain = true;
      while (i < length && !separator(c, i)) {
        plain = false;
        c = ++i < length ? text.charCodeAt(i) : -1;
      }
      if (size >= 3) continue;
      if (plain && digits > 0 && mantissa < TWO_TO_53 && decimals < POWERS_OF_TEN.length) {
        // The digits and the power of ten are exact doubles: one division rounds as the
        // parser does.
        const value = mantissa / (POWERS_OF_TEN[decimals] as number);
        values[valueCount++] = negative ? -value : value;
        size += 1;
      } else if (plain && digits > 0 && isJsonNumber(text, start, i)) {
        pendingAt.push(valueCount);
        pendingText.push(text.slice(start, i));
        values[valueCount++] = 0;
        size += 1;
      } else {
        const value = Number.parseFloat(text.slice(start, i));
        if (!Number.isNaN(value)) {
          values[valueCount++] = value;
          size += 1;
        }
      }
    }
    if (from.count < min) return null;
    if (pendingAt.length > 0) {
      const parsed = JSON.parse(`[${pendingText.join(',')}]`) as number[];
      pendingAt.forEach((at, k) => (values[at] = parsed[k] as number));
    }
    this.valueCount = valueCount;
    this.sizeCount = sizeCount;
    return this.starts.push(from) - 1;
  }

  private keepUniform(list: number[], arity: number, min: number): number | null {
    const count = list.length / arity;
    if (count < min) return null;
    this.values = grown(this.values, this.valueCount + list.length);
    this.sizes = grown(this.sizes, this.sizeCount + count);
    const from = { position: this.sizeCount, value: this.valueCount, count };
    this.values.set(list, this.valueCount);
    this.sizes.fill(arity, this.sizeCount, this.sizeCount + count);
    this.valueCount += list.length;
    this.sizeCount += count;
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
      out.push(Array.from(this.values.subarray(v, v + size)) as Position);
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
