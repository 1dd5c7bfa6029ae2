import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ScenarioSlot } from '../../editors/inputPanel';
import { slot } from '../../editors/kit/testing';
import { ResultsPane } from './ResultsPane';
import { testResult } from './testResult';

afterEach(cleanup);

// No series in these answers: the charts show their messages, so no chart chunk loads here.
const answered = (i: number, tir: number): ScenarioSlot => ({ ...slot(i, {}), result: testResult({ equityReturns: { tirEquity: tir } }) });

function comparisonHeads(): string[] {
  const table = document.querySelector('.comparison-table')!;
  return [...table.querySelectorAll('thead th')].map((h) => h.textContent ?? '').filter(Boolean);
}

describe('results pane', () => {
  it('hides scenarios down to the last one, whose toggle is then disabled with its reason', () => {
    render(<ResultsPane scenarios={[answered(0, 10), answered(1, 12), answered(2, 9)]} focus={0} onOpenAnalysis={() => {}} />);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Resumo da tese · 3 cenários · Δ vs CB');
    expect(comparisonHeads()).toEqual(['CB', 'C1', 'C2']);
    // C1's TIR against CB's.
    expect(document.querySelector('[data-row="tirEquity"] [data-scenario="c1"]')?.textContent).toBe('12,00%▲ +20,00%');

    const toggles = within(screen.getByRole('group', { name: 'Cenários visíveis' }));
    fireEvent.click(toggles.getByRole('switch', { name: 'C1' }));
    expect(comparisonHeads()).toEqual(['CB', 'C2']);
    fireEvent.click(toggles.getByRole('switch', { name: 'CB' }));
    expect(comparisonHeads()).toEqual(['C2']);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Resumo da tese');
    // Still measured against CB while CB is hidden.
    expect(document.querySelector('[data-row="tirEquity"] [data-scenario="c2"]')?.textContent).toBe('9,00%▼ -10,00%');

    const last = toggles.getByRole('switch', { name: 'C2' }) as HTMLButtonElement;
    expect(last.disabled).toBe(true);
    expect(last.title).toBe('ao menos um cenário deve ficar visível');
    expect((toggles.getByRole('switch', { name: 'CB' }) as HTMLButtonElement).disabled).toBe(false);
    // The capital structure follows the first visible scenario when the focused one is hidden.
    expect(screen.getByRole('region', { name: 'Estrutura de capital · C2' })).toBeTruthy();
  });

  it('opens the analysis window in each mode and shows each chart\'s message without inputs', () => {
    const open = vi.fn();
    render(<ResultsPane scenarios={[answered(0, 10)]} focus={0} onOpenAnalysis={open} />);
    expect(screen.queryByRole('group', { name: 'Cenários visíveis' })).toBeNull();
    const buttons = within(screen.getByRole('group', { name: 'Análise da tese' }));
    for (const label of ['Equity', 'CRI', 'Fluxo de Caixa']) fireEvent.click(buttons.getByRole('button', { name: label }));
    expect(open.mock.calls).toEqual([['equity'], ['cri'], ['fluxo']]);
    for (const text of [
      'Defina o prazo e o custo da obra (aba Obras) para ver a curva.',
      'Defina o volume e os prazos do CRI (aba CRI) para ver o saldo.',
      'Preencha exit cap, mês de saída, início do aluguel/NOI e o equity necessário (abas Locação · CRI · Equity) para ver a curva-J.',
      'Preencha o NOI (aba Locação) e o serviço do CRI para ver a cobertura mês a mês.',
      'Preencha exit cap, NOI e o volume do CRI para ver o LTV ao longo do tempo.',
    ])
      expect(screen.getByText(text)).toBeTruthy();
  });
});
