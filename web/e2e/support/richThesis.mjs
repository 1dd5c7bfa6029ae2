// A thesis with most of what the result views show: CB + C1 + C2, a CRI with reserves, a land
// swap entered as equity (the owner becomes a partner), a cap table of two cash holders (one
// locked with a bonus) and a promote. Seeded through the platform API, as a colleague's sync
// would bring it.

export const RICH_PROPERTY_ID = 'imovel-rico';
export const RICH_PROPERTY_NAME = 'Gleba Anhanguera km 31';
export const RICH_THESIS_ID = '5b7c1f7e-2a51-4f0e-9b0e-1d2b8c6a0a16';
export const RICH_THESIS_NAME = 'Condomínio Anhanguera';
export const RICH_SCENARIO_IDS = ['__cb__', '6f1e2d3c-0000-4000-8000-0000000000c1', '6f1e2d3c-0000-4000-8000-0000000000c2'];

/** The base scenario's assumptions. */
export function richBaseData() {
  return {
    terreno: {
      valor: 24000000,
      itbi_pct: 3,
      permuta_pct: 40,
      permuta_equity: true,
      permuta_remun_modo: 'travada',
      permuta_indexacao: { indexer: 'igpm', mode: 'atualizando', spread: 2 },
      permuta_empresa_id: 'c-trevisan',
      permuta_empresa_nome: 'Trevisan Participações',
      parcelamento_modo: 'parcelado',
      diluir: true,
      parcelas: [
        { id: 'pc-0', mes: 0 },
        { id: 'pc-1', mes: 6 },
        { id: 'pc-2', mes: 12 },
      ],
      fonte_financiamento: 'hibrido',
      fonte_cri_pct: 30,
    },
    obras: {
      prazo_meses: 18,
      fonte_financiamento: 'proporcional',
      galpoes: [
        {
          id: 'g-1',
          nome: 'Galpão 1',
          abl_m2: 32000,
          custo_total: 70400000,
          inicio_mes: 1,
          prazo_meses: 16,
          aluguel_m2_mes: 31,
          pagamento_inicio_mes: 18,
          carencia_aluguel_meses: 3,
          prazo_contrato_meses: 120,
          reajuste_indexacao: { indexer: 'ipca', mode: 'atualizando', spread: null },
        },
        {
          id: 'g-2',
          nome: 'Galpão 2',
          abl_m2: 24000,
          custo_total: 55200000,
          inicio_mes: 6,
          prazo_meses: 14,
          aluguel_m2_mes: 30,
          pagamento_inicio_mes: 22,
          prazo_contrato_meses: 120,
          reajuste_indexacao: { indexer: 'ipca', mode: 'atualizando', spread: null },
        },
      ],
      patios: [
        {
          id: 'p-1',
          nome: 'Pátio de carretas',
          abl_m2: 15000,
          custo_total: 4500000,
          inicio_mes: 4,
          prazo_meses: 6,
          aluguel_m2_mes: 9,
          pagamento_inicio_mes: 12,
          prazo_contrato_meses: 120,
        },
      ],
      soft_costs: [
        { id: 'sc-arq', nome: 'Projeto / Arquitetura', pct: 1.2, base: 'obra' },
        { id: 'sc-ger', nome: 'Gerenciamento', pct: 6, base: 'obra', fonte_financiamento: 'hibrido', fonte_cri_pct: 60 },
        { id: 'sc-dev', nome: 'Custo de Desenvolvimento', pct: 3, base: 'terreno_obra' },
      ],
    },
    locacao: {},
    cri: {
      volume_bruto: 110000000,
      fee_estruturacao_pct: 2,
      indexacao: { indexer: 'ipca', mode: 'travado', locked_rate: 4.6, spread: 7.2 },
      carencia_meses: 24,
      duration_meses: 144,
      liberacao_modo: 'conforme_custo',
      periodicidade_chamada: 'mensal',
      dsra_juros_meses: 3,
      dsra_juros_origem: 'cri',
      pmts_extras_n: 2,
      pmts_extras_origem: 'hibrido',
      pmts_extras_cri_pct: 50,
      zerar_na_venda: true,
      pre_pagamento_pct: 0.5,
    },
    equity: {
      exit_cap_rate: 8.5,
      take_out_mes: 42,
      custo_transacao_pct: 2,
      aporte_modo: 'conforme_obra',
      promote_pct: 20,
      pref_indexacao: { indexer: 'ipca', mode: 'travado', locked_rate: 4.6, spread: 6 },
      participantes: [
        { id: 'p-s', papel: 'sponsor', nome: 'Orv Capital', pct: 30 },
        { id: 'p-l', papel: 'lp', nome: 'Family Office Sul', pct: 70, trava: { tir_pct: 18, bonus_pct: 20 } },
      ],
    },
  };
}

