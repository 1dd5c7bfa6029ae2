import { describe, expect, it } from 'vitest';
import type { Detalhamento } from '../record/shape';
import { drawnPolygons, drawnState, drawRadius, editableFeatures, newAreaName, saveLabel, saveTargets } from './drawing';
import type { Feature } from './metrics';

const ring = [
  [0, 0, 5],
  [1, 0, 5],
  [1, 1, 5],
  [0, 0, 5],
];
const polygon: Feature = { type: 'Feature', properties: { mode: 'polygon' }, geometry: { type: 'Polygon', coordinates: [ring] } };
const point: Feature = { type: 'Feature', properties: { mode: 'point' }, geometry: { type: 'Point', coordinates: [2, 2] } };
const handle: Feature = { type: 'Feature', properties: { selectionPoint: true }, geometry: { type: 'Point', coordinates: [0, 0] } };

const d: Detalhamento = {
  geojson: { type: 'FeatureCollection', features: [polygon] },
  source_kind: 'point_buffer',
  centroid_lat: -23.5,
  centroid_lon: -46.6,
  built_areas: [
    { id: 'a', name: 'Galpão Norte', source_kind: 'polygon', geojson: { type: 'FeatureCollection', features: [polygon] } },
    { id: 'b', name: '  ' },
  ],
};

describe('map drawing bar', () => {
  it('reads the drawing: polygons win, tool handles are not the drawing, positions become 2-D', () => {
    expect([drawnState([point, polygon]), drawnState([point, handle]), drawnState([handle]), drawnState([])]).toEqual(['polygon', 'point', 'none', 'none']);
    expect(drawnPolygons([point, polygon]).features.map((f) => f.geometry?.coordinates)).toEqual([[[[0, 0], [1, 0], [1, 1], [0, 0]]]]);
  });

  it('offers the targets and names the save button', () => {
    expect(saveTargets(d).map((t) => t.label)).toEqual(['Imóvel (substituir)', 'Galpão Norte (substituir)', 'Galpão 2 (substituir)', '+ Nova área construída']);
    expect(saveTargets({}).map((t) => t.label)).toEqual(['Imóvel', '+ Nova área construída']);
    expect([
      saveLabel(d, 'imovel', false),
      saveLabel(d, '__new__', false),
      saveLabel(d, 'a', false),
      saveLabel(d, 'b', false),
      saveLabel(d, 'a', true),
    ]).toEqual(['Usar como Imóvel', 'Usar como Nova área construída', 'Usar como Galpão Norte', 'Usar como Área construída', 'Salvar alterações']);
    expect(newAreaName(d)).toBe('Galpão 3');
  });

  it.each([
    ['', 150],
    ['abc', 150],
    ['5', 10],
    ['250', 250],
    ['99999', 5000],
  ])('radius "%s" → %d m', (typed, radius) => expect(drawRadius(typed)).toBe(radius));

  it('loads for editing only a polygon terrain\'s polygons, or the point', () => {
    expect(editableFeatures(d, 'imovel', 'polygon')).toEqual([]); // a generated circle is not edited as a polygon
    expect(editableFeatures(d, 'imovel', 'point').map((f) => f.geometry?.coordinates)).toEqual([[-46.6, -23.5]]);
    expect(editableFeatures(d, 'a', 'polygon')).toHaveLength(1);
    expect(editableFeatures(d, 'b', 'point')).toEqual([]);
  });
});
