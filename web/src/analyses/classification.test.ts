import { describe, expect, it } from 'vitest';
import { accessCategory, summariseAccesses } from './accesses';
import { envDistanceText, envRequestPath, ENV_SOURCES, summariseEnvSource } from './environmental';
import { expandBox, type FeatureCollection } from './geo';
import { loadGeometryKit } from './geometryKit';
import { hydrographyFeatures, hydroType, stripRadiusM, summariseHydrography } from './hydrography';
import { coverageQuality, landUseCategory, landUseFeatures, subtypeLabel, summariseLandUse } from './landUse';
import { aggregateValue, inferBiomeFrom, matchMunicipality, NO_ALERTS } from './locationFacts';
import type { OverpassElement } from './overpassApi';

const geom = (...pts: [number, number][]) => pts.map(([lon, lat]) => ({ lat, lon }));
// A 0.01° square terrain near Campinas.
const TERRAIN = {
  type: 'MultiPolygon',
  coordinates: [[[[-47.0, -22.9], [-46.99, -22.9], [-46.99, -22.89], [-47.0, -22.89], [-47.0, -22.9]]]],
};

describe('hydrography', () => {
  it.each([
    [{ natural: 'spring' }, 'spring'],
    [{ waterway: 'spring' }, 'spring'],
    [{ natural: 'water' }, 'water'],
    [{ waterway: 'brook' }, 'brook'],
    [{ waterway: 'weir' }, 'unknown'],
  ])('%o is a %s', (tags, type) => expect(hydroType(tags as Record<string, string>)).toBe(type));

  it.each([
    ['stream', 'LineString', undefined, null],
    ['stream', 'LineString', 9.9, 30],
    ['river', 'LineString', 50, 50],
    ['river', 'LineString', 200, 100],
    ['river', 'Polygon', 600, 200],
    ['river', 'LineString', 601, 500],
    ['spring', 'Point', undefined, 50],
  ] as const)('a %s %s of width %s gets a %s m strip', (type, g, width, radius) => expect(stripRadiusM(type, g, width)).toBe(radius));

  it('turns elements into points, lines and water polygons, and summarises them against the terrain', async () => {
    const elements: OverpassElement[] = [
      // A stream across the terrain without a width: listed, intersecting, no strip.
      { type: 'way', id: 1, tags: { waterway: 'stream', name: 'Córrego Fundo' }, geometry: geom([-47.01, -22.895], [-46.98, -22.895]) },
      { type: 'node', id: 2, lat: -22.8955, lon: -46.995, tags: { waterway: 'spring' } },
      { type: 'way', id: 3, tags: { natural: 'water' }, geometry: geom([-47.02, -22.92], [-47.019, -22.92], [-47.019, -22.919], [-47.02, -22.92]) },
      { type: 'way', id: 4, tags: { natural: 'water' }, geometry: geom([-47.03, -22.93], [-47.029, -22.93]) },
      { type: 'way', id: 5, tags: { waterway: 'river', width: '12' }, geometry: geom([-47.05, -22.95], [-47.04, -22.95]) },
      { type: 'way', id: 6, tags: { waterway: 'ditch' }, geometry: [null, { lat: -1, lon: -1 }] },
    ];
    const fc = hydrographyFeatures(elements);
    expect(fc.features.map((f) => [f.id, f.geometry?.type])).toEqual([
      ['way/1', 'LineString'],
      ['node/2', 'Point'],
      ['way/3', 'Polygon'],
      ['way/4', 'LineString'],
      ['way/5', 'LineString'],
    ]);
    const r = summariseHydrography(fc, TERRAIN, await loadGeometryKit());
    expect(r.totalWaterways).toBe(5);
    expect(r.intersectingCount).toBe(2);
    expect(r.springs).toBe(1);
    // Intersecting first, then by type rank: the stream before the spring.
    expect(r.features.slice(0, 2).map((i) => i.id)).toEqual(['way/1', 'node/2']);
    expect(r.features[0]?.lengthKm).toBeCloseTo(3.07, 1);
    expect(r.appPolygons.features.map((f) => f.properties?.app_radius_m)).toEqual([50, 50]);
    expect(r.appAreaImpactedM2).toBeGreaterThan(4000);
    expect(r.appAreaImpactedM2).toBeLessThan(6000);
  });
});

