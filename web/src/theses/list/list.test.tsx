import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { propertyStore } from '../../properties/store/propertyStore';
import { workspaceTabs } from '../../properties/store/workspaceTabsStore';
import { tesesUi } from '../store/tesesUiStore';
import { TesesList } from './TesesList';

vi.mock('../engine/engineClient', () => ({
  engineCall: vi.fn(async () => ({ cc: { capexTotal: 12_540_000 } })),
}));

function reset() {
  for (const tab of workspaceTabs.store.getState().tabs) workspaceTabs.closeTab(tab.id);
  for (const p of propertyStore.list()) propertyStore.applyRemoteDelete(p.id);
  workspaceTabs.switchToGeral();
  workspaceTabs.setTeseSelectedImovel(null);
  workspaceTabs.refreshSavedList();
}

beforeEach(() => {
  reset();
  vi.stubGlobal('fetch', vi.fn(async () => new Response(null, { status: 204 })));
  // The map is its own chunk and needs WebGL; these checks are about the list.
  if (tesesUi.store.getState().showMap) tesesUi.toggle('showMap');
});
afterEach(() => {
  cleanup();
  reset();
  vi.unstubAllGlobals();
});

const teses = [
  { id: 'a', name: 'Desenvolvimento Galpão BTS', created_at: '2026-01-10T00:00:00Z' },
  { id: 'b', name: 'Tese 2', created_at: '2026-02-10T00:00:00Z' },
];

describe('Teses-mode list', () => {
  it('removes a thesis after asking, through the workspace: the open tab follows and stays clean', async () => {
    const saved = propertyStore.save('Lote A', { id: 'r-a', name: 'Lote A', detalhamento: { terrain_name: 'Lote A', teses } });
    act(() => {
      workspaceTabs.refreshSavedList();
      workspaceTabs.openSaved(saved.id);
      workspaceTabs.switchToGeral();
    });
    render(<TesesList macro={null} />);
    expect(screen.getByText('2 tese(s) · em 1 imóvel(is)')).toBeTruthy();
    await screen.findAllByText('R$ 12,5 mi');
    // Newest first.
    const rows = () => screen.getAllByRole('row').filter((r) => r.dataset.rowKey);
    expect(rows().map((r) => r.dataset.rowKey)).toEqual([`${saved.id}/b`, `${saved.id}/a`]);
    fireEvent.click(rows()[1]!);
    expect(rows()[1]!.className).toContain('is-selected');

    fireEvent.click(within(rows()[1]!).getByTitle('Remover tese'));
    const dialog = screen.getByRole('alertdialog', { name: 'Remover tese' });
    expect(dialog.textContent).toContain('Remover a tese "Desenvolvimento Galpão BTS" de "Lote A"?');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Remover' }));

    const ids = (record: unknown) => ((record as { detalhamento: { teses: { id: string }[] } }).detalhamento.teses).map((t) => t.id);
    const tab = workspaceTabs.store.getState().tabs[0]!;
    expect(ids(tab.scenario)).toEqual(['b']);
    expect(tab.isDirty).toBe(false);
    expect(ids(propertyStore.get(saved.id)?.scenario)).toEqual(['b']);
    expect(rows().map((r) => r.dataset.rowKey)).toEqual([`${saved.id}/b`]);
    expect(document.querySelector('.teses-row.is-selected')).toBeNull();

    fireEvent.change(screen.getByPlaceholderText('Buscar por imóvel ou tipo de tese…'), { target: { value: 'xyz' } });
    expect(screen.getByText('Nenhuma tese encontrada')).toBeTruthy();
  });

  it('shows a selected property’s own list and the comments placeholder', () => {
    const saved = propertyStore.save('Lote B', { id: 'r-b', name: 'Lote B', detalhamento: { terrain_name: 'Lote B' } });
    act(() => workspaceTabs.refreshSavedList());
    render(<TesesList macro={null} />);
    expect(screen.getByText('Nenhuma tese ainda')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Comentários' }));
    expect(screen.getByText('Selecione um imóvel (na Base ou na lista) para ver os comentários.')).toBeTruthy();
    act(() => workspaceTabs.setTeseSelectedImovel(saved.id));
    expect(screen.getByText('Nenhuma tese neste imóvel')).toBeTruthy();
    expect(screen.getByText('Comentários ainda não disponíveis.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '← Todas as teses' }));
    expect(workspaceTabs.store.getState().teseSelectedImovel).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Comentários' }));
  });
});
