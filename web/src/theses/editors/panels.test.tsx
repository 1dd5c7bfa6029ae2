import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { JsonObject } from '../engine/types';
import { scenarioData } from './buildings';
import { InputPanel } from './InputPanel';
import type { InputTabKey } from './inputPanel';
import { EngineAnswersProvider } from './kit';
import { fakeAnswers, slot } from './kit/testing';

afterEach(cleanup);

/** The frame in miniature: slots built from the thesis, every write applied to it. */
function Frame({ tab, initial, focus = 0, log }: { tab: InputTabKey; initial: JsonObject; focus?: number; log: string[] }) {
  const [thesis, setThesis] = useState(initial);
  const scenarios = scenarioData(thesis).map((data, i) => slot(i, data));
  const cenarios = (thesis.cenarios ?? []) as JsonObject[];
  return (
    <EngineAnswersProvider answers={fakeAnswers().answers}>
      <InputPanel
        tab={tab}
        thesis={thesis}
        property={{}}
        scenarios={scenarios}
        focus={focus}
        isAdmin={false}
        writeThesis={(next) => {
          log.push('thesis');
          setThesis(next);
        }}
        writeGroup={(i, group, value) => {
          log.push(`group ${i} ${group}`);
          setThesis((t) =>
            i === 0
              ? { ...t, data: { ...(t.data as JsonObject), [group]: value } }
              : { ...t, cenarios: cenarios.map((c, k) => (k === i - 1 ? { ...c, data: { ...(c.data as JsonObject), [group]: value } } : c)) },
          );
        }}
      />
      <output data-testid="thesis">{JSON.stringify(thesis)}</output>
    </EngineAnswersProvider>
  );
}

const stored = (): JsonObject => JSON.parse(screen.getByTestId('thesis').textContent ?? '{}') as JsonObject;
const obrasAt = (i: number) => scenarioData(stored())[i]!.obras as JsonObject;

const type = (label: string, text: string) => {
  const input = screen.getByLabelText(label);
  fireEvent.focus(input);
  fireEvent.change(input, { target: { value: text } });
  fireEvent.blur(input);
};

const thesis = (): JsonObject => ({
  id: 't',
  name: 'Desenvolvimento Galpão BTS',
  data: { obras: { galpoes: [{ id: 'g1', nome: 'Galpão 1', abl_m2: 10000, custo_total: null }] } },
  cenarios: [
    { id: 'c1', nome: 'C1', data: { obras: { galpoes: [{ id: 'g1', nome: 'Galpão 1', abl_m2: 12000 }], patio_abl_m2: 500, patio_custo_total: 90000 } } },
    { id: 'c2', nome: 'C2', data: {} },
  ],
});

