import { describe, expect, it } from 'vitest';
import { baseMapData, isLngLat, terrainOnMap, unionBounds } from './mapData';

const polygon = (ring: unknown[]) => ({
  type: 'FeatureCollection',
  features: [{ type: 'Feature', properties: {}, geometry: { type: 'Polygon', coordinates: [ring] } }],
});
const square = (lon: number, lat: number) => [[lon, lat], [lon + 1, lat], [lon + 1, lat + 1], [lon, lat]];
const entry = (id: string, detalhamento: Record<string, unknown>) => ({
  id,
  name: id,
  createdAt: 'c',
  updatedAt: 'u',
  scenario: { id, name: id, detalhamento },
});

describe('coordinates the map can place', () => {
  it.each([
    [[-46.6, -23.5], true],
    [[180, 90], true],
    [[-180, -90], true],
    [[-46.6, -23.5, 760], true],
    [[-46.6, 90.0001], false],
    [[-46.6, -200], false],
    [[180.5, 0], false],
    [['-46.6', -23.5], false],
    [[-46.6, null], false],
    [[Number.NaN, 0], false],
    [[0, Number.POSITIVE_INFINITY], false],
    [[-46.6], false],
    [{ lon: 0, lat: 0 }, false],
    [null, false],
  ])('%j → %s', (value, placeable) => {
    expect(isLngLat(value)).toBe(placeable);
  });
});

describe('base map data', () => {
  it('leaves out the points and whole polygons with a bad coordinate, and frames the rest', () => {
    const data = baseMapData([
      entry('bom', { centroid_lat: -23.5, centroid_lon: -46.6, geojson: polygon(square(-47, -24)) }),
      entry('ponto-fora', { centroid_lat: 200, centroid_lon: -46.6 }),
      entry('ponto-texto', { centroid_lat: '-23,5', centroid_lon: -46.6 }),
      entry('poligono-fora', { geojson: polygon([[-46, -23], [-45, 95], [-45, -22], [-46, -23]]) }),
      entry('poligono-texto', { geojson: polygon([['-46', -23], [-45, -23], [-45, -22], ['-46', -23]]) }),
      entry('anel-vazio', { geojson: polygon([]) }),
      entry('galpao', {
        built_areas: [
          { geojson: polygon(square(-50, -20)), centroid_lat: -19.5, centroid_lon: -49.5 },
          { geojson: polygon([[-50, -20], [-49, 91], [-50, -20]]), centroid_lat: 91, centroid_lon: -49.5 },
        ],
      }),
    ]);
    expect(data.terrain).toHaveLength(1);
    expect(data.built).toHaveLength(1);
    expect(data.points.map((p) => p.properties.pid)).toEqual(['bom', 'galpao']);
    expect([...data.bounds.keys()]).toEqual(['bom', 'galpao']);
    expect(unionBounds(data.bounds.values())).toEqual([-50, -24, -46, -19]);
  });

  it.each([
    [{ centroid_lat: -23.5, centroid_lon: -46.6 }, true],
    [{ geojson: polygon(square(-47, -24)) }, true],
    [{ centroid_lat: -95, centroid_lon: -46.6 }, false],
    [{ geojson: polygon([[-46, -23], [-45, 95], [-46, -23]]) }, false],
    [{ geojson: {} }, false],
  ])('terrain on the map: %j → %s', (detalhamento, shown) => {
    expect(terrainOnMap({ detalhamento })).toBe(shown);
  });
});
