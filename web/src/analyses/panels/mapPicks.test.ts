import { describe, expect, it } from 'vitest';
import type { AccessItem } from '../accesses';
import type { EnvResult } from '../environmental';
import type { WaterwayItem } from '../hydrography';
import type { LandUseResult } from '../landUse';
import { accessLayers, environmentalLayers, hydrographyLayers } from './mapLayers';
import { accessPick, allSourcesIn, envPick, fitStep, hydroPick, labelsShown, landUsePick, pickedId, PICK_ID } from './mapPicks';

const line = { type: 'LineString', coordinates: [[-47, -22.9], [-47.01, -22.9]] };
const water = (id: string, name: string | null, type: WaterwayItem['type'], lon: number): WaterwayItem => ({
  id, type, name, intersects: false, lon, lat: -22.9, distanceKm: 1, raw: { type: 'Feature', properties: {}, geometry: line },
});
const items = [water('way/1', 'Córrego do Lote', 'stream', -47.01), water('way/2', null, 'ditch', -47.02), water('node/3', null, 'spring', -47.03)];

const landUse: LandUseResult = {
  features: [{ id: 'way/8', category: 'industrial', rawType: 'landuse=industrial', subtypeLabel: 'Industrial', name: null, areaM2: 900, lon: -47.1, lat: -22.8, raw: { type: 'Feature', properties: {}, geometry: null } }],
  totalsByCategory: [],
  totalMappedAreaM2: 900,
  radiusKm: 3,
  coverageQuality: 'baixa',
};

const accesses: AccessItem[] = [{ category: 'supermercado', label: 'Supermercado', name: 'Mercado Perto', distance_m: 600, lat: -22.89, lon: -47.05, ref: null }];

const env: EnvResult = {
  ucs: { fc: { type: 'FeatureCollection', features: [] }, items: [], available: true },
  decea: {
    fc: { type: 'FeatureCollection', features: [{ type: 'Feature', properties: { eid: 'decea-0' }, geometry: { type: 'Point', coordinates: [-47.13, -23.0] } }] },
    items: [{ id: 'decea-0', name: 'Viracopos', hint: 'SBKP', distanceKm: 12, lon: -47.13, lat: -23.0 }],
    available: true,
  },
};

describe('what a click on a panel map or list selects', () => {
  it.each([
    ['a named stream opens the named group', () => hydroPick(items, 'way/1'), { selected: 'way/1', group: 'named', focus: { lon: -47.01, lat: -22.9, zoom: 13.5 } }],
    ['an unnamed ditch opens its type group', () => hydroPick(items, 'way/2'), { selected: 'way/2', group: 'ditch', focus: { lon: -47.02, lat: -22.9, zoom: 13.5 } }],
    ['an unknown waterway id selects nothing', () => hydroPick(items, 'way/99'), null],
    ['a land-use polygon also chooses its category', () => landUsePick(landUse, 'way/8'), { selected: 'way/8', category: 'industrial', focus: { lon: -47.1, lat: -22.8, zoom: 14 } }],
    ['land use before its result selects nothing', () => landUsePick(null, 'way/8'), null],
    ['an access point selects its category row', () => accessPick(accesses, 'supermercado'), { selected: 'supermercado', focus: { lon: -47.05, lat: -22.89, zoom: 13 } }],
    ['an environmental feature opens its source and flies in 700 ms', () => envPick(env, 'decea-0'), { source: 'decea', selected: 'decea-0', focus: { lon: -47.13, lat: -23.0, zoom: 12, duration: 700 } }],
    ['a feature of a source now gone selects nothing', () => envPick(env, 'tis-0'), null],
  ])('%s', (_, pick, expected) => {
    expect(pick()).toEqual(expected);
  });

  it('every clickable feature of every panel carries the id its pick reads back', () => {
    const cases: [string, () => { layers: ReturnType<typeof accessLayers>; pick: (id: string) => unknown }][] = [
      ['hydrography', () => ({ layers: hydrographyLayers({ features: items, appPolygons: { type: 'FeatureCollection', features: [] }, totalWaterways: 3, intersectingCount: 0, springs: 1, appAreaImpactedM2: 0 }, null), pick: (id) => hydroPick(items, id) })],
      ['accesses', () => ({ layers: accessLayers(accesses), pick: (id) => accessPick(accesses, id) })],
      ['environmental', () => ({ layers: environmentalLayers(env), pick: (id) => envPick(env, id) })],
    ];
    for (const [name, build] of cases) {
      const { layers, pick } = build();
      const clickable = layers.filter((l) => l.pickable).flatMap((l) => l.data.features);
      expect(clickable.length, name).toBeGreaterThan(0);
      for (const f of clickable) expect(pick(pickedId([f]) ?? ''), name).not.toBeNull();
    }
  });

  it('takes the first feature under the click that names a row', () => {
    expect(pickedId([{ properties: {} }, { properties: null }, { properties: { [PICK_ID]: '' } }, { properties: { [PICK_ID]: 'way/2' } }, { properties: { [PICK_ID]: 'way/1' } }])).toBe('way/2');
    expect(pickedId([])).toBeNull();
  });

  it('puts the white ring on the selected environmental item only', () => {
    const ringOf = (layers: ReturnType<typeof environmentalLayers>) => layers.find((l) => l.id === 'env-ring')?.data.features.map((f) => f.geometry?.coordinates);
    expect(ringOf(environmentalLayers(env, null))).toEqual([]);
    expect(ringOf(environmentalLayers(env, { lon: -47.13, lat: -23.0 }))).toEqual([[-47.13, -23.0]]);
  });
});

describe('panel map framing and labels', () => {
  const terrain: [number, number, number, number] = [-47.07, -22.91, -47.05, -22.89];
  const all: [number, number, number, number] = [-47.3, -23.1, -46.9, -22.7];
  it.each([
    ['opens on the terrain while nothing is found', 'none', terrain, null, { stage: 'terrain', box: terrain }],
    ['then frames what was found, once', 'terrain', terrain, all, { stage: 'all', box: all }],
    ['goes straight to what was found when it is already cached', 'none', terrain, all, { stage: 'all', box: all }],
    ['never moves again after that', 'all', terrain, all, null],
    ['does not refit the terrain on its own twice', 'terrain', terrain, null, null],
    ['waits while there is no terrain', 'none', null, null, null],
  ] as const)('%s', (_, stage, t, found, expected) => {
    expect(fitStep(stage, t, found)).toEqual(expected);
  });

  it.each([
    [10.99, false],
    [11, true],
    [14, true],
  ])('access labels at zoom %s: %s', (zoom, shown) => {
    expect(labelsShown(zoom, 11)).toBe(shown);
  });

  it('frames the environmental findings only once all seven sources answered', () => {
    expect(allSourcesIn(env)).toBe(false);
    const seven = Object.fromEntries(['ucs', 'tis', 'emb_icmbio', 'emb_ibama', 'alertas', 'iphan', 'decea'].map((k) => [k, env.ucs]));
    expect(allSourcesIn(seven as EnvResult)).toBe(true);
  });
});
