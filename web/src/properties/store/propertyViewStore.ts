// View state of the open property: which view tab, what the map should draw or edit, panels.

import { createStore } from '../../common/store';

export type EditPart = 'polygon' | 'point';

export interface PropertyViewState {
  activeTab: string;
  drawTarget: string | null;
  editRequest: { target: string; part: EditPart } | null;
  commentsOpen: boolean;
  detalhePanelOpen: boolean;
  viabDocId: string | null;
}

export const INITIAL_PROPERTY_VIEW: PropertyViewState = {
  activeTab: 'mapa',
  drawTarget: null,
  editRequest: null,
  commentsOpen: true,
  detalhePanelOpen: true,
  viabDocId: null,
};

export const propertyViewStore = createStore<PropertyViewState>(INITIAL_PROPERTY_VIEW);

const set = (change: Partial<PropertyViewState>) => propertyViewStore.setState((s) => ({ ...s, ...change }));

export const propertyView = {
  setActiveTab: (activeTab: string) => set({ activeTab }),
  setViabDocId: (viabDocId: string | null) => set({ viabDocId }),
  toggleDetalhePanel: () => set({ detalhePanelOpen: !propertyViewStore.getState().detalhePanelOpen }),
  setDetalhePanelOpen: (detalhePanelOpen: boolean) => set({ detalhePanelOpen }),
  setDrawTarget: (drawTarget: string | null) => set({ drawTarget }),
  setEditRequest: (editRequest: PropertyViewState['editRequest']) => set({ editRequest }),
  toggleComments: () => set({ commentsOpen: !propertyViewStore.getState().commentsOpen }),
  goDraw: (target: string) => set({ activeTab: 'mapa', drawTarget: target, editRequest: null }),
  goEdit: (target: string, part: EditPart) =>
    set({ activeTab: 'mapa', editRequest: { target, part }, drawTarget: null }),
};
