import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { createEngineClient } from '../../engine/engineClient';
import type { JsonObject } from '../../engine/types';
import type { ScenarioSlot } from '../inputPanel';
import { TerrenoPanel } from './TerrenoPanel';

// The land tab on the real engine: defaults and migrations come from its `normalize` answer and
// are shown, not written.
let engineCall: ReturnType<typeof createEngineClient>;

beforeAll(async () => {
  const { default: createOrvEngine } = await import('../../../generated/orv_engine.mjs');
  const engine = await createOrvEngine();
  engineCall = createEngineClient({ call: (name, text) => Promise.resolve(engine.call(name, text)) });
});

afterEach(cleanup);

const property = {
  detalhamento: { area_m2: 62_000, comercial: { asking_sale_price: 18_000_000, owner_name: 'Agropecuária Boa Vista Ltda' } },
};

async function slots(datas: JsonObject[]): Promise<ScenarioSlot[]> {
  const tese = { id: 't', data: datas[0], cenarios: datas.slice(1).map((data, k) => ({ id: `c${k + 1}`, nome: `C${k + 1}`, data })) };
  const answer = await engineCall('thesis', { tese, property, macro: null, include: { statements: [] } });
  return Promise.all(
    answer.scenarios.map(async (s, i) => ({
      id: s.id,
      nome: s.nome,
      cor: (['amber', 'cyan', 'magenta', 'violet'] as const)[i]!,
      path: `detalhamento.teses.0.${i === 0 ? 'data' : `cenarios.${i - 1}.data`}`,
      data: datas[i]!,
      normalized: await engineCall('normalize', { data: datas[i]!, property }),
      result: s.result,
      error: null,
    })),
  );
}

describe('Terreno panel on the engine', () => {
  it('shows the property defaults and the legacy land source, and writes only what is edited', async () => {
    // CB is an older thesis: only "the CRI pays the land" was stored. C1 has its own ITBI.
    const scenarios = await slots([{ cri: { usado_terreno: true } }, { terreno: { itbi_pct: 3 } }]);
    const writes: { i: number; group: string; value: JsonObject }[] = [];
    render(
      <TerrenoPanel
        tab="terreno"
        thesis={{}}
        property={property}
        scenarios={scenarios}
        focus={0}
        isAdmin={false}
        writeThesis={() => {}}
        writeGroup={(i, group, value) => writes.push({ i, group, value })}
      />,
    );
    // Price and area from the property, as placeholders; R$/m² from them.
    expect((screen.getByLabelText('Valor · CB') as HTMLInputElement).placeholder).toMatch(/^18\.000\.000(,00)?$/);
    expect((screen.getByLabelText('Área total · CB') as HTMLInputElement).placeholder).toMatch(/^62\.000(,00)?$/);
    expect((screen.getByLabelText('Valor / m² · C1') as HTMLInputElement).value).toBe('290,32');
    expect(screen.getByLabelText('Valor ITBI · C1').textContent).toBe('R$ 540.000,00');
    expect(screen.getByText('Agropecuária Boa Vista Ltda')).toBeTruthy();
    // The legacy flag reads as the proportional split: "Híbrido" with no share.
    const land = screen.getByRole('group', { name: 'Fonte do terreno' });
    expect(land.querySelector('[aria-pressed="true"]')?.textContent).toBe('Híbrido');
    const itbi = screen.getByRole('group', { name: 'Fonte do ITBI' });
    expect(itbi.querySelector('[aria-pressed="true"]')?.textContent).toBe('Equity');

    fireEvent.change(screen.getByLabelText('Permuta · CB'), { target: { value: '10' } });
    expect(writes).toEqual([{ i: 0, group: 'terreno', value: { permuta_pct: 10 } }]);
  });
});
