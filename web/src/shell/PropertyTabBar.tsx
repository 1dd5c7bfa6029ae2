import { useEffect, useState } from 'react';
import { useStore } from '../common/store';
import { GENERAL_TAB_ID, workspaceTabs } from '../properties/store/workspaceTabsStore';
import { CloseTabDialog, tabLabel } from './CloseTabDialog';
import { saveTabNow } from '../properties/store/manualSave';
import { TabScroller } from './TabScroller';
import './propertyTabs.css';

export function PropertyTabBar() {
  const tabs = useStore(workspaceTabs.store, (s) => s.tabs);
  const activeTabId = useStore(workspaceTabs.store, (s) => s.activeTabId);
  const saved = useStore(workspaceTabs.store, (s) => s.savedProperties);
  const [closing, setClosing] = useState<string | null>(null);
  const propertyTabs = tabs.filter((t) => t.teseId === undefined);
  const closingTab = tabs.find((t) => t.id === closing);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 's') {
        event.preventDefault();
        const active = workspaceTabs.activeTab();
        if (active) saveTabNow(active.id);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const requestClose = (id: string) => {
    const tab = tabs.find((t) => t.id === id);
    if (!tab) return;
    if (tab.savedId === null || tab.isDirty) setClosing(id);
    else workspaceTabs.closeTab(id);
  };

  return (
    <div className="tab-bar" role="tablist" aria-label="Imóveis abertos">
      <button
        type="button"
        role="tab"
        aria-selected={activeTabId === GENERAL_TAB_ID}
        className={`tab-cell tab-cell--fixed${activeTabId === GENERAL_TAB_ID ? ' is-active' : ''}`}
        title="Controle de imóveis"
        onClick={() => workspaceTabs.switchToGeral()}
      >
        Imóveis
      </button>
      <TabScroller activeId={activeTabId}>
        {propertyTabs.map((tab) => {
          const active = tab.id === activeTabId;
          const label = tabLabel(tab);
          return (
            <div
              key={tab.id}
              role="tab"
              aria-selected={active}
              data-tab-id={tab.id}
              className={`ws-tab${active ? ' is-active' : ''}${tab.isDirty ? ' is-dirty' : ''}`}
              onClick={() => workspaceTabs.switchTab(tab.id)}
            >
              <span className="ws-tab-label" title={label}>
                {label}
              </span>
              {tab.isDirty && (
                <>
                  <span
                    className="ws-tab-dot"
                    title={tab.savedId === null ? 'Imóvel novo — ainda não salvo' : 'Salvando automaticamente…'}
                  />
                  <button
                    type="button"
                    className="ws-tab-save"
                    title={active ? 'Salvar agora' : `Salvar "${label}" agora`}
                    onClick={(e) => {
                      e.stopPropagation();
                      saveTabNow(tab.id);
                    }}
                  >
                    ↓
                  </button>
                </>
              )}
              <button
                type="button"
                className="ws-tab-close"
                title="fechar"
                onClick={(e) => {
                  e.stopPropagation();
                  requestClose(tab.id);
                }}
              >
                ×
              </button>
            </div>
          );
        })}
      </TabScroller>
      {closingTab && (
        <CloseTabDialog
          tab={closingTab}
          saved={saved}
          onSave={() => {
            workspaceTabs.saveTab(closingTab.id);
            workspaceTabs.closeTab(closingTab.id);
            setClosing(null);
          }}
          onDiscard={() => {
            workspaceTabs.closeTab(closingTab.id);
            setClosing(null);
          }}
          onCancel={() => setClosing(null)}
        />
      )}
    </div>
  );
}

export function ThesisTabBar() {
  const tabs = useStore(workspaceTabs.store, (s) => s.tabs);
  const activeTabId = useStore(workspaceTabs.store, (s) => s.activeTabId);
  const theses = tabs.filter((t) => t.teseId !== undefined);
  const onThesis = theses.some((t) => t.id === activeTabId);
  return (
    <div className="tab-bar" role="tablist" aria-label="Teses abertas">
      <button
        type="button"
        role="tab"
        aria-selected={!onThesis}
        className={`tab-cell tab-cell--fixed${onThesis ? '' : ' is-active'}`}
        title="Voltar para a lista de teses"
        onClick={() => workspaceTabs.switchToGeral()}
      >
        Teses
      </button>
      <TabScroller activeId={activeTabId}>
        {theses.map((tab) => {
          const active = tab.id === activeTabId;
          return (
            <div
              key={tab.id}
              role="tab"
              aria-selected={active}
              data-tab-id={tab.id}
              className={`ws-tab ws-tab--thesis${active ? ' is-active' : ''}`}
              onClick={() => workspaceTabs.switchTab(tab.id)}
            >
              <span className="ws-tab-label">{tab.name}</span>
              {tab.isDirty && <span className="ws-tab-dot" title="Salvando automaticamente…" />}
              <button
                type="button"
                className="ws-tab-close ws-tab-close--always"
                title="Fechar"
                onClick={(e) => {
                  e.stopPropagation();
                  workspaceTabs.closeTab(tab.id);
                }}
              >
                ×
              </button>
            </div>
          );
        })}
      </TabScroller>
    </div>
  );
}