describe('Obras panel', () => {
  it('writes cost per m² as the cost, and a scenario lacking the warehouse gets it', () => {
    const log: string[] = [];
    render(<Frame tab="obras" initial={thesis()} log={log} />);
    type('Custo / m² · C1', '2500');
    expect(obrasAt(1).galpoes).toEqual([{ id: 'g1', nome: 'Galpão 1', abl_m2: 12000, custo_total: 30_000_000 }]);
    // C1's old yard fields are left alone by a warehouse write.
    expect(obrasAt(1).patio_abl_m2).toBe(500);
    // C2 has no ABL: its cost per m² cannot be typed; its cost can, and brings the warehouse.
    expect((screen.getByLabelText('Custo / m² · C2') as HTMLInputElement).disabled).toBe(true);
    type('Custo total · C2', '1000000');
    expect(obrasAt(2).galpoes).toEqual([{ id: 'g1', nome: 'Galpão 1', custo_total: 1_000_000 }]);
    type('Custo total · CB', '25000000');
    expect(screen.getAllByText('▲ +20,00%').length).toBeGreaterThan(0);
    expect(log.every((w) => w.endsWith(' obras'))).toBe(true);
  });

  it('renames, adds and deletes across every scenario through one thesis write', () => {
    const log: string[] = [];
    render(<Frame tab="obras" initial={thesis()} focus={1} log={log} />);
    type('Nome do galpão', 'Galpão Norte');
    expect(scenarioData(stored()).map((d) => ((d.obras as JsonObject | undefined)?.galpoes as JsonObject[] | undefined)?.[0]?.nome)).toEqual([
      'Galpão Norte',
      'Galpão Norte',
      undefined,
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'pátio' }));
    // The focused C1 already has its legacy yard: the new one is "Pátio 2", and the legacy fields move into the list.
    expect(obrasAt(1).patios).toMatchObject([{ id: '__patio_legacy__', nome: 'Pátio' }, { nome: 'Pátio 2' }]);
    expect(obrasAt(1)).not.toHaveProperty('patio_abl_m2');
    expect(obrasAt(0).patios).toMatchObject([{ nome: 'Pátio 2' }]);
    expect(screen.getByRole('tab', { name: 'Pátio 2' }).getAttribute('aria-selected')).toBe('true');
    fireEvent.click(screen.getByTitle('Excluir este pátio (em todos os cenários)'));
    expect(obrasAt(0).patios).toEqual([]);
    expect(obrasAt(1).patios).toMatchObject([{ id: '__patio_legacy__' }]);
    expect(log.every((w) => w === 'thesis')).toBe(true);
  });

  it('copies the default soft costs on the first edit and stores a typed value as a percentage', () => {
    const log: string[] = [];
    render(<Frame tab="obras" initial={thesis()} log={log} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Soft costs' }));
    type('Soft cost Gerenciamento · %', '7,12345');
    expect(obrasAt(0).soft_costs).toEqual([
      { id: 'sc-arq', nome: 'Projeto / Arquitetura', pct: 1, base: 'obra' },
      { id: 'sc-ger', nome: 'Gerenciamento', pct: 7.1234, base: 'obra', valor: null },
      { id: 'sc-tax', nome: 'Taxas e Emolumentos', pct: 1, base: 'obra' },
      { id: 'sc-dev', nome: 'Custo de Desenvolvimento', pct: 3.5, base: 'terreno_obra' },
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'soft cost' }));
    expect((obrasAt(0).soft_costs as JsonObject[]).at(-1)).toMatchObject({ nome: 'Novo custo', pct: null });
    expect(obrasAt(1)).not.toHaveProperty('soft_costs');
  });

  it('breaks the cost into items and shows what is left as "Outros"', () => {
    render(<Frame tab="obras" initial={thesis()} log={[]} />);
    type('Custo total · CB', '1000');
    fireEvent.click(screen.getByRole('button', { name: 'Item' }));
    type('Item Novo item · Valor', '1200');
    expect(screen.getByText(/Outros R\$ -200,00/).textContent).toContain('· itens > custo total');
    fireEvent.click(screen.getByTitle('pagar este item em permuta'));
    expect(screen.getByText('Entra como equity (permutante vira sócio)')).toBeTruthy();
    const item = (obrasAt(0).galpoes as JsonObject[])[0]!.custo_itens as JsonObject[];
    expect(item).toMatchObject([{ nome: 'Novo item', valor: 1200, seguir_obra: true, permuta: true }]);
  });
});

describe('Locação panel', () => {
  it('edits rent per scenario and the focused scenario’s steps', () => {
    render(<Frame tab="locacao" initial={thesis()} log={[]} />);
    type('Aluguel / m²·mês · CB', '25,5');
    expect(screen.getByLabelText('Aluguel / mês · CB').textContent).toBe('R$ 255.000,00');
    fireEvent.click(screen.getByRole('button', { name: 'Travado (degraus)' }));
    fireEvent.click(screen.getByRole('button', { name: 'Faixa' }));
    type('Faixa 1 · R$/m²·mês', '30');
    fireEvent.click(screen.getByRole('button', { name: 'Faixa' }));
    const g = (obrasAt(0).galpoes as JsonObject[])[0]!;
    expect(g.aluguel_modo).toBe('travado');
    expect((g.aluguel_degraus as JsonObject[]).map(({ de, ate, valor_m2 }) => ({ de, ate, valor_m2 }))).toEqual([
      { de: 0, ate: 11, valor_m2: 30 },
      { de: 12, ate: 23, valor_m2: 30 },
    ]);
    // The steps and the mode belong to the focused scenario only.
    expect(obrasAt(1)).toEqual({ galpoes: [{ id: 'g1', nome: 'Galpão 1', abl_m2: 12000 }], patio_abl_m2: 500, patio_custo_total: 90000 });
  });

  it('turns the rent index on and off for the focused scenario', () => {
    render(<Frame tab="locacao" initial={thesis()} log={[]} />);
    expect(screen.getByText('Indexação do cenário em foco (CB) — troque o foco no topo p/ editar a de outro cenário.')).toBeTruthy();
    expect(screen.getByText('Sem reajuste — aluguel nominal.')).toBeTruthy();
    fireEvent.click(screen.getByRole('switch', { name: 'Indexação do Aluguel' }));
    expect((obrasAt(0).galpoes as JsonObject[])[0]!.reajuste_indexacao).toEqual({ indexer: 'ipca', mode: 'atualizando', spread: null, manual_rate: null, locked_rate: null });
    expect(within(screen.getByRole('group', { name: 'Indexação do Aluguel · Modo' })).getByRole('button', { name: 'Atual.' })).toBeTruthy();
    fireEvent.click(screen.getByRole('switch', { name: 'Indexação do Aluguel' }));
    expect((obrasAt(0).galpoes as JsonObject[])[0]!.reajuste_indexacao).toBeNull();
  });
});
