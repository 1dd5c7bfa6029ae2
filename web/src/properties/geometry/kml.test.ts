import { kml as plainConversion } from '@tmcw/togeojson';
import { describe, expect, it } from 'vitest';
import { circleRing, kml } from '../../../e2e/support/geoFixtures.mjs';
import { kmlFeatures, kmlFeaturesPacked, parseKml } from './kml';
import type { FeatureCollection } from './metrics';
import { packCollection, unpackCollection } from './packedCollection';

const placemark = (geometry: string) => `<Placemark><name>x</name>${geometry}</Placemark>`;
const doc = (...marks: string[]) => `<?xml version="1.0"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document>${marks.join('')}</Document></kml>`;
const ring = (coordinates: string) => `<LinearRing><coordinates>${coordinates}</coordinates></LinearRing>`;
const polygon = (outer: string, ...holes: string[]) =>
  `<Polygon><outerBoundaryIs>${ring(outer)}</outerBoundaryIs>${holes.map((h) => `<innerBoundaryIs>${ring(h)}</innerBoundaryIs>`).join('')}</Polygon>`;

describe('KML conversion', () => {
  // The long coordinate lists are read apart from the conversion library; the result must be
  // the library's own, whatever the spacing, the junk or the missing closing position.
  it.each([
    ['closed ring with altitude', doc(placemark(polygon('0,0,5 1,0,5 1,1,5 0,1,5 0,0,5')))],
    ['open ring (closed by the conversion)', doc(placemark(polygon('0,0 1,0 1,1 0,1 0.5,0.5')))],
    ['ring ends of different sizes', doc(placemark(polygon('0,0 1,0 1,1 0,1 0,0,7')))],
    ['hole and odd spacing', doc(placemark(polygon('\n\t 0,0  1,0\n1,1\u00a00,1 0,0 ', '0.2,0.2 0.4,0.2 0.4,0.4 0.2,0.2')))],
    ['junk values and positions', doc(placemark(polygon('0,0,,x 1,0,2,9 abc 1,1 ,, 0,1 5 0,0')))],
    ['number forms', doc(placemark('<LineString><coordinates>-.5,+2.25,1e-3 1.2.3,-0 00012.50,7,8,9 1234567890123456789,-46.123456789012345 1+2,.,- 3,4</coordinates></LineString>'))],
    // Shortest round-trip output has 16 or 17 digits; a lone value's position is dropped.
    ['long decimals', doc(placemark(polygon('-48.99836671984936,-22.07923541006077,0 -48.998367444581035 -48.998367444581035,-22.079284988572923 9007199254740993,0.00000000000000000000000123 -0,-00.5000000000000000001 1.7976931348623157e308,-9.999999999999999999e2 -48.99836671984936,-22.07923541006077,0')))],
    ['uniform list read natively', doc(placemark(polygon('\n\t-48.998367444581035,-22.079284988572923,0\n-48.9983668823655,-22.07926024366661,-0\r\n-0,0.5,12 -48.998367444581035,-22.079284988572923,0 ')))],
    ['lists that look uniform but are not', doc(placemark(`<MultiGeometry>${polygon('0,0 1,0 01,1 0,1 0,0')}${polygon('0,0 1,0 1,1,1 0,1 0,0')}${polygon('0,0,0,0 1,0,0,0 1,1,0,0 0,0,0,0')}${polygon('0,0 1,0 1,1 0,1 0,0,')}${polygon('0,0\f1,0 1,1 0,1 0,0')}</MultiGeometry>`))],
    ['short ring left to the library', doc(placemark(polygon('0,0 1,0 0,0')))],
    ['line, standalone ring, point and multigeometry', doc(
      placemark('<LineString><coordinates>0,0 1,1 2,2 3,3 4,4</coordinates></LineString>'),
      placemark(ring('0,0 1,0 1,1 0,1')),
      placemark('<Point><coordinates> 1, 2 ,3</coordinates></Point>'),
      placemark(`<MultiGeometry>${polygon('0,0 1,0 1,1 0,1 0,0')}<LineString><coordinates>0,0 1,1</coordinates></LineString>${polygon('2,2 3,2 3,3 2,3 2,2')}</MultiGeometry>`),
    )],
    ['a real lot', kml({ polygons: [circleRing(-46.63, -23.55, 0.004, 50)], points: [[-46.6, -23.5]] })],
  ])('%s: same features as the library alone, read on the page or packed by the worker', (_label, text) => {
    const expected = plainConversion(parseKml(text) as unknown as Document);
    expect(kmlFeatures(parseKml(text))).toEqual(expected);
    expect(unpackCollection(structuredClone(kmlFeaturesPacked(parseKml(text))))).toEqual(expected);
  });

  it('sends every geometry kind through the packed form unchanged', () => {
    const text = doc(
      placemark(polygon('0,0,5 1,0 1,1 0,1 0,0,5', '0.2,0.2 0.4,0.2 0.4,0.4 0.2,0.2')),
      placemark('<Point><coordinates>1,2</coordinates></Point>'),
      placemark(`<MultiGeometry>${polygon('0,0 1,0 1,1 0,1 0,0')}<LineString><coordinates>0,0 1,1</coordinates></LineString></MultiGeometry>`),
      '<Placemark><name>sem geometria</name></Placemark>',
    );
    const fc = kmlFeatures(parseKml(text));
    const expected = structuredClone(fc);
    const sent = structuredClone(packCollection(fc)) as ReturnType<typeof packCollection>;
    expect(unpackCollection(sent)).toEqual(expected);
    const empty: FeatureCollection = { type: 'FeatureCollection', features: [] };
    expect(unpackCollection(packCollection(empty))).toEqual(empty);
  });
});
