// @vitest-environment node
import { beforeAll, describe, expect, it } from 'vitest';
import { rankingEntry } from './model/rankingEntry';

let call: (name: string, request: unknown) => unknown;

beforeAll(async () => {
  (globalThis as unknown as { window: unknown }).window = globalThis;
  const { default: createOrvEngine } = await import('../generated/orv_engine.mjs');
  const engine = await createOrvEngine();
  call = (name, request) => JSON.parse(engine.call(name, JSON.stringify(request))) as unknown;
});

const thesis = (id: string, rent: number) => ({
  id,
  name: `Tese ${id}`,
  data: {
    terreno: { valor: 9_000_000 },
    obras: { prazo_meses: 12, galpoes: [{ id: 'g', abl_m2: 20_000, custo_total: 40_000_000, aluguel_m2_mes: rent, prazo_contrato_meses: 120 }] },
    equity: { exit_cap_rate: 8.5, take_out_mes: 36 },
  },
  cenarios: [{ id: `${id}-c1`, nome: 'C1', data: { obras: { galpoes: [{ id: 'g', abl_m2: 20_000, custo_total: 38_000_000, aluguel_m2_mes: rent + 2 }] } } }],
  internalCenarios: null,
});

const heavy = { type: 'FeatureCollection', features: Array.from({ length: 200 }, (_, i) => ({ type: 'Feature', properties: { i }, geometry: { type: 'Point', coordinates: [i, i] } })) };

// Every place the ranking takes a name, a place, an area or a figure from, beside heavy caches.
const entries = [
  {
    id: 'a',
    name: 'Salvo A',
    scenario: {
      id: 'a',
      name: 'Registro A',
      asset: { location: { city: 'Cajamar', state: 'SP' }, fotos: heavy },
      detalhamento: {
        tipologias: ['Galpão logístico'],
        area_m2: 81_000,
        geojson: heavy,
        built_areas: [{ id: 'b1', area_m2: 12_000, geojson: heavy }, { id: 'b2', area_manual_m2: 9_000 }],
        comercial: { asking_sale_price: 12_000_000, owner_name: 'Família Prado', notas: 'x'.repeat(5000) },
        cache: { hidrografia: { data: heavy }, analise: { data: { overrides: { municipio: 'Cajamar' }, geo: { state: 'SP' }, muni: { nome: 'Cajamar', uf: 'SP' }, extra: heavy } } },
        teses: [thesis('t1', 28), thesis('t2', 34)],
      },
    },
  },
  {
    id: 'b',
    name: 'Salvo B',
    scenario: {
      id: 'b',
      terrain_name: 'Gleba B',
      detalhamento: { nome: 'Gleba Betim', municipality: 'Betim', region: 'MG', tipologia: 'Terreno', area_manual_m2: 60_000, built_area_total_m2: 15_000, teses: [thesis('t3', 22)] },
    },
  },
  { id: 'c', name: 'Sem detalhamento', scenario: { id: 'c' } },
];

describe('the ranking request', () => {
  it('gives the same ranking as the whole saved records, at a fraction of the size', () => {
    const whole = call('ranking', { properties: entries, macro: null });
    const trimmed = entries.map(rankingEntry);
    expect(call('ranking', { properties: trimmed, macro: null })).toEqual(whole);
    expect(JSON.stringify(trimmed).length).toBeLessThan(JSON.stringify(entries).length / 5);
  });
});
