import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import type { JsonObject, ScenarioResult } from '../../engine/types';
import type { ScenarioSlot } from '../../editors/inputPanel';
import { DiferencasTab } from './DiferencasTab';
import { FEW_SCENARIOS, IDENTICAL } from './differences';

afterEach(cleanup);

const figures = (capexTotal: number) =>
  ({ cc: { capexTotal }, loc: {}, cri: {}, eqc: {}, wf: {}, flux: {}, equityReturns: {} }) as unknown as ScenarioResult;

const slot = (k: number, data: JsonObject, result: ScenarioResult | null): ScenarioSlot => ({
  id: k === 0 ? '__cb__' : `c${k}`,
  nome: k === 0 ? 'CB' : `C${k}`,
  cor: (['amber', 'cyan', 'magenta', 'violet'] as const)[k]!,
  path: `detalhamento.teses.0.data`,
  data,
  normalized: null,
  result,
  error: null,
});

it('waits for every scenario before comparing, so one still running is not a difference', () => {
  const data = { equity: { exit_cap_rate: 8 } };
  const { rerender } = render(<DiferencasTab slots={[slot(0, data, figures(100)), slot(1, data, null)]} />);
  expect(screen.getByText('Calculando…')).toBeTruthy();
  expect(screen.queryByText('Resultado')).toBeNull();

  rerender(<DiferencasTab slots={[slot(0, data, figures(100)), slot(1, data, figures(100))]} />);
  expect(screen.getByText(IDENTICAL)).toBeTruthy();

  rerender(<DiferencasTab slots={[slot(0, data, figures(100)), slot(1, { equity: { exit_cap_rate: 9 } }, figures(120))]} />);
  expect(screen.getByText('2 campo(s) diferem')).toBeTruthy();
  expect(screen.getByText('▲ +20,00%')).toBeTruthy();

  rerender(<DiferencasTab slots={[slot(0, data, null)]} />);
  expect(screen.getByText(FEW_SCENARIOS)).toBeTruthy();
});
