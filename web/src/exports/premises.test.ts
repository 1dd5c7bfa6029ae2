// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { premisesList, type PremisesSection } from './premises';
import type { EngineRequests, JsonObject, ScenarioResult } from '../theses/engine/types';

// The condominium fixture: a land swap entered as equity (locked on IGP-M), two cash holders,
// a swap partner paid half at the take-out and half twelve months later, a post-habite-se rate.
const fixture = JSON.parse(
  readFileSync(fileURLToPath(new URL('../../../engine/tests/fixtures/condominio_permuta.json', import.meta.url)), 'utf8'),
) as EngineRequests['thesis'];

let sections: PremisesSection[];
let indexCount = 0;

beforeAll(async () => {
  (globalThis as unknown as { window: unknown }).window = globalThis;
  const { default: createOrvEngine } = await import('../generated/orv_engine.mjs');
  const engine = await createOrvEngine();
  const data = fixture.tese.data as JsonObject;
  const ask = (name: string, request: unknown): unknown => JSON.parse(engine.call(name, JSON.stringify(request)));
  const result = ask('scenario', { data, property: fixture.property, macro: fixture.macro, include: { statements: [] } }) as ScenarioResult;
  sections = premisesList(result, fixture.property, fixture.macro, (spec) => {
    indexCount += 1;
    return (ask('index-text', { spec }) as { short: string }).short;
  });
});

const item = (titulo: string, label: string) => sections.find((s) => s.titulo === titulo)?.itens.find((i) => i.label === label)?.valor;

describe('premises beside the statement', () => {
  it('lists the sections in order, with the soft costs the scenario stores', () => {
    expect(sections.map((s) => s.titulo)).toEqual([
      'Terreno / Aquisição',
      'Obra & Locação',
      'Soft costs',
      'CRI',
      'Equity & Saída',
      'NOI das valorações',
      'Macro (índices a.a.)',
    ]);
    expect(indexCount).toBeGreaterThanOrEqual(4);
  });

  it.each([
    ['Terreno / Aquisição', 'Valor do terreno', 'R$ 24.000.000'],
    ['Terreno / Aquisição', 'Permuta', '40,00% · travada'],
    ['Terreno / Aquisição', '  Índice permuta', 'IGP-M + 2,00%'],
    ['Terreno / Aquisição', 'Parcelamento', '3 parcelas'],
    ['Obra & Locação', 'Galpão 1', '32.000 m² · R$ 70.400.000 (R$ 2.200/m²)'],
    ['Obra & Locação', 'Pátio de carretas', '15.000 m² · R$ 4.500.000 (R$ 300/m²)'],
    ['Soft costs', 'Custo de Desenvolvimento', '3,00% (terreno+obra)'],
    ['CRI', 'Indexação · obra', 'IPCA + 7,20% (≈ 11,80%/ano)'],
    ['CRI', 'Carência · Duration', '24 · 144 meses (SAC)'],
    ['CRI', 'Reserva de serviço', '2 PMTs extras (híbrido)'],
    ['CRI', 'Zerar na venda', 'sim · multa 0,50%'],
    ['Equity & Saída', 'Take-out', 'mês 42 · venda'],
    ['Equity & Saída', 'Aporte', 'conforme o desembolso'],
    ['Equity & Saída', '  Trevisan Participações', 'permutante · 14,54% · R$ 9.950.000'],
  ])('%s · %s = %s', (titulo, label, valor) => {
    expect(item(titulo, label)).toBe(valor);
  });

  it('writes the swap partner paid after the take-out with the reserve parked for it', () => {
    const later = sections.find((s) => s.titulo === 'Equity & Saída')?.itens.find((i) => i.label.includes('pagamento mês 54'));
    expect(later?.valor).toMatch(/^R\$ [\d.]+ · reserva VP R\$ [\d.]+$/);
  });
});
