import { HOST_THEME_EVENT, invokeHost, isDesktopHost } from '../common/host';
import { fetchAssetBytes } from '../platform/assets';

async function setIconFor(theme: unknown): Promise<void> {
  const path = theme === 'dark' ? '/logonewbranca.png' : '/logonewpreta.png';
  await invokeHost('window_set_icon', { bytes: await fetchAssetBytes(path) });
}

/** On Windows the taskbar icon follows the system theme; failures are ignored. */
export function installTaskbarIconSwitch(): void {
  if (!isDesktopHost() || !navigator.userAgent.includes('Windows')) return;
  invokeHost<string>('system_theme')
    .then(setIconFor)
    .catch(() => undefined);
  window.addEventListener(HOST_THEME_EVENT, (e) => {
    const detail = (e as CustomEvent<{ theme?: string }>).detail;
    setIconFor(detail?.theme).catch(() => undefined);
  });
}
