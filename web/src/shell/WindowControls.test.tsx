import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HOST_CLOSE_REQUESTED_EVENT } from '../common/host';
import { propertyStore } from '../properties/store/propertyStore';
import { workspaceTabs } from '../properties/store/workspaceTabsStore';
import { NEW_TABS_ON_CLOSE } from './closeGuard';
import { DRAG_THRESHOLD_PX } from './windowDrag';
import { WindowControls } from './WindowControls';

type Sent = { cmd: string; args: Record<string, unknown> };
let sent: Sent[];
let maximized: boolean;

function reset() {
  for (const tab of workspaceTabs.store.getState().tabs) workspaceTabs.closeTab(tab.id);
  for (const p of propertyStore.list()) propertyStore.applyRemoteDelete(p.id);
  workspaceTabs.refreshSavedList();
}

beforeEach(() => {
  reset();
  sent = [];
  maximized = false;
  vi.stubGlobal('fetch', vi.fn(async () => new Response(null, { status: 204 })));
  const postMessage = vi.fn(async (message: Sent) => {
    sent.push(message);
    return { ok: true, value: message.cmd === 'window_is_maximized' ? maximized : null };
  });
  (window as unknown as { webkit?: unknown }).webkit = { messageHandlers: { orv: { postMessage } } };
});
afterEach(() => {
  cleanup();
  delete (window as unknown as { webkit?: unknown }).webkit;
  reset();
  vi.unstubAllGlobals();
});

const commands = () => sent.map((m) => m.cmd).filter((cmd) => cmd !== 'window_is_maximized');
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

/** The host's close request; true when the page took it over. */
function hostAsksToClose(): boolean {
  const event = new CustomEvent(HOST_CLOSE_REQUESTED_EVENT, { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('frameless window', () => {
  it('moves the window only once the mouse travels, so a double click reaches the page', async () => {
    render(
      <header data-drag-region>
        <span>Orv Veltrano</span>
        <WindowControls />
      </header>,
    );
    await settle();
    const title = screen.getByText('Orv Veltrano');

    // A double click without travel: no move, one maximise.
    fireEvent.mouseDown(title, { button: 0, detail: 1, screenX: 100, screenY: 10 });
    fireEvent.mouseUp(title, { button: 0 });
    fireEvent.mouseDown(title, { button: 0, detail: 2, screenX: 100, screenY: 10 });
    fireEvent.mouseMove(title, { buttons: 1, screenX: 101, screenY: 10 });
    fireEvent.mouseUp(title, { button: 0 });
    fireEvent.doubleClick(title);
    await settle();
    expect(commands()).toEqual(['window_toggle_maximize']);

    // Press and travel: one move, whatever the mouse does next.
    sent = [];
    fireEvent.mouseDown(title, { button: 0, detail: 1, screenX: 100, screenY: 10 });
    fireEvent.mouseMove(title, { buttons: 1, screenX: 100 + DRAG_THRESHOLD_PX - 1, screenY: 10 });
    expect(commands()).toEqual([]);
    fireEvent.mouseMove(title, { buttons: 1, screenX: 100 + DRAG_THRESHOLD_PX, screenY: 10 });
    fireEvent.mouseMove(title, { buttons: 1, screenX: 140, screenY: 30 });
    await settle();
    expect(commands()).toEqual(['window_start_drag']);

    // The window buttons and a move after the button was let go never drag.
    sent = [];
    fireEvent.mouseDown(screen.getByTitle('Minimizar'), { button: 0, detail: 1, screenX: 0, screenY: 0 });
    fireEvent.mouseMove(title, { buttons: 1, screenX: 50, screenY: 50 });
    fireEvent.mouseDown(title, { button: 0, detail: 1, screenX: 0, screenY: 0 });
    fireEvent.mouseMove(title, { buttons: 0, screenX: 50, screenY: 50 });
    fireEvent.mouseMove(title, { buttons: 1, screenX: 90, screenY: 90 });
    await settle();
    expect(commands()).toEqual([]);
  });

  it('resizes from its edges only while not maximised, with one set of edges for two button rows', async () => {
    const { unmount } = render(
      <>
        <WindowControls />
        <WindowControls />
      </>,
    );
    await settle();
    const edges = document.querySelectorAll('[data-resize-edge]');
    expect([...edges].map((e) => e.getAttribute('data-resize-edge')).sort()).toEqual(
      ['bottom', 'bottom-left', 'bottom-right', 'left', 'right', 'top', 'top-left', 'top-right'],
    );
    fireEvent.mouseDown(document.querySelector('[data-resize-edge="bottom-right"]')!, { button: 0 });
    fireEvent.mouseDown(document.querySelector('[data-resize-edge="left"]')!, { button: 2 });
    await settle();
    expect(sent.filter((m) => m.cmd === 'window_start_resize').map((m) => m.args)).toEqual([
      { edge: 'bottom-right' },
    ]);
    unmount();

    maximized = true;
    render(<WindowControls />);
    await settle();
    expect(document.querySelectorAll('[data-resize-edge]')).toHaveLength(0);
  });

  it("asks in the interface's own dialog before a close loses a never-saved tab", async () => {
    const confirm = vi.fn(() => true);
    vi.stubGlobal('confirm', confirm);
    render(<WindowControls />);
    await settle();

    // Nothing unsaved: the host's close closes.
    expect(hostAsksToClose()).toBe(true);
    await settle();
    expect(commands()).toEqual(['window_close']);

    sent = [];
    act(() => {
      workspaceTabs.openBlank();
    });
    expect(hostAsksToClose()).toBe(true);
    await settle();
    expect(screen.getByRole('dialog').textContent).toContain(NEW_TABS_ON_CLOSE);
    // Asking again while the question is open shows it once.
    expect(hostAsksToClose()).toBe(true);
    await settle();
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    fireEvent.click(screen.getByText('Cancelar — continuar editando'));
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(commands()).toEqual([]);

    // The window's own button asks the same way; Escape keeps the window.
    fireEvent.click(screen.getByTitle('Fechar'));
    await settle();
    fireEvent.keyDown(window, { key: 'Escape' });
    await settle();
    expect(commands()).toEqual([]);

    fireEvent.click(screen.getByTitle('Fechar'));
    await settle();
    fireEvent.click(screen.getByText('Fechar mesmo assim'));
    await settle();
    expect(commands()).toEqual(['window_close']);
    expect(confirm).not.toHaveBeenCalled();
  });
});
