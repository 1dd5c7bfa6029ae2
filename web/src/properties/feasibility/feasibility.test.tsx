import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { formatPct } from '../../common/format';
import { treeFromCache, type DocumentsTree } from '../../documents';
import { createEngineClient } from '../../theses/engine/engineClient';
import { cacheWrite, detalhamentoOf } from '../record/derived';
import type { Json } from '../record/shape';
import { propertyView, propertyViewStore } from '../store/propertyViewStore';
import { setAtPath } from '../store/workspaceTabsStore';
import { FeasibilityScreen } from './FeasibilityScreen';
import { clampPermuta, headerState, patioShown, snapshotOnOpen, softPctFromValue, totalFromM2, withoutPatio } from './inputs';
import type { FeasibilityEngine, FeasibilityRequest } from './useFeasibility';

let engine: FeasibilityEngine;

beforeAll(async () => {
  const { default: createOrvEngine } = await import('../../generated/orv_engine.mjs');
  const module = await createOrvEngine();
  const call = createEngineClient({ call: (name, text) => Promise.resolve(module.call(name, text)) });
  engine = (request) => call('feasibility', request);
});

beforeEach(() => propertyView.setViabDocId(null));
afterEach(cleanup);

const VIAB_ID = '__viabilidade_brasil__';
const snapshot = (id: string, viab: Json) => ({
  id,
  name: `Viabilidade ${id}`,
  folderId: VIAB_ID,
  filename: '',
  mime: 'application/x-viabilidade',
  size: 0,
  added_at: '2026-01-01T00:00:00.000Z',
  geo: false,
  kind: 'viabilidade' as const,
  viab,
});
const tree = (docs: ReturnType<typeof snapshot>[], openViabId: string | null = null): DocumentsTree => ({
  folders: [{ id: VIAB_ID, name: 'Viabilidade Brasil', parentId: null }],
  docs,
  seeded: true,
  cleanedV2: true,
  openViabId,
});

describe('feasibility input rules', () => {
  const a = { tempo_saida_meses: 24 };
  const b = { tempo_saida_meses: 36 };
  const cases: [string, () => unknown, unknown][] = [
    ['R$/m² × area, to the cent', () => totalFromM2(123.47, 1234.567), 152431.99],
    ['R$/m² without an area writes nothing', () => totalFromM2(100, null), null],
    ['soft R$ ÷ works × 100, 2 decimals', () => softPctFromValue(33_333, 1_000_000), 3.33],
    ['soft R$ without works writes nothing', () => softPctFromValue(1000, 0), null],
    ['swap above 100 %', () => clampPermuta(150), 100],
    ['swap cleared', () => clampPermuta(null), null],
    ['yard hidden without fields', () => patioShown({ patio_prazo_obra_meses: 6 }, false), false],
    ['yard shown by its rent', () => patioShown({ aluguel_patio_m2: 0 }, false), true],
    ['yard shown once added', () => patioShown({}, true), true],
    [
      'removing the yard clears area, cost, rent and term only',
      () => withoutPatio({ abl_patio_m2: 1, patio_custo_obra_m2: 2, aluguel_patio_m2: 3, patio_prazo_meses: 4, patio_prazo_obra_meses: 5, patio_inicio_pagamento_mes: 6 }),
      { patio_prazo_obra_meses: 5, patio_inicio_pagamento_mes: 6 },
    ],
    ['header without an open snapshot', () => headerState(tree([snapshot('s1', a)]), null, a).kind, 'none'],
    ['header of an open snapshot, same inputs', () => headerState(tree([snapshot('s1', a)]), 's1', a), { kind: 'open', doc: snapshot('s1', a), edited: false }],
    ['header of an open snapshot, other inputs', () => headerState(tree([snapshot('s1', a)]), 's1', b), { kind: 'open', doc: snapshot('s1', a), edited: true }],
    ['header of a removed snapshot', () => headerState(tree([]), 's1', a).kind, 'none'],
    ['opens the last opened snapshot while it exists', () => snapshotOnOpen(tree([snapshot('s1', a), snapshot('s2', b)], 's2'), a), 's2'],
    ['else the one holding the current inputs', () => snapshotOnOpen(tree([snapshot('s1', b), snapshot('s2', a)], 'gone'), a), 's2'],
    ['else none', () => snapshotOnOpen(tree([snapshot('s1', b)]), a), null],
  ];
  it.each(cases)('%s', (_name, run, expected) => {
    expect(run()).toEqual(expected);
  });
});

/** The screen over a record held in memory, as the workspace tab holds it. */
function Host({ initial, onRecord }: { initial: Json; onRecord?: (record: Json) => void }) {
  const [record, setRecord] = useState(initial);
  const write = (path: string, value: unknown) =>
    setRecord((current) => {
      const next = setAtPath(current, path, value);
      onRecord?.(next);
      return next;
    });
  const updateTree = (change: (t: DocumentsTree) => DocumentsTree) =>
    setRecord((current) => {
      const next = setAtPath(current, ...cacheWrite('projetos', change(treeFromCache(detalhamentoOf(current).cache))));
      onRecord?.(next);
      return next;
    });
  return <FeasibilityScreen record={record} write={write} updateTree={updateTree} engine={engine} />;
}

