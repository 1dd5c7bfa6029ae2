import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { createEngineClient } from '../engine/engineClient';
import type { JsonObject, NormalizedScenario } from '../engine/types';
import { InputPanel } from './InputPanel';
import type { InputTabKey } from './inputPanel';
import { EngineAnswersProvider, createEngineAnswers, type EngineCall } from './kit';
import { slot } from './kit/testing';

afterEach(cleanup);

let engineCall: EngineCall;

beforeAll(async () => {
  const { default: createOrvEngine } = await import('../../generated/orv_engine.mjs');
  const engine = await createOrvEngine();
  engineCall = createEngineClient({ call: (name, text) => Promise.resolve(engine.call(name, text)) });
});

// An older scenario: rent and lease terms only thesis-wide, the yard in the old single fields.
const legacy: JsonObject = {
  locacao: { aluguel_galpao_m2_mes: 27, aluguel_patio_m2_mes: 8, prazo_contrato_meses: 120 },
  obras: { galpoes: [{ id: 'g1', nome: 'Galpão A', abl_m2: 1000, custo_total: 5_000_000 }], patio_abl_m2: 300, patio_custo_total: 90_000 },
};

async function show(tab: InputTabKey) {
  const normalized: NormalizedScenario = await engineCall('normalize', { data: legacy, property: null });
  render(
    <EngineAnswersProvider answers={createEngineAnswers(engineCall)}>
      <InputPanel
        tab={tab}
        thesis={{ id: 't', data: legacy }}
        property={{}}
        scenarios={[slot(0, legacy, normalized)]}
        focus={0}
        isAdmin={false}
        writeGroup={() => undefined}
        writeThesis={() => undefined}
      />
    </EngineAnswersProvider>,
  );
}

describe('editors read migrations through the engine', () => {
  it('Locação shows the thesis-wide rent and term as the warehouse defaults and lists the old yard', async () => {
    await show('locacao');
    expect((screen.getByLabelText('Aluguel / m²·mês · CB') as HTMLInputElement).placeholder).toBe('27');
    expect((screen.getByLabelText('Prazo contrato · CB') as HTMLInputElement).placeholder).toBe('120');
    expect(screen.getByLabelText('Aluguel / mês · CB').textContent).toBe('R$ 27.000,00');
    expect(screen.getByRole('tab', { name: 'Pátio' })).toBeTruthy();
  });

  it('Obras values the default soft costs on the engine’s bases', async () => {
    await show('obras');
    screen.getByRole('tab', { name: 'Soft costs' }).click();
    expect((await screen.findByLabelText('Soft cost Gerenciamento · Valor') as HTMLInputElement).value).toBe('407.200,00');
    expect(screen.getByText('Total soft costs: R$ 687.150,00')).toBeTruthy();
  });
});
