import { HomeTerminal } from './home/HomeTerminal';
import { prefetchCalcQueries } from './home/homeQueries';
import { lazy, Suspense, useEffect, useMemo, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { PanelBoundary } from '../common/PanelBoundary';
import { hasPermission } from '../common/permissions';
import { invokeHost, isDesktopHost } from '../common/host';
import { useStore } from '../common/store';
import { EntryGate } from '../session/EntryGate';
import { Footer } from './Footer';
import { Header } from './Header';
import { ModeLine } from './ModeLines';
import { effectiveActiveMode, visibleModes, type ModeKey } from './modes';
import { sessionStore } from '../session/store/sessionStore';
import { installShellEvents } from './shellEvents';
import { shellActions, shellStore } from './shellStore';
import { footerStatus, type SyncStatus, type WorkspaceStatus } from './statusText';
import { PropertiesMode } from '../properties/PropertiesMode';
import { TesesMode } from '../theses/TesesMode';
import { PortfolioMode } from '../portfolio/PortfolioMode';
import type { MacroSnapshot as EngineMacro } from '../theses/engine/types';
import { useMacroSnapshot } from './macroQuery';
import { GENERAL_TAB_ID, workspaceTabs } from '../properties/store/workspaceTabsStore';
import { propertyStore } from '../properties/store/propertyStore';
import { autosave, hydrateWorkspaceLocally } from '../properties/store/workspaceRuntime';
import { installBeforeUnload } from './closeGuard';
import { manualSave } from '../properties/store/manualSave';

export const APP_VERSION = '1.1.17';
const NO_ACCESS = 'Você ainda não tem acesso a nenhuma área. Fale com o administrador da Orv para liberar.';

/** The shared macro snapshot as the thesis engine reads it (null until it arrives). */
function useEngineMacro(): EngineMacro | null {
  const client = useQueryClient();
  const { data } = useMacroSnapshot(client);
  // One object per snapshot: the thesis run re-asks the engine when this changes.
  return useMemo(() => (data ? ({ ...data } as EngineMacro) : null), [data]);
}

// The Internal environment is its own chunk, loaded the first time it is shown.
const InternalView = lazy(() => import('../internal/InternalView'));

function InternalContent() {
  const macro = useEngineMacro();
  return (
    <Suspense fallback={<p className="view-empty">Carregando…</p>}>
      <InternalView macro={macro} />
    </Suspense>
  );
}

function TesesContent() {
  const macro = useEngineMacro();
  return <TesesMode macro={macro} />;
}

function PortfolioContent() {
  const macro = useEngineMacro();
  return <PortfolioMode macro={macro} />;
}

function ModeContent({ mode }: { mode: ModeKey }) {
  // Each area mounts its own screen here as it is built; a failing screen leaves the frame up.
  return (
    <section className="mode-content" data-mode-content={mode}>
      <PanelBoundary key={mode}>
        {mode === 'imoveis' && <PropertiesMode />}
        {mode === 'teses' && <TesesContent />}
        {mode === 'multi' && <PortfolioContent />}
      </PanelBoundary>
    </section>
  );
}

function useWorkspaceStatus(): WorkspaceStatus {
  const tabCount = useStore(workspaceTabs.store, (s) => s.tabs.length);
  const tab = useStore(workspaceTabs.store, (s) => s.tabs.find((t) => t.id === s.activeTabId));
  const activeTabId = useStore(workspaceTabs.store, (s) => s.activeTabId);
  const saving = useStore(autosave.state, (s) => s);
  const byHand = useStore(manualSave, (s) => s);
  const pushes = useStore(propertyStore.store, (s) => s);
  const savedId = tab?.savedId ?? null;
  const sync: SyncStatus = {
    unsynced: pushes.pending.length,
    failed: pushes.pushFailed,
    activePending: savedId !== null && pushes.pending.includes(savedId),
    merge: savedId !== null && pushes.lastMerge?.id === savedId ? { conflicts: pushes.lastMerge.conflicts.length } : null,
  };
  if (activeTabId === GENERAL_TAB_ID) return { tabCount, active: 'general', sync };
  if (!tab) return { tabCount, active: 'none', sync };
  const mine = saving.tabId === tab.id;
  return {
    tabCount,
    active: {
      isNew: tab.savedId === null,
      pending: mine && saving.status === 'pending',
      saved: mine && saving.status === 'saved',
      savedByHand: byHand.tabId === tab.id && !tab.isDirty ? { wasNew: byHand.wasNew } : undefined,
    },
    sync,
  };
}

export function Shell() {
  const user = useStore(sessionStore, (s) => s.user);
  const loggedInAt = useStore(sessionStore, (s) => s.loggedInAt);
  const offline = useStore(sessionStore, (s) => s.offline && s.user !== null);
  const shell = useStore(shellStore, (s) => s);
  const [version, setVersion] = useState(APP_VERSION);
  const workspaceStatus = useWorkspaceStatus();

  useEffect(() => {
    void hydrateWorkspaceLocally();
    return installBeforeUnload(window);
  }, []);

  useEffect(
    () =>
      installShellEvents(window, {
        navigate: shellActions.navigate,
        currentUser: () => sessionStore.getState().user,
        alert: (message) => window.alert(message),
      }),
    [],
  );

  useEffect(() => {
    if (!isDesktopHost()) return;
    invokeHost<string>('app_version')
      .then((v) => {
        if (typeof v === 'string' && v) setVersion(v);
      })
      .catch(() => undefined);
  }, []);

  useEffect(() => {
    if (loggedInAt) shellActions.afterSignIn();
  }, [loggedInAt]);

  useEffect(() => {
    shellActions.enforce(user);
  }, [user, shell.openModes, shell.activeMode, shell.home, shell.internal]);

  const visible = visibleModes(shell, user);
  const active = effectiveActiveMode(shell, user);
  const homeShown = shell.home && hasPermission(user, 'home');
  const internalShown = shell.internal && hasPermission(user, 'internal');
  const status = footerStatus(
    { home: homeShown, internal: internalShown, activeMode: active },
    workspaceStatus,
  );

  let body;
  if (!user) {
    // The entry gate covers this area until someone signs in.
    body = <main className="app-content" />;
  } else if (homeShown) {
    body = (
      <main className="app-content special-view" data-view="home">
        <PanelBoundary>
          <HomeTerminal />
        </PanelBoundary>
      </main>
    );
  } else if (internalShown) {
    body = (
      <main className="app-content special-view" data-view="internal">
        <PanelBoundary>
          <InternalContent />
        </PanelBoundary>
      </main>
    );
  } else {
    body = (
      <>
        <div className="mode-lines">
          {visible.map((mode) => (
            <ModeLine key={mode} mode={mode} active={mode === active} />
          ))}
        </div>
        <main className="app-content">
          {active ? <ModeContent mode={active} /> : <p className="empty-access">{NO_ACCESS}</p>}
        </main>
      </>
    );
  }

  return (
    <div className="app-shell">
      <Header />
      {body}
      <Footer version={version} status={status} offline={offline} />
      <EntryGate prefetch={prefetchCalcQueries} />
    </div>
  );
}
