// The one way the interface opens an address outside itself. Only http and https leave the
// page; anything else typed or stored ("www.x.com", "javascript:…") is read as a host name
// under https, so no stored text can run script or reach a local scheme.

import { invokeHost, isDesktopHost } from './host';

export function outgoingUrl(address: string): string {
  const trimmed = address.trim();
  return /^https?:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
}

/** The system browser inside the desktop host; a new tab without opener or referrer outside it. */
export async function openOutgoingLink(address: string): Promise<void> {
  const url = outgoingUrl(address);
  if (isDesktopHost()) {
    await invokeHost('open_url', { url }).catch(() => undefined);
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
