// Keeps a panel's failure inside the panel: one record the panel cannot show must not blank the
// window for everyone who syncs it. Remount the boundary (a new key) to try the panel again.

import { Component, type ReactNode } from 'react';

export const PANEL_FAILURE = 'Não foi possível exibir este painel.';

export class PanelBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override render(): ReactNode {
    if (this.state.failed) {
      return (
        <div className="panel-failure" role="alert">
          {PANEL_FAILURE}
        </div>
      );
    }
    return this.props.children;
  }
}
