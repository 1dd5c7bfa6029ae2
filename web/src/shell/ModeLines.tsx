import type { ReactNode } from 'react';
import { useStore } from '../common/store';
import { CRM_SUBTABS, modeInfo, type ModeKey } from './modes';
import { shellActions, shellStore } from './shellStore';

function LineContent({ mode }: { mode: ModeKey }) {
  const crmSubtab = useStore(shellStore, (s) => s.crmSubtab);
  switch (mode) {
    case 'imoveis':
      return (
        <div className="tab-bar" role="tablist" aria-label="Imóveis abertos">
          <button type="button" role="tab" className="tab-cell tab-cell--fixed is-active" title="Controle de imóveis">
            Imóveis
          </button>
        </div>
      );
    case 'teses':
      return (
        <div className="tab-bar" role="tablist" aria-label="Teses abertas">
          <button type="button" role="tab" className="tab-cell tab-cell--fixed is-active" title="Voltar para a lista de teses">
            Teses
          </button>
        </div>
      );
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
      onPointerDownCapture={active ? undefined : () => shellActions.activateMode(mode)}
    >
      <LineContent mode={mode} />
    </div>
  );
}
