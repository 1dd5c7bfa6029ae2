import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import { propertyStore } from '../store/propertyStore';
import { workspaceTabs } from '../store/workspaceTabsStore';
import { detalhamentoOf } from '../record/derived';
import type { Detalhamento } from '../record/shape';
import { registerGeometryDocumentFiler, type GeometryDocument } from './geometryDocument';
import { geometryImport, geometryImportStore, NO_GEOMETRY_IN_FILE, setBuiltAreaGeometry } from './geometryFlows';
import { withPropertyGeometry } from './geometryRecord';
import { EARTH_RADIUS_M as R, flatCircle, geometryMetrics, haversine, pointBufferPolygon, type FeatureCollection, type Position } from './metrics';

const deg = Math.PI / 180;
const polygonFc = (...rings: Position[][]): FeatureCollection => ({
  type: 'FeatureCollection',
  features: [{ type: 'Feature', properties: {}, geometry: { type: 'Polygon', coordinates: rings } }],
});
const box = (w: number, s: number, e: number, n: number): Position[] => [
  [w, s],
  [e, s],
  [e, n],
  [w, n],
  [w, s],
];

describe('geometryMetrics', () => {
  it('matches the closed forms of a one-degree box and of a box with a hole', () => {
    // Ring area of a box between parallels: R²·Δλ·(sin φ2 − sin φ1).
    const outer = R * R * deg * Math.sin(deg);
    const hole = R * R * 0.5 * deg * (Math.sin(0.75 * deg) - Math.sin(0.25 * deg));
    const meridian = R * deg; // one degree along a meridian, or along the equator
    const parallel = (lat: number, dLon: number) => 2 * R * Math.asin(Math.cos(lat * deg) * Math.sin((dLon * deg) / 2));

    const plain = geometryMetrics(polygonFc(box(0, 0, 1, 1)));
    expect(plain.area_m2).toBeCloseTo(outer, 0);
    expect(plain.perimeter_m).toBeCloseTo(3 * meridian + parallel(1, 1), 3);
    expect([plain.centroid_lon, plain.centroid_lat]).toEqual([0.5, 0.5]);

    const holed = geometryMetrics(polygonFc(box(0, 0, 1, 1), box(0.25, 0.25, 0.75, 0.75).reverse()));
    expect(holed.area_m2).toBeCloseTo(outer - hole, 0);
    const holePerimeter = 2 * 0.5 * meridian + parallel(0.25, 0.5) + parallel(0.75, 0.5);
    expect(holed.perimeter_m).toBeCloseTo(plain.perimeter_m + holePerimeter, 3);
    expect(holed.centroid_lon).toBeCloseTo(0.5, 12);

    expect(geometryMetrics({ type: 'FeatureCollection', features: [] })).toEqual({ area_m2: 0, perimeter_m: 0, centroid_lon: null, centroid_lat: null });
  });
});

describe('pointBufferPolygon', () => {
  it('is a 32-sided circle at the radius, tagged as generated', async () => {
    const f = await pointBufferPolygon(-46.63, -23.55, 200);
    const ring = (f.geometry?.coordinates as Position[][])[0] as Position[];
    expect(f.properties).toEqual({ _generated_from: 'point_buffer', radius_m: 200 });
    expect(ring).toHaveLength(33);
    for (const p of ring) expect(Math.abs(haversine([-46.63, -23.55], p) - 200)).toBeLessThan(1);
    expect(geometryMetrics({ type: 'FeatureCollection', features: [f] }).area_m2).toBeCloseTo(Math.PI * 200 * 200 * 0.994, -3);
  });

  it('falls back to 64 flat offsets, closed', () => {
    const ring = flatCircle(0, 60, 1000);
    expect(ring).toHaveLength(65);
    expect(ring[64]).toEqual(ring[0]);
    expect(ring[0]?.[0]).toBeCloseTo((1000 / 6_378_137) * (180 / Math.PI) / Math.cos(60 * deg), 12);
    expect(ring[16]?.[1]).toBeCloseTo(60 + (1000 / 6_378_137) * (180 / Math.PI), 12);
  });
});

