import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { JsonObject, NormalizedScenario } from '../../engine/types';
import type { ScenarioSlot } from '../inputPanel';
import { TerrenoPanel } from './TerrenoPanel';

afterEach(cleanup);

const OWNER = '<img src=x onerror="alert(1)">Fazenda & Cia';

/** The engine's reading of a scenario, reduced to what the Terreno tab reads. */
function normalized(terreno: JsonObject): NormalizedScenario {
  return {
    data: {
      tipo: 'desenvolvimento',
      terreno: { fonte_financiamento: 'equity', itbi_fonte_financiamento: 'equity', parcelamento_modo: 'avista', diluir: true, ...terreno },
      obras: { soft_costs: [], galpoes: [], patios: [] },
      locacao: {},
      cri: {},
      equity: { participantes: [] },
      retrofit: null,
    },
    softCosts: [],
    softTotal: 0,
  };
}

function slot(id: string, nome: string, cor: ScenarioSlot['cor'], data: JsonObject, read: JsonObject): ScenarioSlot {
  return { id, nome, cor, path: `detalhamento.teses.0.${id}`, data, normalized: normalized(read), result: null, error: null };
}

// CB has its own land; C1 stores only a 30 % swap and reads price, area and owner from the property.
const initial = (): ScenarioSlot[] => [
  slot('__cb__', 'CB', 'amber', { terreno: { valor: 2_000_000, area_total_m2: 10_000 }, cri: { volume_bruto: 1 } }, { valor: 2_000_000, area_total_m2: 10_000 }),
  slot('c1', 'C1', 'cyan', { terreno: { permuta_pct: 30 }, obras: { galpoes: [] } }, { valor: 1_000_000, area_total_m2: 10_000, permuta_pct: 30, owner_name: OWNER }),
];

interface Write {
  i: number;
  group: string;
  value: JsonObject;
}

function Harness({ writes }: { writes: Write[] }) {
  const [scenarios, setScenarios] = useState(initial);
  return (
    <TerrenoPanel
      tab="terreno"
      thesis={{ id: 't1', name: 'Tese' }}
      property={{}}
      scenarios={scenarios}
      focus={1}
      isAdmin={false}
      writeThesis={() => {}}
      writeGroup={(i, group, value) => {
        writes.push({ i, group, value });
        // The frame stores the group; the engine's reading of the rest stays as it was.
        setScenarios((list) =>
          list.map((s, k) => {
            if (k !== i) return s;
            const read = { ...(s.normalized?.data.terreno ?? {}), ...value };
            return { ...s, data: { ...s.data, [group]: value }, normalized: normalized(read) };
          }),
        );
      }}
    />
  );
}

const type = (name: string, text: string) => fireEvent.change(screen.getByLabelText(name), { target: { value: text } });
const last = (writes: Write[]) => writes[writes.length - 1]!;

describe('Terreno panel', () => {
  it('writes whole land groups per scenario, completes instalments and flags them above 100 %', () => {
    const writes: Write[] = [];
    const { container } = render(<Harness writes={writes} />);

    // The owner is text, whatever it contains.
    expect(screen.getByText(OWNER)).toBeTruthy();
    expect(container.querySelector('img')).toBeNull();

    // "Valor / m²" of C1: price = 150 × 10.000 m², merged into C1's stored group only.
    type('Valor / m² · C1', '150');
    expect(last(writes)).toEqual({ i: 1, group: 'terreno', value: { permuta_pct: 30, valor: 1_500_000 } });
    expect(writes.every((w) => w.i === 1)).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Parcelado' }));
    expect(last(writes).value.parcelamento_modo).toBe('parcelado');
    // Cash part: 1.500.000 × (1 − 30 %).
    expect(screen.getByText('R$ 1.050.000,00')).toBeTruthy();

    // The count applies when the field is left, not on every digit.
    const count = screen.getByLabelText('Nº de parcelas');
    fireEvent.focus(count);
    fireEvent.change(count, { target: { value: '3' } });
    const before = writes.length;
    fireEvent.focusOut(count);
    expect(writes.length).toBe(before + 1);
    expect(last(writes).value.parcelas).toHaveLength(3);
    expect(screen.getByText('R$ 350.000,00 por parcela · mês 0 a 2')).toBeTruthy();

    fireEvent.click(screen.getByRole('switch', { name: 'Diluir igualmente nas parcelas' }));
    type('Parcelas · C1 · 1 · %', '60');
    type('Parcelas · C1 · 2 · Valor', '525000');
    type('Parcelas · C1 · 3 · Mês', '12');
    const parcelas = last(writes).value.parcelas as JsonObject[];
    expect(parcelas).toEqual([
      { id: 'pc-0', mes: 0, valor: 630_000, pct: 60 },
      { id: 'pc-1', mes: 1, valor: 525_000, pct: 50 },
      { id: 'pc-2', mes: 12, valor: null, pct: null },
    ]);
    // 110 % of the cash part: flagged, and kept as typed.
    expect(screen.getByText('Total das parcelas: 110,00% · R$ 1.155.000,00')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe('Acima de 100% da parte em dinheiro — revise as parcelas.');

    // Fewer instalments keep the first ones where they were.
    fireEvent.focus(count);
    fireEvent.change(count, { target: { value: '2' } });
    fireEvent.focusOut(count);
    expect(last(writes).value.parcelas).toEqual(parcelas.slice(0, 2));
    fireEvent.focus(count);
    fireEvent.change(count, { target: { value: '1' } });
    fireEvent.focusOut(count);
    expect(screen.getByText('Total das parcelas: 60,00% · R$ 630.000,00')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    // Above 120 the field says why and leaving it keeps the instalments.
    const writesBefore = writes.length;
    fireEvent.focus(count);
    fireEvent.change(count, { target: { value: '15' } });
    fireEvent.change(count, { target: { value: '150' } });
    fireEvent.focusOut(count);
    expect(writes.length).toBe(writesBefore);
    expect(screen.getByRole('alert').textContent).toBe('No máximo 120 — confira o número.');
    // Every write carried the rest of C1's land group along.
    expect(last(writes).value).toMatchObject({ permuta_pct: 30, valor: 1_500_000, parcelamento_modo: 'parcelado', diluir: false });
  });

  it('shows no instalment editor for a full swap', () => {
    render(<Harness writes={[]} />);
    fireEvent.change(screen.getByLabelText('Permuta · C1'), { target: { value: '100' } });
    expect(screen.getByText('Permuta de 100% — sem pagamento em dinheiro a parcelar.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Parcelado' })).toBeNull();
  });
});
