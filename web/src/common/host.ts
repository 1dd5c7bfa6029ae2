// The desktop host's command bridge. Inside the host the page has a script-message handler
// named "orv" that answers every command with {ok, value} or {ok: false, error}; in a
// browser there is none and the native features are skipped.

type HostReply = { ok: true; value: unknown } | { ok: false; error: string };

interface HostMessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

interface HostWindow {
  webkit?: { messageHandlers?: { orv?: HostMessageHandler } };
  __ORV_HOST__?: Partial<HostSettings>;
}

/** Build settings the host injects before the page's scripts run. */
export interface HostSettings {
  version: string;
  platformBaseUrl: string;
  calcBaseUrl: string;
  geoBaseUrl: string;
}

function hostWindow(): HostWindow {
  return globalThis as unknown as HostWindow;
}

function handler(): HostMessageHandler | undefined {
  return hostWindow().webkit?.messageHandlers?.orv;
}

export function isDesktopHost(): boolean {
  return handler() !== undefined;
}

export class HostCommandError extends Error {
  constructor(
    readonly command: string,
    message: string,
  ) {
    super(message);
    this.name = 'HostCommandError';
  }
}

function isHostReply(value: unknown): value is HostReply {
  return typeof value === 'object' && value !== null && 'ok' in value;
}

/** Runs a native command; rejects with HostCommandError on failure or outside the host. */
export async function invokeHost<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const bridge = handler();
  if (!bridge) throw new HostCommandError(cmd, 'Fora do aplicativo desktop.');
  const reply = await bridge.postMessage({ cmd, args });
  if (!isHostReply(reply)) throw new HostCommandError(cmd, 'Resposta inválida do aplicativo.');
  if (!reply.ok) throw new HostCommandError(cmd, reply.error);
  return reply.value as T;
}

/** Settings compiled into the host, or undefined in a browser. */
export function hostSettings(): Partial<HostSettings> | undefined {
  return hostWindow().__ORV_HOST__;
}

/** Events the host raises on the page's window. */
export const HOST_RESIZED_EVENT = 'orv-host:resized';
export const HOST_THEME_EVENT = 'orv-host:theme';
/**
 * The window manager was asked to close the window (Alt+F4, the task bar). Cancelling the
 * event tells the host the page will ask about unsaved work and call `window_close` itself;
 * an event nobody cancels closes the window at once.
 */
export const HOST_CLOSE_REQUESTED_EVENT = 'orv-host:close-requested';

/** Where a resize of the frameless window starts (`window_start_resize`). */
export type WindowEdge =
  | 'top'
  | 'bottom'
  | 'left'
  | 'right'
  | 'top-left'
  | 'top-right'
  | 'bottom-left'
  | 'bottom-right';
