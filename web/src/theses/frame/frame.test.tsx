import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { propertyStore } from '../../properties/store/propertyStore';
import { workspaceTabs } from '../../properties/store/workspaceTabsStore';
import { INITIAL_SESSION, sessionStore } from '../../session/store/sessionStore';
import type { TeamUser } from '../../session/teamUser';
import { TesesMode } from '../TesesMode';

// Figures that follow the data, so the strip can be seen to show the engine's answer as it is.
// Whole answers (the results pane reads more than the strip), empty beyond these figures.
vi.mock('../engine/engineClient', async () => {
  const { testResult } = await import('../results/pane/testResult');
  return {
    engineCall: vi.fn(async (name: string, request: Record<string, unknown>) => {
      const figures = (data: { equity?: { exit_cap_rate?: number } }) =>
        testResult({
          equityReturns: { tirEquity: (data.equity?.exit_cap_rate ?? 0) * 2 + 0.004, moicEquity: 1.8765 },
          eqc: { equityNec: 4_250_000, ltc: 61.5 },
          cc: { capexTotal: 12_540_000 },
          flux: { dscrMin: null },
        });
      if (name === 'normalize') return { data: request.data };
      if (name === 'analysis-export') return { analise: { equity: null } };
      if (name === 'scenario') return figures(request.data as never);
      const tese = request.tese as { data: never; cenarios: { data: never }[] };
      return { scenarios: [tese.data, ...tese.cenarios.map((c) => c.data)].map((d) => ({ result: figures(d) })) };
    }),
  };
});

function reset() {
  for (const tab of workspaceTabs.store.getState().tabs) workspaceTabs.closeTab(tab.id);
  for (const p of propertyStore.list()) propertyStore.applyRemoteDelete(p.id);
  workspaceTabs.switchToGeral();
  workspaceTabs.refreshSavedList();
}

beforeEach(() => {
  reset();
  vi.stubGlobal('fetch', vi.fn(async () => new Response(null, { status: 204 })));
});
afterEach(() => {
  cleanup();
  reset();
  vi.unstubAllGlobals();
});

const thesis = {
  id: 't1',
  name: 'Desenvolvimento <b>BTS</b>',
  tipo: 'desenvolvimento',
  created_at: '2026-01-02T00:00:00Z',
  data: { equity: { exit_cap_rate: 6.17 } },
};

function openThesis(teseId = 't1') {
  const saved = propertyStore.save('Lote A', { id: 'r-a', name: 'Lote A', detalhamento: { terrain_name: 'Lote A', teses: [thesis] } });
  act(() => {
    workspaceTabs.refreshSavedList();
    workspaceTabs.openSaved(saved.id);
    workspaceTabs.openTese(teseId);
  });
}

const storedThesis = () => (workspaceTabs.activeTab()?.scenario.detalhamento as { teses: Record<string, unknown>[] }).teses[0]!;
const chips = () => screen.getAllByRole('button', { pressed: undefined }).filter((b) => b.className === 'scenario-chip-name').map((b) => b.textContent);

