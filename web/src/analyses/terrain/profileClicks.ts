// The two-click line of the profile map.

export type LngLat = [number, number];

/** Fewer than two points: the click adds one; with two, it starts a new line. */
export function nextPoints(points: readonly LngLat[], click: LngLat): LngLat[] {
  return points.length < 2 ? [...points, click] : [click];
}

export function hintFor(count: number): string {
  if (count === 0) return 'Clique no mapa para o início do perfil';
  if (count === 1) return 'Clique no segundo ponto para calcular';
  return 'Clique para começar um novo perfil';
}
