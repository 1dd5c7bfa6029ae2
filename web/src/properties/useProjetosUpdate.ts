import { useCallback } from 'react';
import { treeFromCache, type DocumentsTree } from '../documents';
import { cacheWrite, detalhamentoOf } from './record/derived';
import { workspaceTabs } from './store/workspaceTabsStore';

/** A writer of the property's document tree (`cache.projetos`) for the views that edit it. */
export function useProjetosUpdate(propertyId: string) {
  return useCallback(
    (change: (tree: DocumentsTree) => DocumentsTree) => {
      const { tabs, activeTabId } = workspaceTabs.store.getState();
      const scenario = tabs.find((t) => t.id === activeTabId)?.scenario;
      // Another property came to the front meanwhile: its tree is not this one.
      if (!scenario || scenario.id !== propertyId) return;
      const current = treeFromCache(detalhamentoOf(scenario).cache);
      const next = change(current);
      if (next !== current) workspaceTabs.updateActiveField(...cacheWrite('projetos', next));
    },
    [propertyId],
  );
}
