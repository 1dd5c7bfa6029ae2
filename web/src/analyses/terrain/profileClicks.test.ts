import { describe, expect, it } from 'vitest';
import { hintFor, nextPoints, type LngLat } from './profileClicks';
import { axisDistance, tooltipDistance } from './terrainView';

const a: LngLat = [-46.64, -23.55];
const b: LngLat = [-46.63, -23.55];
const c: LngLat = [-46.62, -23.54];

describe('profile clicks', () => {
  it('builds a two-point line and starts a new one on the third click', () => {
    const steps: LngLat[][] = [];
    let points: LngLat[] = [];
    for (const click of [a, b, c]) steps.push((points = nextPoints(points, click)));
    expect(steps).toEqual([[a], [a, b], [c]]);
    expect(steps.map((s) => hintFor(s.length))).toEqual([
      'Clique no segundo ponto para calcular',
      'Clique para começar um novo perfil',
      'Clique no segundo ponto para calcular',
    ]);
    expect(hintFor(0)).toBe('Clique no mapa para o início do perfil');
  });

  it.each([
    [999.4, '999m', '999 m'],
    [1000, '1,0km', '1,00 km'],
    [12345, '12,3km', '12,35 km'],
  ])('%d m reads %s on the axis and %s in the tooltip', (m, axis, tip) => {
    expect(axisDistance(m)).toBe(axis);
    expect(tooltipDistance(m)).toBe(tip);
  });
});