describe('thesis editor frame', () => {
  it('shows the tabs, the engine figures, and runs the scenario operations through the workspace', async () => {
    openThesis();
    render(<TesesMode macro={null} />);
    const tabs = within(screen.getByRole('tablist', { name: 'Abas da tese' })).getAllByRole('tab');
    expect(tabs.map((t) => t.textContent)).toEqual([
      'Imóvel', 'Implantação', 'Terreno', 'Obras', 'Locação', 'CRI', 'Equity', 'Resultado', 'Diferenças', 'Notas', 'Roadshow', 'Internal',
    ]);
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Terreno');
    // The name is text, never markup.
    expect(screen.getByText('Desenvolvimento <b>BTS</b>')).toBeTruthy();

    const figure = (key: string) => document.querySelector(`[data-figure="${key}"]`)?.textContent;
    await vi.waitFor(() => expect(figure('tirEquity')).toBe('12,34% a.a.'));
    expect([figure('moic'), figure('equityNec'), figure('capex'), figure('ltc'), figure('dscrMin')]).toEqual([
      '1,88x', 'R$ 4,3 mi', 'R$ 12,5 mi', '61,50%', '—',
    ]);

    // The first extra scenario clones CB at once and takes the focus.
    fireEvent.click(screen.getByTitle('adicionar cenário (clona o CB)'));
    expect(chips()).toEqual(['CB', 'C1']);
    expect(screen.getByRole('button', { name: 'C1', pressed: true })).toBeTruthy();
    expect(storedThesis().cenarios).toMatchObject([{ nome: 'C1', data: { equity: { exit_cap_rate: 6.17 } } }]);
    expect(workspaceTabs.activeTab()?.isDirty).toBe(true);

    // Later ones ask for the source.
    fireEvent.click(screen.getByTitle('adicionar cenário (clona o CB)'));
    const dialog = screen.getByRole('dialog', { name: 'Novo cenário' });
    expect(within(dialog).getByText(/Copiar os dados de qual cenário\?/)).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'C1' }));
    expect(chips()).toEqual(['CB', 'C1', 'C2']);

    // Copy dialog: the texts follow the pickers.
    fireEvent.click(screen.getByTitle(/^substituir: copiar/));
    const replace = screen.getByRole('dialog', { name: 'Substituir cenário' });
    expect(within(replace).getByText('Os dados de CB serão substituídos pelos de C2. Esta ação não tem desfazer.')).toBeTruthy();
    fireEvent.click(within(replace).getByRole('button', { name: 'Trocar' }));
    expect(screen.getByRole('dialog', { name: 'Trocar cenários' })).toBeTruthy();
    expect(screen.getByText('C2 e CB trocam de dados. Esta ação não tem desfazer.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Cancelar' }));

    // Removing asks first; names are not renumbered.
    fireEvent.click(screen.getByLabelText('remover cenário C1'));
    expect(storedThesis().cenarios).toHaveLength(2);
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Excluir' }));
    expect(chips()).toEqual(['CB', 'C2']);
    expect(screen.getByRole('button', { name: 'CB', pressed: true })).toBeTruthy();
  });

  it('keeps notes as text and deletes only the chosen one', () => {
    openThesis();
    render(<TesesMode macro={null} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Notas' }));
    expect(screen.getByText('Sem notas')).toBeTruthy();
    const box = document.querySelector('textarea[placeholder="Nota…  (@ marca alguém)"]')!;
    for (const text of ['<img src=x onerror=alert(1)> primeira', 'segunda']) {
      fireEvent.change(box, { target: { value: text } });
      fireEvent.keyDown(box, { key: 'Enter' });
    }
    expect(document.querySelector('.thesis-notes img')).toBeNull();
    expect(screen.getByText('<img src=x onerror=alert(1)> primeira')).toBeTruthy();
    fireEvent.click(screen.getAllByLabelText('Excluir nota')[0]!);
    expect((storedThesis().notas as { text: string }[]).map((n) => n.text)).toEqual(['segunda']);
  });

  it('shows the property panels without their Teses button, and the Retrofit tab only for a retrofit', () => {
    openThesis();
    // An administrator, who would see both buttons in the property view.
    sessionStore.setState((s) => ({ ...s, user: { id: 'u1', nome: 'Ana', role: 'admin' } as TeamUser }));
    const { unmount } = render(<TesesMode macro={null} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Imóvel' }));
    expect(screen.getByTitle('Abrir o CRM (Stage) com este imóvel')).toBeTruthy();
    expect(screen.queryByTitle('Abrir o modo Teses com este imóvel')).toBeNull();
    unmount();
    act(() => workspaceTabs.updateActiveField('detalhamento.teses.0.tipo', 'retrofit'));
    render(<TesesMode macro={null} />);
    expect(screen.getByRole('tab', { name: 'Retrofit' })).toBeTruthy();
    sessionStore.setState(INITIAL_SESSION);
  });

  it('saves the thesis JSON for administrators: CB at once with one scenario, a choice with more', async () => {
    openThesis();
    render(<TesesMode macro={null} />);
    expect(screen.queryByRole('button', { name: 'JSON' })).toBeNull();
    act(() => sessionStore.setState((s) => ({ ...s, user: { id: 'u1', nome: 'Ana', role: 'admin' } as TeamUser })));
    const saved: { name: string; text: string }[] = [];
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: () => 'blob:x', revokeObjectURL: () => undefined }));
    const clicks = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      saved.push({ name: this.download, text: '' });
    });
    fireEvent.click(screen.getByRole('button', { name: 'JSON' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await vi.waitFor(() => expect(saved).toHaveLength(1));
    expect(saved[0]!.name).toMatch(/^lote_a_tese_.*_cb_.*\.json$/);

    fireEvent.click(screen.getByRole('tab', { name: 'Terreno' }));
    fireEvent.click(screen.getByTitle('adicionar cenário (clona o CB)'));
    fireEvent.click(screen.getByRole('button', { name: 'JSON' }));
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByRole('button', { name: 'Todos os cenários (1 arquivo)' })).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'C1' }));
    await vi.waitFor(() => expect(saved).toHaveLength(2));
    expect(saved[1]!.name).toContain('_c1_');
    clicks.mockRestore();
    act(() => sessionStore.setState(INITIAL_SESSION));
  });

  it('says when the thesis is no longer in the property', () => {
    openThesis('gone');
    render(<TesesMode macro={null} />);
    expect(screen.getByText('Tese não encontrada neste imóvel.')).toBeTruthy();
  });
});
