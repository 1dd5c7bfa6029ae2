import { useStore } from '../common/store';
import { workspaceTabs } from '../properties/store/workspaceTabsStore';
import type { MacroSnapshot } from './engine/types';
import { ThesisFrame } from './frame/ThesisFrame';
import { TesesList } from './list/TesesList';
import './theses.css';

/** The Teses mode: the thesis of the active tab when it carries one, else the list. */
export function TesesMode({ macro }: { macro: MacroSnapshot | null }) {
  const tab = useStore(workspaceTabs.store, (s) => s.tabs.find((t) => t.id === s.activeTabId));
  if (tab?.teseId !== undefined) return <ThesisFrame tab={tab} macro={macro} />;
  return <TesesList macro={macro} />;
}
