import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TeamUser } from '../session/teamUser';
import { manualSave } from './store/manualSave';
import { INITIAL_SESSION, sessionStore } from '../session/store/sessionStore';
import { propertyStore } from './store/propertyStore';
import { workspaceTabs } from './store/workspaceTabsStore';
import { BaseList } from './BaseList';
import { NUMBER_TEXTS } from '../common/numericTyping';
import { PropertiesMode } from './PropertiesMode';

function reset() {
  for (const tab of workspaceTabs.store.getState().tabs) workspaceTabs.closeTab(tab.id);
  for (const p of propertyStore.list()) propertyStore.applyRemoteDelete(p.id);
  workspaceTabs.switchToGeral();
  workspaceTabs.refreshSavedList();
}

beforeEach(() => {
  reset();
  // The platform is not part of these views.
  vi.stubGlobal('fetch', vi.fn(async () => new Response(null, { status: 204 })));
});
afterEach(() => {
  cleanup();
  reset(); // no push left to fire after the run
  vi.unstubAllGlobals();
});

const record = (name: string, uf: string, extra: Record<string, unknown> = {}) => ({
  id: `r-${name}`,
  name,
  detalhamento: { terrain_name: name, region: uf, ...extra },
});

describe('base list', () => {
  it('counts, searches, and shows the empty states', () => {
    render(<BaseList />);
    expect(screen.getByText('Nenhum imóvel cadastrado')).toBeTruthy();
    act(() => {
      propertyStore.save('Lote Norte', record('Lote Norte', 'SC', { centroid_lat: -27, centroid_lon: -48 }));
      propertyStore.save('Lote Sul', record('Lote Sul', 'RS'));
      workspaceTabs.refreshSavedList();
    });
    expect(screen.getByText('2 cadastrado(s) · 1 no mapa')).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText('Buscar por nome ou município…'), { target: { value: ' SC ' } });
    expect(screen.queryByText('Lote Sul')).toBeNull();
    expect(screen.getByText('Lote Norte')).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText('Buscar por nome ou município…'), { target: { value: 'xyz' } });
    expect(screen.getByText('Nenhum imóvel encontrado')).toBeTruthy();
  });

  it('adds a thesis from the list without leaving the open tab with unsaved changes', () => {
    const saved = propertyStore.save('Lote A', record('Lote A', 'SP'));
    act(() => {
      workspaceTabs.refreshSavedList();
      workspaceTabs.openSaved(saved.id);
      workspaceTabs.switchToGeral();
    });
    render(<BaseList />);
    fireEvent.click(screen.getByTitle('Ações do imóvel'));
    fireEvent.click(screen.getByTitle('Adicionar tese'));
    const tab = workspaceTabs.store.getState().tabs[0];
    expect(tab?.isDirty).toBe(false);
    expect((tab?.scenario.detalhamento as { teses: { name: string }[] }).teses.map((t) => t.name)).toEqual(['Tese 1']);
    expect((propertyStore.get(saved.id)?.scenario.detalhamento as { teses: unknown[] }).teses).toHaveLength(1);
  });

  it('removes after confirmation and keeps an open tab', () => {
    const saved = propertyStore.save('Lote A', record('Lote A', 'SP'));
    act(() => {
      workspaceTabs.refreshSavedList();
      workspaceTabs.openSaved(saved.id);
      workspaceTabs.switchToGeral();
    });
    render(<BaseList />);
    fireEvent.click(screen.getByTitle('Ações do imóvel'));
    fireEvent.click(screen.getByTitle('Remover imóvel'));
    fireEvent.keyDown(screen.getByRole('alertdialog'), { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(propertyStore.list()).toHaveLength(1);
    fireEvent.click(screen.getByTitle('Ações do imóvel'));
    fireEvent.click(screen.getByTitle('Remover imóvel'));
    expect(screen.getByText('Remover o imóvel "Lote A" do sistema? Esta ação não pode ser desfeita. As abas abertas continuam.')).toBeTruthy();
    fireEvent.click(screen.getByText('Remover'));
    expect(propertyStore.list()).toHaveLength(0);
    expect(workspaceTabs.store.getState().tabs).toHaveLength(1);
  });
});

