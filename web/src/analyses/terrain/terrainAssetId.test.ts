import { describe, expect, it } from 'vitest';
import { terrainAssetId } from './terrainAssetId';

// Expected ids: the normalised text hashed by an independent implementation of the same steps.
const point = (lon: number, lat: number, extra: Record<string, unknown> = {}) => ({
  type: 'FeatureCollection',
  name: 'camada',
  features: [{ type: 'Feature', properties: { nome: 'Lote 4' }, ...extra, geometry: { type: 'Point', coordinates: [lon, lat] } }],
});

describe('terrainAssetId', () => {
  it.each([
    ['absent geometry counts as {}', 'p1', undefined, 'p1_597a9d'],
    ['null geometry too', 'p1', null, 'p1_597a9d'],
    // -47.1234565 × 1e6 is exactly …56.5: the half goes up, toward +∞.
    ['halves round toward +∞; other members dropped', 'imóvel-9', point(-47.1234565, -15.5), 'imóvel-9_dd2b6238'],
    ['beyond the sixth decimal changes nothing', 'imóvel-9', point(-47.12345601, -15.50000049, { bbox: [1, 2] }), 'imóvel-9_dd2b6238'],
    ['−2.5 millionths → −2, +2.5 → 3', 'x', { coordinates: [-0.0000025, 0.0000025], type: 'Point', bbox: [0] }, 'x_34b03182'],
    ['non-finite → 0, other values kept, UTF-16 units hashed', 'x', { type: '🙂', coordinates: [NaN, 1, null, 'x'] }, 'x_aab21399'],
    [
      'a polygon',
      42,
      { type: 'Polygon', coordinates: [[[-47.9, -15.8], [-47.8, -15.8], [-47.8, -15.7], [-47.9, -15.8]]] },
      '42_2af71d8f',
    ],
  ])('%s', (_name, id, geometry, expected) => {
    expect(terrainAssetId(id, geometry)).toBe(expected);
  });

  it('changes when a coordinate changes at the sixth decimal', () => {
    expect(terrainAssetId('p', point(-47.123456, -15.5))).not.toBe(terrainAssetId('p', point(-47.123457, -15.5)));
  });
});
