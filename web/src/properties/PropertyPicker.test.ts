import { describe, expect, it } from 'vitest';
import { pickerMatches, pickerSummary } from './PropertyPicker';

const entry = (detalhamento: Record<string, unknown>) => ({
  id: 'p',
  name: 'Salvo',
  createdAt: '',
  updatedAt: '',
  scenario: { id: 'r', name: 'Deal', detalhamento },
});

describe('property picker', () => {
  it('searches name, municipality and type but not the UF', () => {
    const e = entry({ terrain_name: 'Lote Norte', municipality: 'Itajaí', region: 'SC', tipologia: 'Terreno' });
    expect(['lote', 'itajai', 'TERR'].map((q) => pickerMatches(e, q))).toEqual([true, true, true]);
    expect(pickerMatches(e, 'sc')).toBe(false);
  });

  it.each([
    [{ tipologia: 'Terreno', municipality: 'Itajaí', region: 'SC', area_m2: 12000.4, teses: [{}, {}] }, 'Terreno · Itajaí/SC · 12.000 m² · 2 teses'],
    [{ built_area_total_m2: 800, teses: [{}] }, 'ABL 800 m² · 1 tese'],
    [{}, 'sem tese'],
  ])('card line %#', (d, expected) => {
    expect(pickerSummary(entry(d))).toBe(expected);
  });
});