describe('property workspace', () => {
  it('identification renames the tab, blank stores null and warns', () => {
    render(<PropertiesMode />);
    act(() => workspaceTabs.openBlank());
    const field = screen.getByPlaceholderText('ex.: Lote A · Setor 7');
    expect(screen.getByText('Obrigatório — informe uma identificação para este imóvel.')).toBeTruthy();
    fireEvent.change(field, { target: { value: '  Galpão X ' } });
    expect(workspaceTabs.activeTab()?.name).toBe('Galpão X');
    fireEvent.change(field, { target: { value: '' } });
    expect(workspaceTabs.activeTab()?.name).toBe('Novo imóvel');
    expect((workspaceTabs.activeTab()?.scenario.detalhamento as { terrain_name: unknown }).terrain_name).toBeNull();
    fireEvent.change(field, { target: { value: 'x'.repeat(80) } });
    expect(screen.getByText('Limite de 80 caracteres atingido — o que passar disso não entra.')).toBeTruthy();
    fireEvent.change(field, { target: { value: 'Galpão Y' } });
    expect(screen.queryByText(/Limite de 80 caracteres/)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Salvar imóvel' }));
    expect(workspaceTabs.activeTab()?.savedId).toBe(propertyStore.list()[0]?.id);
    expect(manualSave.getState()).toEqual({ tabId: workspaceTabs.activeTab()?.id, wasNew: true });
    expect(screen.queryByRole('button', { name: 'Salvar imóvel' })).toBeNull();
  });

  it('a rejected number stays on screen with its message and leaves the record alone', () => {
    render(<PropertiesMode />);
    act(() => workspaceTabs.openBlank());
    const area = () => (workspaceTabs.activeTab()?.scenario.detalhamento as { area_manual_m2?: unknown } | undefined)?.area_manual_m2;
    const field = screen.getByPlaceholderText('digite a área');
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: '-500' } });
    expect(screen.getByRole('alert').textContent).toBe(NUMBER_TEXTS.negative);
    fireEvent.blur(field);
    expect((field as HTMLInputElement).value).toBe('-500');
    expect(area()).toBeUndefined();
    fireEvent.focus(field);
    (field as HTMLInputElement).setSelectionRange(0, 4);
    fireEvent.paste(field, { clipboardData: { getData: () => '1,234,567.89' } });
    expect(area()).toBe(1234567.89);
    expect(screen.getByText(NUMBER_TEXTS.converted('1.234.567,89'))).toBeTruthy();
    fireEvent.blur(field);
    expect((field as HTMLInputElement).value).toBe('1.234.567,89');
    expect(screen.queryByRole('alert')).toBeNull();

    fireEvent.click(screen.getByText('Ocupação'));
    fireEvent.click(screen.getByText('Adicionar a primeira ocupação'));
    const month = screen.getAllByPlaceholderText('MM/AAAA')[0] as HTMLInputElement;
    fireEvent.change(month, { target: { value: '13/2024' } });
    expect(screen.getByRole('alert').textContent).toBe(NUMBER_TEXTS.monthInvalid);
    const ocupacao = () => (workspaceTabs.activeTab()?.scenario.detalhamento as { ocupacoes: Record<string, unknown>[] }).ocupacoes[0];
    expect(ocupacao()?.prazo_contratual).toBeUndefined();
    fireEvent.change(month, { target: { value: '12/2024' } });
    expect(ocupacao()?.prazo_contratual).toBe('12/2024');
  });

  it('the Tipologia menu closes on Escape and on a press outside it', () => {
    render(<PropertiesMode />);
    act(() => workspaceTabs.openBlank());
    const toggle = screen.getByText('Selecione…');
    fireEvent.click(toggle);
    fireEvent.click(screen.getAllByRole('checkbox')[0]!);
    expect(screen.getByRole('listbox')).toBeTruthy();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.click(screen.getByRole('button', { expanded: false, name: /\(1\)$/ }));
    fireEvent.pointerDown(screen.getByPlaceholderText('ex.: Lote A · Setor 7'));
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('a member sees the CRM and Teses buttons only with their permission', () => {
    const member = (permissoes: Record<string, boolean>) =>
      act(() => sessionStore.setState({ ...INITIAL_SESSION, user: { role: 'membro', permissoes } as unknown as TeamUser }));
    member({ teses: false });
    render(<PropertiesMode />);
    act(() => workspaceTabs.openBlank());
    expect(screen.getByTitle('Abrir o CRM (Stage) com este imóvel')).toBeTruthy();
    expect(screen.queryByTitle('Abrir o modo Teses com este imóvel')).toBeNull();
    member({ crm: false, teses: true });
    expect(screen.queryByTitle('Abrir o CRM (Stage) com este imóvel')).toBeNull();
    expect(screen.getByTitle('Abrir o modo Teses com este imóvel')).toBeTruthy();
    act(() => sessionStore.setState(INITIAL_SESSION));
  });

  it('an area reads the same in the detail panel, the Comercial tab and the occupation total', () => {
    render(<PropertiesMode />);
    act(() => {
      workspaceTabs.openBlank();
      workspaceTabs.updateActiveField('detalhamento.built_area_total_m2', 8000.5);
      workspaceTabs.updateActiveField('detalhamento.ocupacoes', [{ id: 'o', area_m2: 8000.5 }]);
    });
    expect(screen.getAllByDisplayValue('8.000,5')).toHaveLength(1);
    fireEvent.click(screen.getByText('Comercial'));
    expect(screen.getAllByDisplayValue('8.000,5')).toHaveLength(2);
    fireEvent.click(screen.getByText('Ocupação'));
    expect(screen.getAllByDisplayValue('8.000,5')).toHaveLength(2);
    expect(screen.getByText('8.000,5 m²')).toBeTruthy();
  });

  it('analysis tabs ask for a geometry; Comercial couples rent and R$/m² of ABL', () => {
    render(<PropertiesMode />);
    act(() => {
      workspaceTabs.openBlank();
      workspaceTabs.updateActiveField('detalhamento.built_area_total_m2', 8000);
      workspaceTabs.updateActiveField('detalhamento.comercial', { asking_rent_price: 100000 });
    });
    fireEvent.click(screen.getByRole('tab', { name: 'Análise' }));
    expect(screen.getByText(/Defina o imóvel primeiro/)).toBeTruthy();
    fireEvent.click(screen.getByText('Comercial'));
    const perM2 = screen.getByDisplayValue('12,50');
    expect((screen.getAllByPlaceholderText('defina o terreno')[0] as HTMLInputElement).disabled).toBe(true);
    fireEvent.focus(perM2);
    fireEvent.change(perM2, { target: { value: '13' } });
    const comercial = (workspaceTabs.activeTab()?.scenario.detalhamento as { comercial: Record<string, unknown> }).comercial;
    expect(comercial.asking_rent_price).toBe(104000);
  });
});