describe('land use', () => {
  it.each([
    [{ natural: 'water' }, 'agua'],
    [{ landuse: 'reservoir', water: 'reservoir' }, 'agua'],
    [{ landuse: 'warehouse' }, 'industrial'],
    [{ landuse: 'meadow' }, 'rural'],
    [{ natural: 'wetland' }, 'verde'],
    [{ man_made: 'mineshaft' }, 'extrativismo'],
    [{ landuse: 'depot' }, 'infra'],
    [{ landuse: 'greenfield' }, 'outros'],
    [{ landuse: 'unknown_use' }, null],
  ])('%o → %s', (tags, category) => expect(landUseCategory(tags as Record<string, string>)).toBe(category));

  it.each([
    ['landuse=warehouse', 'Galpões / armazéns'],
    ['natural=wood', 'Mata / floresta nativa'],
    ['landuse=animal_keeping', 'animal keeping'],
  ])('%s reads %s', (raw, label) => expect(subtypeLabel(raw)).toBe(label));

  it('closes rings, keeps the larger outer ring of a relation and totals by area', async () => {
    const square = (lon: number, lat: number, d: number) => geom([lon, lat], [lon + d, lat], [lon + d, lat + d], [lon, lat + d]);
    const elements: OverpassElement[] = [
      { type: 'way', id: 1, tags: { landuse: 'industrial' }, geometry: square(-47, -22.9, 0.01) },
      { type: 'way', id: 2, tags: { landuse: 'residential' }, geometry: square(-47.02, -22.9, 0.005) },
      { type: 'way', id: 3, tags: { landuse: 'quarry_pit' }, geometry: square(-47.03, -22.9, 0.005) },
      {
        type: 'relation',
        id: 4,
        tags: { natural: 'water' },
        members: [
          { type: 'way', role: 'outer', geometry: geom([-47.1, -22.9], [-47.09, -22.9], [-47.09, -22.89]) },
          { type: 'way', role: 'outer', geometry: square(-47.2, -22.9, 0.002) },
          { type: 'way', role: 'inner', geometry: square(-47.3, -22.9, 0.05) },
        ],
      },
      { type: 'relation', id: 5, tags: { landuse: 'farmland' }, members: [{ role: 'inner', geometry: square(-47, -22, 0.1) }] },
    ];
    const fc = landUseFeatures(elements);
    expect(fc.features.map((f) => f.id)).toEqual(['way/1', 'way/2', 'way/3', 'rel/4']);
    const ring = (fc.features[0]?.geometry?.coordinates as number[][][])[0] as number[][];
    expect(ring[ring.length - 1]).toEqual(ring[0]);
    expect((fc.features[3]?.geometry?.coordinates as number[][][])[0]?.[0]).toEqual([-47.2, -22.9]);

    const r = summariseLandUse(fc as FeatureCollection, 3, await loadGeometryKit());
    expect(r.totalsByCategory.map((t) => t.category)).toEqual(['industrial', 'residencial', 'agua']);
    expect(r.totalsByCategory.reduce((s, t) => s + t.pct, 0)).toBeCloseTo(100, 0);
    expect(r.features.find((f) => f.id === 'way/1')?.areaM2).toBeGreaterThan(1_100_000);
    expect(r.coverageQuality).toBe('baixa');
  });

  it.each([
    [10, 'baixa'],
    [56, 'baixa'],
    [57, 'media'],
    [226, 'media'],
    [227, 'alta'],
  ])('%i polygons in 3 km → %s coverage', (n, q) => expect(coverageQuality(n, 3)).toBe(q));
});

describe('accesses', () => {
  it.each([
    [{ highway: 'trunk', ref: 'BR-101' }, 'rodovia_federal'],
    [{ highway: 'primary', ref: 'SC-416' }, 'rodovia_estadual'],
    [{ highway: 'motorway', ref: 'SP-330' }, 'rodovia_estadual'],
    [{ amenity: 'ferry_terminal' }, 'porto'],
    [{ railway: 'station', station: 'subway' }, 'metro'],
    [{ public_transport: 'station', subway: 'yes', railway: 'station' }, 'metro'],
    [{ railway: 'station' }, 'trem'],
    [{ amenity: 'college' }, 'universidade'],
    [{ shop: 'bakery' }, null],
  ])('%o → %s', (tags, category) => expect(accessCategory(tags as Record<string, string>)).toBe(category));

  it('keeps the nearest of each category, in the fixed order, using centres for ways', () => {
    const [lat, lon] = [-23.0, -47.0];
    const list = summariseAccesses(
      [
        { type: 'node', id: 1, lat: lat + 3.2 / 111.195, lon, tags: { shop: 'supermarket', name: 'Longe' } },
        { type: 'node', id: 2, lat: lat + 2.9 / 111.195, lon, tags: { shop: 'supermarket', name: 'Perto' } },
        { type: 'way', id: 3, center: { lat: lat + 0.01, lon }, tags: { highway: 'trunk', ref: 'BR-116' } },
        { type: 'way', id: 4, tags: { amenity: 'hospital' } },
      ],
      lat,
      lon,
    );
    expect(list.map((i) => [i.category, i.name, Math.round(i.distance_m / 100)])).toEqual([
      ['rodovia_federal', null, 11],
      ['supermercado', 'Perto', 29],
    ]);
    expect(list[0]?.ref).toBe('BR-116');
  });
});

