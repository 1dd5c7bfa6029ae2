// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { JsonObject, SavedPropertyEntry } from '../theses/engine/types';
import { portfolioJsonDocument, thesisJsonDocument } from './exports';
import { fixture, testEngine } from './testing';

const bts = fixture('bts_cri.json');
const property = {
  detalhamento: { ...(bts.property as { detalhamento: object }).detalhamento, terrain_name: 'Lote 4', teses: [bts.tese] },
};

describe('thesis JSON', { timeout: 120_000 }, () => {
  it('holds every scenario with inputs, results without the scenario itself, and the analysis', async () => {
    const engine = await testEngine();
    const doc = await thesisJsonDocument({
      thesis: { ...bts.tese, notas: [{ id: 'n1', text: 'ok' }] },
      property,
      imovel: 'Lote 4',
      macro: bts.macro,
      cenarioId: null,
      engine,
    });
    expect(Object.keys(doc)).toEqual(['tipo', 'gerado_em', '_legenda', 'macro', 'imovel', 'tese']);
    expect(doc.tipo).toBe('tese');
    expect(Object.keys(doc._legenda)).toEqual([
      'moeda',
      'percentuais',
      'tempo',
      'cri_reservas',
      'area',
      'series',
      'estrutura',
      'reajuste_aluguel',
      'valor_saida',
      'yoc_dev',
      'retorno_equity',
      'analise_cri',
      'analise_equity',
      'macro',
    ]);
    // The property without its theses: they are in `tese`.
    expect(doc.imovel).toEqual({ nome: 'Lote 4', detalhamento: expect.not.objectContaining({ teses: expect.anything() }) });
    expect(doc.tese.notas).toEqual([{ id: 'n1', text: 'ok' }]);
    expect(doc.tese.cenarios.map((c) => c.cenario)).toEqual(['CB', 'C1']);
    const cb = doc.tese.cenarios[0]!;
    expect(cb.input).toBe(bts.tese.data);
    expect(cb.tipo).toBeNull();
    expect(cb.resultados).not.toHaveProperty('cn');
    expect(cb.resultados.equityReturns.tirEquity).toBe(25.89);
    expect(cb.analise.equity.retorno.tir_aa_agregada).toBe(25.89);
    expect(Object.keys(cb.analise)).toEqual(['equity', 'cri', 'demonstrativo', 'funding']);

    const one = await thesisJsonDocument({ thesis: bts.tese, property, imovel: 'Lote 4', macro: null, cenarioId: 'c1', engine });
    expect(one.tese.cenarios.map((c) => c.cenario)).toEqual(['C1']);
    expect([one.macro, one.tese.notas]).toEqual([null, null]);
  });
});

describe('portfolio JSON', { timeout: 120_000 }, () => {
  const entry: SavedPropertyEntry = { id: 'p-bts', name: 'BTS', scenario: property };
  const itens = [
    { savedId: 'p-bts', teseId: String(bts.tese.id), cenarioId: '__cb__', offset: 0 },
    { savedId: 'p-bts', teseId: String(bts.tese.id), cenarioId: 'c1', offset: 12 },
  ];

  async function documentFor(portfolio: JsonObject & { itens: typeof itens }) {
    const engine = await testEngine();
    const answer = await engine('portfolio', { portfolio, properties: [entry], macro: bts.macro });
    return portfolioJsonDocument({ portfolio, answer, properties: [entry], macro: bts.macro, engine });
  }

  it('portfolio structure: each thesis shifted by its start, no single CRI', async () => {
    const doc = await documentFor({ nome: 'Sul', itens, criModo: 'portfolio' });
    expect(Object.keys(doc)).toEqual(['tipo', 'gerado_em', '_legenda', 'macro', 'portfolio', 'consolidado', 'empresas', 'cri_unico']);
    expect(doc.portfolio).toMatchObject({ nome: 'Sul', cri_modo: 'portfolio', saida_modo: null, n_teses: 2 });
    expect(doc.portfolio.teses.map((t) => [t.offset, t.take_out_mes, t.tir_aa])).toEqual([
      [0, 36, 25.89],
      [12, 52, expect.any(Number)],
    ]);
    expect(doc.portfolio.teses[0]!.pico_equity).toBe(Math.round(doc.portfolio.teses[0]!.pico_equity!));
    expect(doc.cri_unico).toBeNull();
    expect(doc.consolidado.funding.cri_fracao_proporcional).toBeNull();
    expect(doc.consolidado.series_mes_a_mes.noi.length).toBeGreaterThan(200);
  });

  it('single CRI, aligned exit: the structure and its one take-out', async () => {
    const criUnico = {
      volume_bruto: 120000000,
      fee_estruturacao_pct: 2,
      indexacao: { indexer: 'ipca', mode: 'atualizando', spread: 7.5 },
      carencia_meses: 30,
      duration_meses: 150,
      dsra_juros_meses: 3,
    };
    const doc = await documentFor({ nome: 'Sul', itens, criModo: 'unico', criUnico });
    expect(doc.portfolio.saida_modo).toBe('alinhado');
    const single = doc.cri_unico!;
    expect(single.config).toEqual(criUnico);
    expect(single.estrutura).toMatchObject({ volume: 120000000, carencia_meses: 30, amortizacao_meses: 150, prazo_total_meses: 180 });
    expect(single.estrutura.reservas.dsra_juros).toMatchObject({ meses: 3, origem: 'cri' });
    expect(single.estrutura.reservas.capitalizar_juros).toBe(false);
    expect(single.saida).toMatchObject({ modo: 'alinhado', take_out_mes: 52 });
    expect(typeof doc.consolidado.funding.cri_fracao_proporcional).toBe('number');
  });
});
