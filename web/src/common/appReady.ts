import { invokeHost, isDesktopHost } from './host';

/** The splash stays about three seconds from the page's start, and at least 80 ms more. */
export function appReadyDelay(elapsedMs: number): number {
  return Math.max(80, 3000 - elapsedMs);
}

/** After two painted frames and the delay, tell the host to show the main window. */
export function scheduleAppReady(now: () => number = () => performance.now()): void {
  if (!isDesktopHost()) return;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      window.setTimeout(() => {
        invokeHost('app_ready').catch(() => undefined);
      }, appReadyDelay(now()));
    }),
  );
}