describe('environmental sources and location facts', () => {
  it('asks the archaeological register by region and lists items nearest first', () => {
    const iphan = ENV_SOURCES.find((s) => s.key === 'iphan')!;
    expect(envRequestPath(iphan, -25, -49)).toContain('region=sul');
    expect(envRequestPath(iphan, -23.5, -46)).toContain('region=se');
    expect(envRequestPath(ENV_SOURCES[0]!, -23.5, -46)).not.toContain('region');
    const r = summariseEnvSource(
      iphan,
      {
        features: [
          { type: 'Feature', properties: { nome: 'Sítio Longe', uf: 'SP', municipio: '' }, geometry: { type: 'Point', coordinates: [-46, -23.5072] } },
          { type: 'Feature', properties: {}, geometry: { type: 'Point', coordinates: [-46, -23.50036] } },
          null,
        ],
      },
      -23.5,
      -46,
    );
    expect(r.items.map((i) => [i.id, i.name, i.hint, envDistanceText(i.distanceKm)])).toEqual([
      ['iphan-1', 'Sítio sem nome', '', 'no imóvel'],
      ['iphan-0', 'Sítio Longe', 'SP', '800 m'],
    ]);
    expect(r.fc.features[0]?.properties).toMatchObject({ eid: 'iphan-0', srckey: 'iphan' });
  });

  const list = [
    { id: 1, nome: 'Bom Jesus', microrregiao: { mesorregiao: { UF: { nome: 'Piauí', sigla: 'PI' } } } },
    { id: 2, nome: 'Bom Jesus', microrregiao: { mesorregiao: { UF: { nome: 'Rio Grande do Sul', sigla: 'RS' } } } },
    { id: 3, nome: 'São Paulo', microrregiao: { mesorregiao: { UF: { nome: 'São Paulo', sigla: 'SP' } } } },
  ];
  it.each([
    ['Bom Jesus', 'Rio Grande do Sul', '2'],
    ['bom jesus', 'rs', '2'],
    ['Bom Jesus', null, '1'],
    ['SAO PAULO ', null, '3'],
    ['Campinas', 'SP', null],
  ])('%s / %s → municipality %s', (name, state, id) => expect(matchMunicipality(list, name, state)?.id ?? null).toBe(id));

  it.each([
    [{ '2022': '100', '2024': '...', '2023': '-' }, { value: 100, year: 2022 }],
    [{ '2010': '...' }, null],
    [{ '9': '5', '10': '7' }, { value: 7, year: 10 }],
  ])('series %o → %o', (serie, value) => expect(aggregateValue([{ resultados: [{ series: [{ serie }] }] }])).toEqual(value));

  it('infers the biome from the most frequent alert, the first seen winning a tie', () => {
    const alerts = (...b: string[]) => ({ features: b.map((biome) => ({ properties: { biome } })) });
    expect(inferBiomeFrom(alerts('Cerrado', 'Mata Atlântica', 'Mata Atlântica'))).toEqual({
      bioma: 'Mata Atlântica',
      observacao: 'Inferido de 2 alerta(s) MapBiomas próximos.',
    });
    expect(inferBiomeFrom(alerts('Pampa', 'Cerrado')).bioma).toBe('Pampa');
    expect(inferBiomeFrom({ features: [] })).toEqual({ bioma: null, observacao: NO_ALERTS });
  });

  it('expands a box by km in both directions', () => {
    const [w, s, e, n] = expandBox([-47, -23, -46.9, -22.9], 5);
    expect(n - -22.9).toBeCloseTo(5 / 111, 9);
    expect(-47 - w).toBeCloseTo(5 / (111 * Math.cos((-22.95 * Math.PI) / 180)), 9);
    expect(e).toBeGreaterThan(-46.9);
    expect(s).toBeLessThan(-23);
  });
});