describe('terrain replacement', () => {
  const square = polygonFc(box(-46.64, -23.55, -46.63, -23.54));
  it('keeps a manual point under a new polygon, the identification and only the document tree', () => {
    const before: Detalhamento = {
      centroid_lat: -23.5,
      centroid_lon: -46.6,
      point_manual: true,
      municipality: 'Jundiaí',
      cache: { projetos: { updatedAt: 'x', data: {} }, hidrografia: { updatedAt: 'x', data: {} } },
    };
    const after = withPropertyGeometry(before, square, 'lote.kmz', 'polygon', null, {}, new Date('2026-01-02T03:04:05Z'));
    expect(after).toMatchObject({
      centroid_lat: -23.5,
      centroid_lon: -46.6,
      point_manual: true,
      municipality: 'Jundiaí',
      source_kind: 'polygon',
      buffer_radius_m: null,
      terrain: null,
      uploaded_at: '2026-01-02T03:04:05.000Z',
      cache: { projetos: { updatedAt: 'x', data: {} } },
    });
    const circle = withPropertyGeometry(before, square, 'Ponto no mapa', 'point_buffer', 150);
    expect(circle.centroid_lon).toBeCloseTo(-46.635, 9);
    expect(circle).toMatchObject({ point_manual: true, buffer_radius_m: 150 });
    const fresh = withPropertyGeometry({}, square, 'a.kml', 'polygon', null);
    expect(fresh).toMatchObject({ point_manual: false, cache: null });
  });
});

