import { describe, expect, it } from 'vitest';
import { newPropertyRecord } from './defaults';
import { migrateProperty } from './migrate';
import {
  fileSlug,
  fileStamp,
  propertyAbl,
  propertyDisplayName,
  propertyLandArea,
  propertyMunicipality,
  propertyUf,
  readCacheData,
  terrainRemoved,
} from './derived';

describe('new record and migration', () => {
  it('starts with the fixed defaults and fresh ids', () => {
    const a = newPropertyRecord(new Date('2026-03-04T23:59:00Z'));
    const b = newPropertyRecord();
    expect(a.id).not.toBe(b.id);
    expect(a.name).toBe('Novo imóvel');
    expect(a.detalhamento).toBeUndefined();
    expect(a).toMatchObject({
      lifecycle: { created_at: '2026-03-04', status: 'sourcing', display_name: 'Novo imóvel' },
      contract: { primary_term_months: 120, contract_start_month: 19, rent_components: [{ component_name: 'Galpão' }] },
      acquisition: { itbi_rate: 0.04 },
      equity: { investors: [{ legal_name: 'Investidor 1' }], default_preferred_return_annual: 0.08 },
      asset: { location: { country: 'BR' }, physical: { buildings: [{ name: 'Galpão 1', construction_duration_months: 18 }] } },
    });
  });

  it('drops only settings.deal_start_date and leaves other records as the same object', () => {
    const clean = { id: 'x', settings: { currency: 'BRL' } };
    expect(migrateProperty(clean)).toBe(clean);
    const old = { id: 'x', other: { a: 1 }, settings: { currency: 'BRL', deal_start_date: '2020-01-01' } };
    const migrated = migrateProperty(old);
    expect(migrated).toEqual({ id: 'x', other: { a: 1 }, settings: { currency: 'BRL' } });
    expect(migrated.other).toBe(old.other);
    expect(old.settings.deal_start_date).toBe('2020-01-01');
  });
});

describe('derived values', () => {
  const analise = (data: unknown) => ({ cache: { analise: { updatedAt: '2026-01-01', data } } });

  it.each([
    [{ name: 'Deal', detalhamento: { terrain_name: '  Lote A ' } }, 'Lote A'],
    [{ name: ' Deal ', detalhamento: { terrain_name: null } }, 'Deal'],
    [{ name: '  ', detalhamento: { terrain_name: '   ' } }, 'Salvo'],
  ])('display name %#', (record, expected) => {
    expect(propertyDisplayName(record, 'Salvo')).toBe(expected);
  });

  it('resolves municipality and UF in their own orders', () => {
    const record = {
      asset: { location: { city: 'Cidade', state: 'XX' } },
      detalhamento: analise({ geo: { municipality: 'Geo', state: 'Santa Catarina' }, muni: { nome: 'Muni', uf: 'SC' } }),
    };
    expect(propertyMunicipality(record)).toBe('Geo');
    expect(propertyUf(record)).toBe('SC');
    const typed = { detalhamento: { ...analise({ overrides: { municipio: 'Ov', uf: 'PR' } }), municipality: ' Manual ', region: '' } };
    expect(propertyMunicipality(typed)).toBe('Manual');
    expect(propertyUf(typed)).toBe('PR');
    expect(propertyUf({ asset: { location: { state: 'MG' } } })).toBe('MG');
    expect(propertyMunicipality({})).toBe('');
  });

  it('reads a cache entry without updatedAt as no result', () => {
    expect(readCacheData({ detalhamento: { cache: { analise: { data: { x: 1 } } } } }, 'analise')).toBeNull();
    expect(readCacheData({ detalhamento: analise({ x: 1 }) }, 'analise')).toEqual({ x: 1 });
  });

  it.each([
    ['typed ABL of 0 wins over the sum', { built_area_total_m2: 0, built_areas: [{ area_m2: 10 }] }, 0],
    ['sum of manual-else-computed areas', { built_areas: [{ area_m2: 10, area_manual_m2: 30 }, { area_m2: 5 }, {}] }, 35],
    ['a zero sum is no ABL', { built_areas: [{ area_m2: 0 }] }, null],
    ['no built areas', {}, null],
  ])('ABL: %s', (_label, detalhamento, expected) => {
    expect(propertyAbl({ detalhamento })).toBe(expected);
  });

  it('land area prefers the typed value', () => {
    expect(propertyLandArea({ detalhamento: { area_m2: 100, area_manual_m2: 80 } })).toBe(80);
    expect(propertyLandArea({ detalhamento: { area_m2: 100 } })).toBe(100);
    expect(propertyLandArea({})).toBeNull();
  });

  it.each([
    ['Lote A · Setor 7', 'lote_a_setor_7'],
    ['__Galpão--Norte__', 'galp_o--norte'],
    ['***', 'arquivo'],
    ['', 'arquivo'],
  ])('fileSlug(%j) = %j', (text, expected) => {
    expect(fileSlug(text)).toBe(expected);
  });

  it('fileStamp uses local two-digit fields', () => {
    expect(fileStamp(new Date(2026, 0, 5, 7, 3))).toBe('2026-01-05_07-03');
  });

  it('removing the terrain keeps the area and only the document tree', () => {
    const d = terrainRemoved({
      area_m2: 500,
      geojson: { type: 'FeatureCollection', features: [] },
      centroid_lat: 1,
      point_manual: true,
      cache: { projetos: { updatedAt: 't', data: [] }, analise: { updatedAt: 't', data: {} } },
    });
    expect(d).toMatchObject({ area_m2: 500, geojson: null, centroid_lat: null, point_manual: false });
    expect(d.cache).toEqual({ projetos: { updatedAt: 't', data: [] } });
    expect(terrainRemoved({ cache: { analise: {} } }).cache).toBeNull();
  });
});
