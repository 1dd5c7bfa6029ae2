import { useStore } from '../common/store';
import { GENERAL_TAB_ID, workspaceTabs } from './store/workspaceTabsStore';
import { BaseList } from './BaseList';
import { PropertyWorkspace } from './PropertyWorkspace';
import './properties.css';

export function PropertiesMode() {
  const activeTabId = useStore(workspaceTabs.store, (s) => s.activeTabId);
  const tab = useStore(workspaceTabs.store, (s) => s.tabs.find((t) => t.id === s.activeTabId));
  if (activeTabId === GENERAL_TAB_ID) return <BaseList />;
  if (tab && tab.teseId === undefined) return <PropertyWorkspace tab={tab} />;
  return <p className="view-empty">Selecione um imóvel na aba Imóveis.</p>;
}
