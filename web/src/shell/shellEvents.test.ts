import { describe, expect, it, vi } from 'vitest';
import { installShellEvents, STORAGE_ERROR_FALLBACK } from './shellEvents';

describe('window events', () => {
  it('routes navigation, alerts storage errors and removes its listeners', () => {
    const navigate = vi.fn();
    const alert = vi.fn();
    const user = { role: 'membro' };
    const remove = installShellEvents(window, { navigate, alert, currentUser: () => user });

    window.dispatchEvent(new Event('orv:nav-teses'));
    window.dispatchEvent(new Event('orv:nav-crm-stage'));
    window.dispatchEvent(new CustomEvent('orv:storage-error', { detail: 'QuotaExceededError: cheio' }));
    window.dispatchEvent(new CustomEvent('orv:storage-error', { detail: '' }));
    expect(navigate.mock.calls).toEqual([
      [user, 'teses', undefined],
      [user, 'empresas', 'stage'],
    ]);
    expect(alert.mock.calls).toEqual([['QuotaExceededError: cheio'], [STORAGE_ERROR_FALLBACK]]);

    const menuOnPage = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(menuOnPage);
    expect(menuOnPage.defaultPrevented).toBe(true);
    const input = document.createElement('input');
    document.body.appendChild(input);
    const menuInInput = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    input.dispatchEvent(menuInInput);
    expect(menuInInput.defaultPrevented).toBe(false);

    // A file dropped outside the drop zones must not replace the page.
    const drop = () => {
      const event = new Event('drop', { bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(drop()).toBe(true);

    remove();
    window.dispatchEvent(new Event('orv:nav-teses'));
    expect(navigate).toHaveBeenCalledTimes(2);
    expect(drop()).toBe(false);
  });
});