/** The thesis: CB, C1 (cheaper exit cap, higher rent) and C2 (dearer works, later exit). */
export function richThesis() {
  const base = richBaseData();
  const c1 = structuredClone(base);
  c1.equity.exit_cap_rate = 8;
  c1.obras.galpoes[0].aluguel_m2_mes = 33;
  const c2 = structuredClone(base);
  c2.obras.galpoes[0].custo_total = 77440000;
  c2.obras.galpoes[1].custo_total = 60720000;
  c2.equity.take_out_mes = 48;
  c2.equity.exit_cap_rate = 9;
  return {
    id: RICH_THESIS_ID,
    name: RICH_THESIS_NAME,
    tipo: 'desenvolvimento',
    created_at: '2026-12-01T12:00:00.000Z',
    data: base,
    cenarios: [
      { id: RICH_SCENARIO_IDS[1], nome: 'C1', data: c1 },
      { id: RICH_SCENARIO_IDS[2], nome: 'C2', data: c2 },
    ],
    notas: [],
    internalCenarios: null,
    internalRoadshow: null,
    internalNotas: null,
  };
}

/** The saved property entry holding the thesis, as `PUT /theses/<id>` takes it. */
export function richPropertyEntry() {
  const stamp = '2026-12-01T12:00:00.000Z';
  const scenario = {
    id: RICH_PROPERTY_ID,
    name: RICH_PROPERTY_NAME,
    terrain_name: RICH_PROPERTY_NAME,
    detalhamento: {
      terrain_name: RICH_PROPERTY_NAME,
      nome: RICH_PROPERTY_NAME,
      area_manual_m2: 98000,
      comercial: { asking_sale_price: 24000000, owner_name: 'Família Trevisan' },
      teses: [richThesis()],
    },
  };
  return { id: RICH_PROPERTY_ID, name: RICH_PROPERTY_NAME, scenario, createdAt: stamp, updatedAt: stamp };
}

/** Stores the property with its thesis through the platform API of a signed-in page. */
export async function seedRichThesis(page, entry = richPropertyEntry()) {
  const status = await page.evaluate(async (record) => {
    const token = localStorage.getItem('orv.central.access.v1');
    const res = await fetch(`/theses/${encodeURIComponent(record.id)}`, {
      method: 'PUT',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(record),
    });
    return res.status;
  }, entry);
  if (status < 200 || status >= 300) throw new Error(`PUT /theses respondeu ${status}`);
  return entry;
}

/**
 * Reloads the signed-in page (so the base hydrates from the platform) and opens the rich
 * thesis from the Teses list; resolves once the editor frame shows it.
 */
export async function openRichThesis(page) {
  await page.reload();
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  if ((await page.locator('.mode-line[data-mode="teses"]').count()) === 0) await page.getByTitle('Mostrar linha Teses').click();
  await page.getByTitle('Voltar para a lista de teses').click();
  await page.locator('.mode-content[data-mode-content="teses"]').waitFor();
  const row = page.locator('.teses-row[data-row-key]', { hasText: RICH_PROPERTY_NAME }).first();
  await row.waitFor({ timeout: 15_000 });
  await row.dblclick();
  await page.locator(`.thesis-frame[data-tese-id="${RICH_THESIS_ID}"]`).waitFor();
}
