import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { JsonObject, NormalizedScenario, ScenarioResult } from '../../engine/types';
import type { ScenarioSlot } from '../inputPanel';
import { EquityPanel } from './EquityPanel';

afterEach(cleanup);

const investidor = { id: 'lp', papel: 'lp', nome: 'Investidor', pct: 100, empresa_id: null, trava: null };

const normalized: NormalizedScenario = {
  data: {
    tipo: 'desenvolvimento',
    terreno: {},
    obras: { soft_costs: [], galpoes: [], patios: [] },
    locacao: {},
    cri: {},
    equity: { participantes: [investidor], take_out_mes: 36 },
    retrofit: null,
  },
  softCosts: [],
  softTotal: 0,
};

// The engine's figures the tab reads: a cash investor and the land owner who swapped into equity.
const result = {
  cap: {
    cashEquity: 6_000_000,
    permEquityTotal: 3_000_000,
    totalEquity: 9_000_000,
    pctSum: 100,
    participants: [
      { key: 'lp', nome: 'Investidor', papel: 'lp', isCash: true, cashShare: 1, capital: 6_000_000, ownershipPct: 66.67, empresaId: null, trava: null, modo: null, prefIndexacao: null },
      { key: 'perm:Terreno', nome: 'Terreno', papel: 'permutante', isCash: false, cashShare: 0, capital: 3_000_000, ownershipPct: 33.33, empresaId: null, trava: null, modo: 'direta', prefIndexacao: null },
    ],
  },
  eqc: { devMargin: 1, yoc: 10, devSpread: 2, equityNec: 6_000_000, ltc: 60, ltv: 50, noiAnual: 1_200_000, yocNoiMes: 30, yocNoiMesDefault: 30 },
  flux: { valMonthDefault: 49, valMonth: 49, noiValuationMensal: 100_000 },
  loc: { ablGalpao: 20_000 },
  equityReturns: { tirEquity: 18.5, moicEquity: 2.1 },
} as unknown as ScenarioResult;

function Harness({ writes }: { writes: JsonObject[] }) {
  const [data, setData] = useState<JsonObject>({ equity: { take_out_mes: 36 } });
  const slot: ScenarioSlot = { id: '__cb__', nome: 'CB', cor: 'amber', path: 'detalhamento.teses.0.data', data, normalized, result, error: null };
  return (
    <EquityPanel
      tab="equity"
      thesis={{}}
      property={{}}
      scenarios={[slot]}
      focus={0}
      isAdmin={false}
      writeThesis={() => {}}
      writeGroup={(_, group, value) => {
        writes.push(value);
        setData((d) => ({ ...d, [group]: value }));
      }}
    />
  );
}

describe('Equity panel', () => {
  it('stores the default investor on the first cap-table edit and plans the swap partner’s payout', () => {
    const writes: JsonObject[] = [];
    render(<Harness writes={writes} />);
    expect(screen.getByText('R$ 6.000.000,00 · 66,67%')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Travar' })).toBeNull(); // one cash participant

    fireEvent.click(screen.getByRole('button', { name: '+ Participante' }));
    const parts = writes[writes.length - 1]!.participantes as JsonObject[];
    expect(parts[0]).toEqual(investidor);
    expect(parts[1]).toMatchObject({ papel: 'lp', nome: 'Novo participante', pct: 0, trava: null });
    expect(writes[writes.length - 1]!.take_out_mes).toBe(36);

    // Typing a name keystroke after keystroke reads what was just stored.
    const name = screen.getByLabelText('Equity · CB · Participante 2 · Empresa');
    fireEvent.change(name, { target: { value: 'G' } });
    fireEvent.change(name, { target: { value: 'Gestora <b>X</b>' } });
    expect((writes[writes.length - 1]!.participantes as JsonObject[])[1]!.nome).toBe('Gestora <b>X</b>');

    fireEvent.click(screen.getAllByRole('button', { name: 'Travar' })[1]!);
    expect((writes[writes.length - 1]!.participantes as JsonObject[])[1]!.trava).toEqual({ tir_pct: 25, bonus_pct: 20 });

    // The land owner is paid at the take-out unless a plan moves it.
    expect(screen.getByText('Recebe no take-out (mês 36). Adicione parcelas p/ mudar — pra frente rende parking, pra trás antecipa.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '+ Parcela' }));
    expect(writes[writes.length - 1]!.permutante_saida).toEqual([
      { key: 'perm:Terreno', parcelas: [{ id: expect.any(String) as string, mes: 36, pct: 100 }], forma: 'caixa' },
    ]);
    fireEvent.change(screen.getByLabelText('Equity · CB · Terreno · Parcela 1 · Mês'), { target: { value: '48' } });
    expect(screen.getByRole('switch', { name: 'Índice de parking (reserva pra frente)' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'remover parcela 1' }));
    // Nothing left to plan: the entry goes, the rest of the group stays.
    const lastWrite = writes[writes.length - 1]!;
    expect(lastWrite.permutante_saida).toEqual([]);
    expect((lastWrite.participantes as JsonObject[])[1]!.nome).toBe('Gestora <b>X</b>');
  });
});
