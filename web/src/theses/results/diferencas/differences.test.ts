import { describe, expect, it } from 'vitest';
import type { JsonObject } from '../../engine/types';
import { differencesTable, FEW_SCENARIOS, IDENTICAL, type DiffScenario, type DiffTable } from './differences';

const sc = (nome: string, data: JsonObject): DiffScenario => ({ nome, data, result: null });

/** The rows as "<group> | <label> | <cell> | <cell>…", Δ in brackets, a differing cell starred. */
function lines(table: DiffTable): string[] {
  if (table.state !== 'rows') return [table.message];
  return table.groups.flatMap((g) =>
    g.rows.map((r) =>
      [g.title, r.label, ...r.cells.map((c) => `${c.differs ? '*' : ''}${c.text}${c.delta ? ` [${c.delta.text}]` : ''}`)].join(' | '),
    ),
  );
}

const ipca = { indexer: 'ipca', mode: 'atualizando', spread: 6 };

describe('differences table', () => {
  const cases: { name: string; scenarios: DiffScenario[]; expected: string[] }[] = [
    {
      name: 'one scenario asks for more',
      scenarios: [sc('CB', { terreno: { valor: 1 } })],
      expected: [FEW_SCENARIOS],
    },
    {
      name: 'values apart by less than a cent are equal; a field no row reads does not count',
      scenarios: [
        sc('CB', { terreno: { valor: 1_000_000 }, obras: { galpoes: [] }, equity: { valuation_noi_mes: 30 } }),
        sc('C1', { terreno: { valor: 1_000_000.004 }, obras: {}, equity: { valuation_noi_mes: 48 } }),
      ],
      expected: [IDENTICAL],
    },
    {
      name: 'a change below 0,05 % shows the row without a Δ; larger ones show it',
      scenarios: [
        sc('CB', { terreno: { valor: 1000, itbi_pct: 2 } }),
        sc('C1', { terreno: { valor: 1000.4, itbi_pct: 2 } }),
        sc('C2', { terreno: { valor: 1000, itbi_pct: 3 } }),
      ],
      expected: ['Terreno | Valor do terreno | R$ 1.0k | *R$ 1.0k | R$ 1.0k', 'Terreno | ITBI | 2,00% | 2,00% | *3,00% [▲ +50,00%]'],
    },
    {
      name: 'land swap remuneration, instalments and sources print as texts',
      scenarios: [
        sc('CB', { terreno: { permuta_pct: 20, permuta_equity: true, parcelamento_modo: 'avista', fonte_financiamento: 'equity' } }),
        sc('C1', {
          terreno: {
            permuta_pct: 20,
            permuta_indexacao: { indexer: 'igpm', mode: 'travado', locked_rate: 4.125 },
            parcelamento_modo: 'parcelado',
            diluir: false,
            parcelas: [
              { mes: 0, pct: 50 },
              { mes: 6, valor: 1_500_000 },
            ],
            fonte_financiamento: 'hibrido',
            fonte_cri_pct: 40,
          },
        }),
        sc('C2', {
          terreno: {
            permuta_pct: 20,
            permuta_equity: true,
            permuta_remun_modo: 'travada',
            parcelamento_modo: 'parcelado',
            fonte_financiamento: 'proporcional',
          },
        }),
      ],
      expected: [
        'Terreno | Permuta · remuneração | Equity direta · TIR | *Credor · IGP-M travado 4,13% | *Equity travada · sem índice',
        'Terreno | Parcelamento | À vista | *m0:50% · m6:R$1.50M | *Parcelado',
        'Terreno | Fonte do terreno | Equity | *Híbrido 40% | *Proporcional',
      ],
    },
    {
      name: 'a warehouse in one scenario only: its rows, named by the first name given, "—" where absent',
      scenarios: [
        sc('CB', { obras: { galpoes: [{ id: 'g1', nome: 'Galpão A', custo_total: 5_000_000 }] } }),
        sc('C1', {
          obras: {
            galpoes: [
              { id: 'g1', nome: 'Galpão A', custo_total: 5_000_000 },
              { id: 'g2', nome: '', abl_m2: 1000, curva: { modo: 'pct', meses: [30, null, 70, null] } },
            ],
          },
          locacao: { aluguel_galpao_m2_mes: 25, reajuste_indexacao: ipca },
        }),
        sc('C2', { obras: { galpoes: [{ id: 'g1', nome: 'Galpão A', custo_total: 5_000_000 }, { id: 'g2', nome: 'Doca' }] } }),
      ],
      expected: [
        // The thesis-wide lease values fill the items that leave them empty.
        'Galpões | Galpão A · Aluguel (R$/m²) | — | *25,00 | —',
        'Galpões | Galpão A · Indexação aluguel | — | *IPCA + 6,00% | —',
        'Galpões | Doca · ABL (m²) | — | *1.000,00 | —',
        'Galpões | Doca · Início obra (mês) | — | *0 | *0',
        'Galpões | Doca · Curva desembolso | — | *% · 30/0/70 | *Linear',
        'Galpões | Doca · Aluguel (R$/m²) | — | *25,00 | —',
        'Galpões | Doca · Pagamento início (mês) | — | *0 | *0',
        'Galpões | Doca · Prazo contrato (m) | — | *0 | *0',
        'Galpões | Doca · Indexação aluguel | — | *IPCA + 6,00% | —',
        'Galpões | Doca · Carência aluguel (m) | — | *0 | *0',
      ],
    },
    {
      name: 'soft costs by id, CRI reserves and rates, equity modes',
      scenarios: [
        sc('CB', { cri: { volume_bruto: 10_000_000 }, equity: { exit_cap_rate: 8 } }),
        sc('C1', {
          obras: {
            soft_costs: [
              { id: 'sc-arq', nome: 'Projeto / Arquitetura', pct: 1, base: 'obra' },
              { id: 'sc-ger', nome: 'Gerenciamento', pct: null, valor: 250_000, permuta: true, permuta_equity: true },
              { id: 'sc-tax', nome: 'Taxas e Emolumentos', pct: 1, base: 'obra', fonte_financiamento: 'cri' },
              { id: 'sc-dev', nome: 'Custo de Desenvolvimento', pct: 3.5, base: 'terreno_obra' },
            ],
          },
          cri: {
            volume_bruto: 12_000_000,
            indexacao: { indexer: 'cdi', mode: 'atualizando', spread: 1.5 },
            dsra_juros_meses: 6,
            dsra_juros_origem: 'hibrido',
            dsra_juros_cri_pct: 30,
            zerar_na_venda: true,
            pre_pagamento_pct: 2,
          },
          equity: { exit_cap_rate: 7.5, aporte_modo: 'conforme_obra' },
        }),
      ],
      expected: [
        'Soft costs | Gerenciamento · Valor | 8% da obra | *R$ 250.0k',
        'Soft costs | Gerenciamento · Permuta | — | *100% · equity direta (TIR)',
        'Soft costs | Taxas e Emolumentos · Fonte | Equity | *CRI',
        'CRI | Volume | R$ 10.00M | *R$ 12.00M [▲ +20,00%]',
        'CRI | Indexador do CRI | IPCA | *CDI + 1,50%',
        'CRI | Zerar na venda | Não | *Sim · pré-pag. 2%',
        'CRI | Reserva DSRA | — | *6m · Híbrido 30%',
        'Equity | Aporte | Total no início | *Conforme a obra',
        'Equity | Exit cap | 8,00% | *7,50% [▼ -6,25%]',
      ],
    },
  ];

  it.each(cases)('$name', ({ scenarios, expected }) => {
    expect(lines(differencesTable(scenarios))).toEqual(expected);
  });

  it('counts the differing fields across every group', () => {
    const table = differencesTable([
      sc('CB', { terreno: { itbi_pct: 2 }, equity: { take_out_mes: 36 } }),
      sc('C1', { terreno: { itbi_pct: 3 }, equity: { take_out_mes: 48 } }),
    ]);
    expect(table.state === 'rows' && table.countText).toBe('2 campo(s) diferem');
  });
});
