import type { ReactNode } from 'react';
import { useStore } from '../common/store';
import { CRM_SUBTABS, modeInfo, type ModeKey } from './modes';
import { PropertyTabBar, ThesisTabBar } from './PropertyTabBar';
import { shellActions, shellStore } from './shellStore';
import { workspaceTabs } from '../properties/store/workspaceTabsStore';

function activateLine(mode: ModeKey): void {
  // Back on the Imóveis line from a thesis tab, the workspace returns to the base list.
  if (mode === 'imoveis' && workspaceTabs.activeTab()?.teseId !== undefined) workspaceTabs.switchToGeral();
  shellActions.activateMode(mode);
}

function LineContent({ mode }: { mode: ModeKey }) {
  const crmSubtab = useStore(shellStore, (s) => s.crmSubtab);
  switch (mode) {
    case 'imoveis':
      return <PropertyTabBar />;
    case 'teses':
      return <ThesisTabBar />;
    case 'multi':
      return <span className="line-label">Multi-teses</span>;
    case 'empresas':
      return (
        <>
          <span className="line-label">CRM</span>
          <div className="tab-bar" role="tablist" aria-label="CRM">
            {CRM_SUBTABS.map((tab) => (
              <button
                key={tab.key}
                type="button"
                role="tab"
                aria-selected={crmSubtab === tab.key}
                className={`tab-cell${crmSubtab === tab.key ? ' is-active' : ''}`}
                onClick={() => shellActions.setCrmSubtab(tab.key)}
              >
                {tab.label}
              </button>
            ))}
          </div>
        </>
      );
  }
}

export function ModeLine({ mode, active }: { mode: ModeKey; active: boolean }): ReactNode {
  const info = modeInfo(mode);
  return (
    <div
      className={`mode-line accent-${info.accent}${active ? ' is-active' : ''}`}
      data-mode={mode}
      // Captured before the line's own controls so one press both activates and acts.
      onPointerDownCapture={active ? undefined : () => activateLine(mode)}
    >
      <LineContent mode={mode} />
    </div>
  );
}
