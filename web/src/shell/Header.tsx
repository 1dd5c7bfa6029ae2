import { hasPermission } from '../common/permissions';
import { isDesktopHost } from '../common/host';
import { useStore } from '../common/store';
import { HEADER_TOGGLE_ORDER, modeInfo } from './modes';
import { MarketStrip } from './MarketStrip';
import { sessionStore } from '../session/store/sessionStore';
import { shellActions, shellStore } from './shellStore';
import { WindowControls } from './WindowControls';
import { UserMenu } from '../session/UserMenu';

function ModeMenu() {
  const user = useStore(sessionStore, (s) => s.user);
  const shell = useStore(shellStore, (s) => s);
  const showHomeButton = hasPermission(user, 'home');
  const showInternalButton = hasPermission(user, 'internal');
  const toggles = HEADER_TOGGLE_ORDER.filter((m) => hasPermission(user, modeInfo(m).permission));
  return (
    <nav className="mode-menu" aria-label="Áreas">
      {showHomeButton && (
        <button
          type="button"
          className={`mode-toggle${shell.home ? ' is-on accent-accent' : ''}`}
          title="Home · terminal de notícias e mercado"
          onClick={shellActions.showHome}
        >
          Home
        </button>
      )}
      {showInternalButton && (
        <button
          type="button"
          className={`mode-toggle${shell.internal ? ' is-on accent-accent' : ''}`}
          title="Internal · portfólio consolidado (só leitura)"
          onClick={shellActions.showInternal}
        >
          Internal
        </button>
      )}
      {(showHomeButton || showInternalButton) && toggles.length > 0 && (
        <span className="mode-menu-sep" aria-hidden="true" />
      )}
      {toggles.map((mode) => {
        const info = modeInfo(mode);
        const open = shell.openModes.includes(mode);
        return (
          <button
            key={mode}
            type="button"
            className={`mode-toggle${open ? ` is-on accent-${info.accent}` : ''}`}
            title={`${open ? 'Ocultar' : 'Mostrar'} linha ${info.label}`}
            onClick={() => shellActions.toggleMode(mode)}
          >
            {info.toggleLabel}
          </button>
        );
      })}
    </nav>
  );
}

function ThemeSwitch() {
  const theme = useStore(shellStore, (s) => s.theme);
  const title = theme === 'dark' ? 'Mudar para tema claro' : 'Mudar para tema escuro';
  return (
    <button type="button" className="theme-switch" title={title} aria-label={title} onClick={shellActions.toggleTheme}>
      {theme === 'dark' ? (
        <svg viewBox="0 0 16 16" aria-hidden="true"><circle cx="8" cy="8" r="3.2" /><path d="M8 1v2M8 13v2M1 8h2M13 8h2M3 3l1.4 1.4M11.6 11.6L13 13M3 13l1.4-1.4M11.6 4.4L13 3" /></svg>
      ) : (
        <svg viewBox="0 0 16 16" aria-hidden="true"><path d="M13.5 10.2A6 6 0 0 1 5.8 2.5a6 6 0 1 0 7.7 7.7z" /></svg>
      )}
    </button>
  );
}

export function Header() {
  const theme = useStore(shellStore, (s) => s.theme);
  return (
    <header className="app-header" data-drag-region>
      <img
        className="brand-logo"
        src={theme === 'dark' ? '/orv_white.png' : '/orv_black.png'}
        alt="Orv Veltrano"
        draggable={false}
      />
      <ModeMenu />
      <MarketStrip />
      <div className="header-right">
        <ThemeSwitch />
        <div className="user-menu-slot">
          <UserMenu />
        </div>
        {isDesktopHost() && <WindowControls />}
      </div>
    </header>
  );
}
