// Addresses of the public services the analyses call. An installation can point them at its
// own mirrors: the desktop host's settings first, then the build's environment.

import { geoBaseUrl } from '../common/serviceUrls';

interface AnalysisHostSettings {
  geoBaseUrl?: string;
  overpassUrl?: string;
  overpassMirrorUrl?: string;
  nominatimUrl?: string;
  ibgeUrl?: string;
}

const trim = (url: string) => url.replace(/\/+$/, '');

function pick(hostKey: keyof AnalysisHostSettings, envKey: string, fallback: string): string {
  const host = (globalThis as { __ORV_HOST__?: AnalysisHostSettings }).__ORV_HOST__;
  const env = import.meta.env as Record<string, string | undefined>;
  return trim(host?.[hostKey] || env[envKey] || fallback);
}

export interface ServiceAddresses {
  overpass: string[];
  nominatim: string;
  ibge: string;
  geo: string;
}

export function serviceAddresses(): ServiceAddresses {
  return {
    overpass: [
      pick('overpassUrl', 'VITE_OVERPASS_URL', 'https://overpass-api.de'),
      pick('overpassMirrorUrl', 'VITE_OVERPASS_MIRROR_URL', 'https://overpass.kumi.systems'),
    ],
    nominatim: pick('nominatimUrl', 'VITE_NOMINATIM_URL', 'https://nominatim.openstreetmap.org'),
    ibge: pick('ibgeUrl', 'VITE_IBGE_URL', 'https://servicodados.ibge.gov.br'),
    geo: pick('geoBaseUrl', 'VITE_GEO_BASE_URL', geoBaseUrl()),
  };
}
