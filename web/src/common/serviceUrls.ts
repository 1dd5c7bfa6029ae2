import { hostSettings, isDesktopHost } from './host';

// Inside the host the services are absolute settings of the build; in a browser they are
// paths on the origin that served the page.
export function calcBaseUrl(): string {
  return (isDesktopHost() && hostSettings()?.calcBaseUrl) || '/api';
}

export function geoBaseUrl(): string {
  return (isDesktopHost() && hostSettings()?.geoBaseUrl) || '/geo';
}

export function platformBaseUrl(): string {
  return (isDesktopHost() && hostSettings()?.platformBaseUrl) || '';
}
