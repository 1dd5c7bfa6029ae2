import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createElement, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Indexacao } from '../../engine/types';
import { EngineAnswersProvider } from './engineAnswers';
import { CurveEditor } from './CurveEditor';
import { IndexEditor } from './IndexEditor';
import { SwapFields } from './SwapFields';
import { ScenarioGrid, type GridRow } from './ScenarioGrid';
import { fakeAnswers, slot } from './testing';

afterEach(cleanup);

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

describe('ScenarioGrid', () => {
  const scenarios = [slot(0, { custo: 1000 }), slot(1, { custo: 1100 }), slot(2, {}), slot(3, { custo: 800 })];

  it('labels each cell by row and scenario, writes that scenario and marks deltas against CB', () => {
    const write = vi.fn();
    const rows: GridRow[] = [
      {
        label: 'Custo total',
        kind: 'money',
        read: (s) => s.data.custo as number | undefined,
        // C2 stores nothing: the engine's default (here 1000) stands in, so no delta.
        placeholder: () => 1000,
        write,
      },
      { label: 'Prazo obra', kind: 'month', read: () => 12, suffix: 'm' },
    ];
    render(<ScenarioGrid scenarios={scenarios} rows={rows} focus={1} />);

    expect(screen.getByRole('columnheader', { name: 'C1' }).className).toContain('scn-cyan');
    const c1 = screen.getByLabelText('Custo total · C1') as HTMLInputElement;
    expect(c1.value).toBe('1.100');
    expect((screen.getByLabelText('Custo total · C2') as HTMLInputElement).placeholder).toBe('1.000');
    expect(screen.getByText('▲ +10,00%')).toBeTruthy();
    expect(screen.getByText('▼ -20,00%')).toBeTruthy();
    expect(screen.getAllByText(/[▲▼]/)).toHaveLength(2);

    fireEvent.focus(c1);
    fireEvent.change(c1, { target: { value: '1234,5' } });
    expect(write).toHaveBeenLastCalledWith(1, 1234.5);
    fireEvent.change(c1, { target: { value: '' } });
    expect(write).toHaveBeenLastCalledWith(1, null);

    expect(screen.getByLabelText('Prazo obra · C3').textContent).toBe('12 m');
  });

  it('keeps digits only in a month cell and refuses a value above its maximum', () => {
    const write = vi.fn();
    render(<ScenarioGrid scenarios={scenarios.slice(0, 1)} rows={[{ label: 'Nº de parcelas', kind: 'month', max: 120, read: () => null, write }]} />);
    const cell = screen.getByLabelText('Nº de parcelas · CB') as HTMLInputElement;
    fireEvent.change(cell, { target: { value: '1a2' } });
    expect(cell.value).toBe('12');
    expect(write).toHaveBeenLastCalledWith(0, 12);
    fireEvent.change(cell, { target: { value: '121' } });
    expect(write).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('alert').textContent).toContain('120');
  });
});

function Harness({ initial, onWrite }: { initial: Indexacao; onWrite: (v: Indexacao) => void }) {
  const [value, setValue] = useState(initial);
  return createElement(IndexEditor, {
    label: 'CRI',
    value,
    macro: null,
    onChange: (next: Indexacao) => {
      setValue(next);
      onWrite(next);
    },
  });
}

describe('IndexEditor', () => {
  it('shows the engine-resolved rate and locks the current value of the chosen indexer', async () => {
    const { answers } = fakeAnswers({ ipca: 4.5, cdi: 10.65 });
    const writes: Indexacao[] = [];
    render(
      <EngineAnswersProvider answers={answers}>
        <Harness initial={{ indexer: 'ipca', mode: 'atualizando', spread: 6, manual_rate: null, locked_rate: null }} onWrite={(v) => writes.push(v)} />
      </EngineAnswersProvider>,
    );
    await settle();
    expect(screen.getByText('Efetiva: 10,50% a.a. · IPCA atual. + 6,00%')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Trav.' }));
    await settle();
    expect(writes.at(-1)).toMatchObject({ mode: 'travado', locked_rate: 4.5 });

    // Changing the indexer while locked captures the new indexer's value.
    fireEvent.change(screen.getByLabelText('CRI · Indexador'), { target: { value: 'cdi' } });
    await settle();
    expect(writes.at(-1)).toMatchObject({ indexer: 'cdi', mode: 'travado', locked_rate: 10.65 });
    expect(screen.getByText('Efetiva: 16,65% a.a. · CDI travado + 6,00%')).toBeTruthy();

    // Manual without a rate resolves to nothing, spread or not.
    fireEvent.click(screen.getByRole('button', { name: 'Man.' }));
    await settle();
    expect(writes.at(-1)).toMatchObject({ mode: 'manual', locked_rate: 10.65 });
    expect(screen.getByText('Efetiva: — · CDI manual + 6,00%')).toBeTruthy();
  });
});

describe('CurveEditor', () => {
  it('fills the default S-curve from the engine, clears, and asks for a term first', async () => {
    const { answers, calls } = fakeAnswers();
    const onChange = vi.fn();
    const view = render(
      <EngineAnswersProvider answers={answers}>
        <CurveEditor label="Curva" curva={{ modo: 'valor', meses: [5], mes0: 1 }} months={4} total={1000} onChange={onChange} />
      </EngineAnswersProvider>,
    );
    expect(screen.getByText('Σ 0,60% (ideal 100%) · R$ 6,00 / R$ 1.000,00')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Curva default' }));
    await settle();
    expect(calls).toEqual(['s-curve']);
    expect(onChange).toHaveBeenLastCalledWith({ modo: 'valor', meses: [250, 250, 250, 250], mes0: null });
    fireEvent.click(screen.getByRole('button', { name: 'Limpar' }));
    expect(onChange).toHaveBeenLastCalledWith({ modo: 'valor', meses: [null, null, null, null], mes0: null });

    view.rerender(
      <EngineAnswersProvider answers={answers}>
        <CurveEditor label="Curva" curva={null} months={0} total={1000} onChange={onChange} />
      </EngineAnswersProvider>,
    );
    expect(screen.getByText('Defina o prazo da obra acima para distribuir o desembolso mês a mês.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Distribuir igual' })).toBeNull();
  });
});

describe('SwapFields', () => {
  it.each([
    // owner, stored, what shows, what does not
    ['terreno', { permuta_equity: true }, ['Segue a TIR do negócio — sem índice (sócio ordinário, pega o upside).'], ['Indexação da permuta', 'Permutante recebe']],
    ['item', { permuta_equity: true, permuta_remun_modo: 'travada' }, ['Retorno travado no índice abaixo (preferencial).', 'Retorno travado · indexação'], ['Permutante recebe']],
    ['soft', { permuta_inicio_conforme: true }, ['Indexação da permuta', 'Permutante recebe ≈ R$ 1.50M (base + índice)'], ['Início indexação']],
  ] as const)('%s with %j', (owner, stored, shown, hidden) => {
    const { answers } = fakeAnswers();
    const { container } = render(
      <EngineAnswersProvider answers={answers}>
        <SwapFields owner={owner} label="P" stored={stored} received={1_500_000} onChange={() => undefined} />
      </EngineAnswersProvider>,
    );
    for (const text of shown) expect(container.textContent).toContain(text);
    for (const text of hidden) expect(container.textContent).not.toContain(text);
  });
});
