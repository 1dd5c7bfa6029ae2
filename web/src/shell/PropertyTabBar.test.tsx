import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { propertyStore } from '../properties/store/propertyStore';
import { GENERAL_TAB_ID, workspaceTabs } from '../properties/store/workspaceTabsStore';
import { PropertyTabBar } from './PropertyTabBar';

function reset() {
  for (const tab of workspaceTabs.store.getState().tabs) workspaceTabs.closeTab(tab.id);
  for (const p of propertyStore.list()) propertyStore.applyRemoteDelete(p.id);
  workspaceTabs.refreshSavedList();
}

beforeEach(() => {
  reset();
  // The platform is not part of these views.
  vi.stubGlobal('fetch', vi.fn(async () => new Response(null, { status: 204 })));
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  reset(); // no push left to fire after the run
  vi.unstubAllGlobals();
});

const named = (name: string) => ({ id: `r-${name}`, name, detalhamento: { terrain_name: name } });

describe('property tab bar', () => {
  it('asks before closing a new tab, warns of a duplicate name, and cancels with Escape', () => {
    propertyStore.save('Lote A', named('Lote A'));
    workspaceTabs.refreshSavedList();
    act(() => {
      workspaceTabs.openBlank();
      workspaceTabs.updateActiveField('detalhamento.terrain_name', ' lote a ');
    });
    render(<PropertyTabBar />);
    expect(screen.getByTitle('Imóvel novo — ainda não salvo')).toBeTruthy();
    fireEvent.click(screen.getByTitle('fechar'));
    expect(screen.getByText('● Salvar este imóvel?')).toBeTruthy();
    expect(screen.getByText(/Já existe um imóvel chamado "lote a" na sua base/)).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(workspaceTabs.store.getState().tabs).toHaveLength(1);

    fireEvent.click(screen.getByTitle('fechar'));
    fireEvent.click(screen.getByText('Descartar imóvel'));
    expect(workspaceTabs.store.getState().tabs).toHaveLength(0);
    expect(propertyStore.list()).toHaveLength(1);
  });

  it('a dirty saved tab: save error shown in the dialog, then save and close', () => {
    const saved = propertyStore.save('Lote B', named('Lote B'));
    act(() => {
      workspaceTabs.openSaved(saved.id);
      workspaceTabs.updateActiveField('name', 'mudou');
    });
    render(<PropertyTabBar />);
    expect(screen.getByTitle('Salvando automaticamente…')).toBeTruthy();
    expect(screen.getByTitle('Salvar agora')).toBeTruthy();
    fireEvent.click(screen.getByTitle('fechar'));
    expect(screen.getByText('● Mudanças não salvas')).toBeTruthy();
    const spy = vi.spyOn(workspaceTabs, 'saveTab').mockImplementationOnce(() => {
      throw new Error('');
    });
    fireEvent.click(screen.getByText('Salvar e fechar'));
    expect(screen.getByText('Erro ao salvar o imóvel.')).toBeTruthy();
    spy.mockRestore();
    fireEvent.click(screen.getByText('Salvar e fechar'));
    expect(workspaceTabs.store.getState().tabs).toHaveLength(0);
    expect(propertyStore.get(saved.id)?.scenario.name).toBe('mudou');
  });

  it('Ctrl+S saves the active tab and does nothing on the general tab', () => {
    const saved = propertyStore.save('Lote C', named('Lote C'));
    const spy = vi.spyOn(workspaceTabs, 'saveTab');
    render(<PropertyTabBar />);
    act(() => workspaceTabs.switchToGeral());
    fireEvent.keyDown(window, { key: 's', ctrlKey: true });
    expect(spy).not.toHaveBeenCalled();
    act(() => {
      workspaceTabs.openSaved(saved.id);
      workspaceTabs.updateActiveField('name', 'x');
    });
    fireEvent.keyDown(window, { key: 's', ctrlKey: true });
    expect(spy).toHaveBeenCalledTimes(1);
    expect(workspaceTabs.store.getState().tabs[0]?.isDirty).toBe(false);
    act(() => workspaceTabs.switchToGeral());
    expect(workspaceTabs.store.getState().activeTabId).toBe(GENERAL_TAB_ID);
  });
});