const property = (viabilidade: Json, extra: Json = {}): Json => ({
  id: 'p1',
  detalhamento: { area_manual_m2: 20_000, comercial: { asking_sale_price: 5_000_000 }, viabilidade, ...extra },
});
const galpao = (fields: Json) => ({ id: 'g1', abl_m2: 10_000, custo_obra_m2: 2000, aluguel_m2: 30, prazo_obra_meses: 12, ...fields });
const tile = (label: string) => screen.getByRole('group', { name: label }).textContent?.replace(label, '');
const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, text: string) => fireEvent.change(input(label), { target: { value: text } });
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe('feasibility screen with the engine', () => {
  it.each([
    {
      name: '10 M land with a 30 % swap',
      viab: { valor_total_terreno: 10_000_000, permuta_pct: 30, receita_galpoes: [galpao({})], tempo_saida_meses: 24 },
      tiles: { Terreno: 'R$ 7 mi', Permuta: 'R$ 3 mi', Obra: 'R$ 20 mi', 'Aluguel/ano': 'R$ 3,6 mi' },
      rows: ['8,00%', '8,50%', '9,00%', '9,50%', '10,00%'],
      base: '9,00%',
    },
    {
      name: 'range 8–10 with a base of 9.2',
      viab: { receita_galpoes: [galpao({})], tempo_saida_meses: 24, cap_rate_base: 9.2 },
      tiles: { Terreno: 'R$ 5 mi', 'Valor saída': 'R$ 39,1 mi' },
      rows: ['8,00%', '8,50%', '9,00%', '9,50%', '10,00%'],
      base: '9,00%',
    },
    {
      name: 'min 10 and max 8',
      viab: { receita_galpoes: [galpao({})], tempo_saida_meses: 24, cap_rate_min: 10, cap_rate_max: 8 },
      tiles: {},
      rows: ['8,00%', '8,50%', '9,00%', '9,50%', '10,00%'],
      base: '9,00%',
    },
    {
      name: 'no exit month',
      viab: { receita_galpoes: [galpao({})] },
      tiles: { 'TIR saída': '—', CAPEX: 'R$ 27,5 mi' },
      rows: null,
      base: null,
    },
  ])('$name', async ({ viab, tiles, rows, base }) => {
    render(<Host initial={property(viab)} />);
    await waitFor(() => expect(tile('CAPEX')).not.toBe('—'));
    for (const [label, value] of Object.entries(tiles)) expect(tile(label), label).toBe(value);
    if (rows === null) {
      expect(screen.getByText('Preencha galpão/pátio, cap rate e tempo de saída para calcular a TIR.')).toBeTruthy();
      return;
    }
    const table = screen.getByRole('table');
    const labels = within(table).getAllByRole('rowheader').map((h) => h.textContent);
    expect(labels).toEqual(rows);
    const outlined = table.querySelectorAll('td.is-base-cell');
    expect(outlined).toHaveLength(1);
    expect(outlined[0]?.closest('tr')?.querySelector('th')?.textContent).toBe(base);
    expect(table.querySelectorAll('tr')[0]?.children[3]?.textContent).toBe('Base');
    expect(outlined[0]?.parentElement?.children[3]).toBe(outlined[0]);
  });

  it('the swap options change the land at month 0 and the value at the sale', async () => {
    // The rent starts after the exit, so it counts only in the exit month.
    const viab = {
      valor_total_terreno: 10_000_000,
      permuta_pct: 100,
      receita_galpoes: [galpao({ aluguel_m2: 1, inicio_pagamento_mes: 30 })],
      tempo_saida_meses: 24,
    };
    const ask = (options: FeasibilityRequest['options']) =>
      engine({ viabilidade: viab, property: { landArea: 20_000, askingSalePrice: 5_000_000 }, options });
    render(<Host initial={property(viab)} />);
    const withSwap = await ask({ considerarPermuta: true });
    await waitFor(() => expect(tile('TIR saída')).toBe(formatPct(withSwap.exitIrr, 1)));

    fireEvent.click(screen.getByLabelText('Considerar permuta'));
    const whole = await ask({ considerarPermuta: false });
    expect(whole.terrenoMes0).toBe(10_000_000);
    await waitFor(() => expect(tile('TIR saída')).toBe(formatPct(whole.exitIrr, 1)));
    expect((screen.getByLabelText('Desembolso da permuta na venda') as HTMLInputElement).disabled).toBe(true);

    // Settling a R$ 10 M swap out of a R$ 1,3 M sale: the flow never turns positive.
    fireEvent.click(screen.getByLabelText('Considerar permuta'));
    fireEvent.click(screen.getByLabelText('Desembolso da permuta na venda'));
    await waitFor(() => expect(tile('TIR saída')).toBe('—'));
    expect(within(screen.getByRole('table')).getAllByRole('cell').map((c) => c.textContent)).toEqual(Array(25).fill('—'));
  });

  it('derives the land total, the soft-cost share and the swap share from what is typed', async () => {
    let last: Json = {};
    render(<Host initial={property({ area_terreno_m2: 1234.567, receita_galpoes: [galpao({})] })} onRecord={(r) => (last = r)} />);
    const viab = () => (last.detalhamento as Json).viabilidade as Json;
    await waitFor(() => expect(screen.getByLabelText('Resumo do CAPEX').textContent).toContain('Soft R$ 2,5 mi'));

    type('R$/m²', '123,47');
    expect(viab().valor_total_terreno).toBe(152431.99);
    await settle();
    type('Gerenciamento · R$', '333.330');
    expect(viab().soft_gerenciamento_pct).toBe(1.67);
    type('Permuta', '150');
    expect(viab().permuta_pct).toBe(100);
  });

  it('disables the derived fields without an area or works', async () => {
    render(<Host initial={property({ receita_galpoes: [galpao({ abl_m2: null })] }, { area_manual_m2: null })} />);
    await settle();
    expect(input('R$/m²').disabled).toBe(true);
    expect(input('R$/m²').placeholder).toBe('área?');
    expect(input('Projeto Arquitetura · R$').disabled).toBe(true);
    expect(input('Projeto Arquitetura · R$').placeholder).toBe('obra?');
  });

  it('adds a first warehouse, then a yard, and removes the yard', async () => {
    let last: Json = {};
    render(<Host initial={property({})} onRecord={(r) => (last = r)} />);
    const viab = () => (last.detalhamento as Json).viabilidade as Json;
    await settle();
    const first = (viab().receita_galpoes as Json[])[0];
    expect(first).toMatchObject({ abl_m2: null, custo_obra_m2: null, aluguel_m2: null, prazo_meses: null });
    expect(typeof first?.id).toBe('string');
    expect(screen.queryByRole('button', { name: 'Remover galpão' })).toBeNull();

    fireEvent.click(screen.getByTitle('Adicionar pátio'));
    type('Pátio · ABL', '2.000');
    type('Pátio · Prazo de Obra', '6');
    expect(viab()).toMatchObject({ abl_patio_m2: 2000, patio_prazo_obra_meses: 6 });
    fireEvent.click(screen.getByRole('button', { name: 'Remover pátio' }));
    expect(viab().abl_patio_m2).toBeUndefined();
    expect(viab().patio_prazo_obra_meses).toBe(6);
    expect(screen.queryByRole('region', { name: 'Pátio' })).toBeNull();
  });

  it('saves a snapshot, marks it edited, and replaces it in place', async () => {
    let last: Json = {};
    render(<Host initial={property({ receita_galpoes: [galpao({})] })} onRecord={(r) => (last = r)} />);
    await settle();
    expect(screen.getByText('· não salvo')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Salvar como Documento' }));
    const saved = treeFromCache(detalhamentoOf(last).cache);
    const doc = saved.docs[0]!;
    expect(doc.name).toMatch(/^Viabilidade \d{2}\/\d{2}\/\d{4} \d{2}:\d{2}$/);
    expect(saved.folders.map((f) => f.name)).toContain('Viabilidade Brasil');
    expect(saved.openViabId).toBe(doc.id);
    expect(propertyViewStore.getState().viabDocId).toBe(doc.id);
    const salvar = screen.getByRole('button', { name: 'Salvar' }) as HTMLButtonElement;
    expect(salvar.disabled).toBe(true);
    expect(salvar.title).toBe(`Substituir "${doc.name}" na pasta Viabilidade Brasil`);

    type('Tempo de saída', '30');
    expect(screen.getByText('• editado')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Salvar' }));
    const replaced = treeFromCache(detalhamentoOf(last).cache).docs;
    expect(replaced).toHaveLength(1);
    expect(replaced[0]).toMatchObject({ id: doc.id, name: doc.name, added_at: doc.added_at, viab: { tempo_saida_meses: 30 } });
    expect(screen.queryByText('• editado')).toBeNull();
  });

  it('opens on the snapshot holding the current inputs', async () => {
    const viab = { receita_galpoes: [galpao({})], tempo_saida_meses: 24 };
    const cache = { projetos: { updatedAt: '2026-01-01T00:00:00.000Z', data: tree([snapshot('s1', { tempo_saida_meses: 1 }), snapshot('s2', viab)], 'gone') } };
    render(<Host initial={property(viab, { cache })} />);
    await settle();
    expect(propertyViewStore.getState().viabDocId).toBe('s2');
    expect(screen.getByText(/Viabilidade s2/)).toBeTruthy();
  });
});
