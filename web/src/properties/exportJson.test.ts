import { describe, expect, it } from 'vitest';
import { adminExport, dossierSanitize, rowExport, rowExportFileName } from './exportJson';

const fc = (n: number) => ({ type: 'FeatureCollection', features: Array.from({ length: n }, () => ({ type: 'Feature' })) });

describe('JSON exports', () => {
  it('the admin dossier holds counts instead of heavy geometry and no theses', () => {
    const record = {
      id: 'r1',
      name: 'Deal',
      detalhamento: {
        terrain_name: 'Lote A · 7',
        teses: [{ id: 't' }],
        geojson: fc(1),
        cache: {
          hidrografia: { updatedAt: 't', data: { rios: fc(1200), appPolygons: fc(40), raw: 'x', list: [{ geometry: {}, nome: 'a' }] } },
        },
      },
    };
    const { fileName, content } = adminExport(record, new Date(2026, 4, 2, 9, 5));
    expect(fileName).toBe('lote_a_7_imovel_2026-05-02_09-05.json');
    expect(content).toMatchObject({ tipo: 'imovel', imovel: 'Lote A · 7', id: 'r1', deal: 'Deal' });
    const d = content.detalhamento as Record<string, unknown>;
    expect(d.teses).toBeUndefined();
    expect(d.geojson).toEqual(fc(1)); // only the cache is condensed
    expect((d.cache as Record<string, unknown>).hidrografia).toEqual({
      updatedAt: 't',
      data: { rios: { type: 'FeatureCollection', features_count: 1200 }, appPolygons_count: 40, list: [{ nome: 'a' }] },
    });
    expect(dossierSanitize(null)).toBeNull();
    expect(adminExport({ id: 'x', name: ' ' }).content.imovel).toBe('imovel');
  });

  it('the row export names the file and prefers the typed area', () => {
    const entry = {
      id: 's',
      name: 'Salvo',
      createdAt: 'c',
      updatedAt: '2026-01-01T00:00:00Z',
      scenario: {
        id: 'r',
        name: 'Deal',
        detalhamento: {
          terrain_name: 'Galpão Norte / SC',
          area_m2: 100,
          area_manual_m2: 90,
          centroid_lat: -27,
          centroid_lon: -48,
          built_areas: [{ id: 'g', name: 'G1', area_m2: 10 }],
        },
      },
    };
    expect(rowExportFileName(entry)).toBe('imovel_galpao_norte_sc.json');
    expect(adminExport(entry.scenario, new Date(2026, 0, 2, 3, 4)).fileName).toBe('galpao_norte_sc_imovel_2026-01-02_03-04.json');
    expect(rowExport(entry)).toMatchObject({
      identificacao: 'Galpão Norte / SC',
      municipio: null,
      terreno: { area_m2: 90, area_calculada_m2: 100, centroide: { lat: -27, lon: -48 }, geojson: null },
      galpoes: [{ nome: 'G1', area_m2: 10, fonte: null, centroide: null }],
      atualizado_em: '2026-01-01T00:00:00Z',
    });
  });
});