describe('import flows on the open property', () => {
  let filed: GeometryDocument[];
  beforeEach(() => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response(null, { status: 204 })));
    vi.stubGlobal('indexedDB', new IDBFactory());
    filed = [];
    registerGeometryDocumentFiler(async (_id, doc) => {
      filed.push(doc);
    });
    workspaceTabs.openBlank();
  });
  afterEach(() => {
    registerGeometryDocumentFiler(null);
    geometryImport.reset();
    for (const tab of workspaceTabs.store.getState().tabs) workspaceTabs.closeTab(tab.id);
    for (const p of propertyStore.list()) propertyStore.applyRemoteDelete(p.id);
    vi.unstubAllGlobals();
  });
  const d = () => {
    const s = workspaceTabs.store.getState();
    return detalhamentoOf(s.tabs.find((t) => t.id === s.activeTabId)?.scenario);
  };
  const pointsFile = new File(
    [JSON.stringify({ type: 'MultiPoint', coordinates: [[-46.6, -23.5], [-46.7, -23.6]] })],
    'pontos.geojson',
  );

  it('asks for a radius for points on the terrain, then stores one clamped circle per point', async () => {
    await geometryImport.importFile('imovel', pointsFile);
    expect(geometryImportStore.getState().pending).toMatchObject({ points: [[-46.6, -23.5], [-46.7, -23.6]], fileName: 'pontos.geojson', target: 'imovel' });
    expect(d().geojson).toBeUndefined();
    await geometryImport.confirmPoints(200);
    expect(d()).toMatchObject({ source_kind: 'point_buffer', buffer_radius_m: 200, source_filename: 'pontos.geojson', point_manual: true });
    expect((d().geojson as FeatureCollection).features).toHaveLength(2);
    expect(filed.map((f) => [f.id, f.name, f.filename, f.mime])).toEqual([['det-imovel', 'Terreno (imóvel)', 'pontos.geojson', 'application/geo+json']]);

    for (const [typed, stored] of [[99_999, 5_000], [3, 20], [Number.NaN, 150]] as const) {
      await geometryImport.importFile('imovel', pointsFile);
      await geometryImport.confirmPoints(typed);
      expect(d().buffer_radius_m).toBe(stored);
    }
  });

  it('uses only the polygons of a mixed file, puts a lone point on a built area, and says when there is nothing', async () => {
    const mixed = new File(
      [
        JSON.stringify({
          type: 'FeatureCollection',
          features: [
            { type: 'Feature', properties: {}, geometry: { type: 'Point', coordinates: [-46.6, -23.5] } },
            { type: 'Feature', properties: {}, geometry: { type: 'Polygon', coordinates: [box(-46.64, -23.55, -46.63, -23.54)] } },
          ],
        }),
      ],
      'misto.json',
    );
    await geometryImport.importFile('imovel', mixed);
    expect(geometryImportStore.getState()).toMatchObject({ pending: null, error: null });
    expect(d()).toMatchObject({ source_kind: 'polygon', source_filename: 'misto.json' });

    await setBuiltAreaGeometry('g1', polygonFc(box(-46.64, -23.55, -46.635, -23.545)), 'Desenho no mapa', 'polygon', null, 'Galpão 1');
    await geometryImport.importFile('g2', pointsFile);
    expect(d().built_areas?.map((a) => [a.id, a.name, a.source_kind, a.centroid_lon])).toEqual([
      ['g1', 'Galpão 1', 'polygon', -46.6375],
      ['g2', '', 'point', -46.6],
    ]);
    expect(filed.map((f) => [f.id, f.name, f.filename])).toEqual([
      ['det-imovel', 'Terreno (imóvel)', 'misto.geojson'],
      ['det-g1', 'Galpão 1', 'Desenho no mapa.geojson'],
      ['det-g2', 'Galpão', 'galpao-ponto.geojson'],
    ]);

    await geometryImport.importFile('imovel', new File(['{"type":"LineString","coordinates":[[0,0],[1,1]]}'], 'linha.geojson'));
    expect(geometryImportStore.getState().error).toBe(NO_GEOMETRY_IN_FILE);
    expect(d().source_filename).toBe('misto.json');
  });

  it('files the copy in the document tree when no documents area has registered', async () => {
    registerGeometryDocumentFiler(null);
    await geometryImport.importFile('imovel', new File([JSON.stringify({ type: 'Polygon', coordinates: [box(0, 0, 0.01, 0.01)] })], 'p.json'));
    const tree = (d().cache as { projetos: { data: { folders: { id: string }[]; docs: { id: string; filename: string }[] } } }).projetos.data;
    expect(tree.folders.map((f) => f.id)).toEqual(['__detalhamento_imovel__']);
    expect(tree.docs.map((x) => [x.id, x.filename])).toEqual([['det-imovel', 'p.geojson']]);
  });

  // The user moves to another open property while an import is under way: everything lands in
  // the property the file was imported into, the document copy included.
  const polygonFile = (switchWhileReading: () => void) => ({
    name: 'lote.geojson',
    arrayBuffer: async () => {
      switchWhileReading();
      return new TextEncoder().encode(JSON.stringify({ type: 'Polygon', coordinates: [box(0, 0, 0.01, 0.01)] })).buffer as ArrayBuffer;
    },
  });
  it.each([
    ['while the file is read', (toOther: () => void) => geometryImport.importFile('imovel', polygonFile(toOther))],
    [
      'while the copy is filed',
      async (toOther: () => void) => {
        // Switches right after the geometry is written, before the copy is filed.
        const stop = workspaceTabs.store.subscribe(() => {
          if (d().geojson) {
            stop();
            toOther();
          }
        });
        await geometryImport.importFile('imovel', polygonFile(() => undefined));
      },
    ],
    [
      'before the points are confirmed',
      async (toOther: () => void) => {
        await geometryImport.importFile('imovel', pointsFile);
        toOther();
        await geometryImport.confirmPoints(200);
      },
    ],
  ])('stores into the property the import started on when the user moves to another %s', async (_when, run) => {
    registerGeometryDocumentFiler(null);
    const first = workspaceTabs.store.getState().tabs[0]?.id as string;
    workspaceTabs.openBlank();
    const other = workspaceTabs.store.getState().activeTabId;
    workspaceTabs.switchTab(first);
    await run(() => workspaceTabs.switchTab(other));

    const tabs = workspaceTabs.store.getState().tabs;
    const [a, b] = [first, other].map((id) => detalhamentoOf(tabs.find((t) => t.id === id)?.scenario));
    const docsOf = (x: Detalhamento | undefined) =>
      (x?.cache as { projetos?: { data: { docs: { id: string }[] } } } | undefined)?.projetos?.data.docs.map((doc) => doc.id) ?? [];
    expect(workspaceTabs.store.getState().activeTabId).toBe(other);
    expect(a?.geojson).toBeTruthy();
    expect(docsOf(a)).toEqual(['det-imovel']);
    expect(b?.geojson).toBeUndefined();
    expect(docsOf(b)).toEqual([]);
  });
});
