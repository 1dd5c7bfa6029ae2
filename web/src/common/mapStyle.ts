// The settings every map shares: the configured style (with its token) or, without one, a
// plain background that follows the page's theme, so a light page never shows a dark square.

import type { MapOptions } from 'maplibre-gl';

/** A style given inline rather than by address. */
export type InlineMapStyle = Exclude<MapOptions['style'], string | undefined>;

interface MapSettingsSource {
  mapStyleUrl?: string;
  mapToken?: string;
}

/** A style address with the map token appended as its access token, when there is one. */
export function styleUrlWithToken(styleUrl: string, token: string | null): string {
  return token ? `${styleUrl}${styleUrl.includes('?') ? '&' : '?'}access_token=${encodeURIComponent(token)}` : styleUrl;
}

/** The map style and its token come from the host's settings or the build's environment. */
export function mapSettings(): { styleUrl: string | null; token: string | null } {
  const host = (globalThis as { __ORV_HOST__?: MapSettingsSource }).__ORV_HOST__;
  const env = import.meta.env as Record<string, string | undefined>;
  return {
    styleUrl: host?.mapStyleUrl || env.VITE_MAP_STYLE_URL || null,
    token: host?.mapToken || env.VITE_MAP_TOKEN || null,
  };
}

export type PageTheme = 'light' | 'dark';

/** The plain background's colour per theme: close to each theme's page background. */
export const PLAIN_MAP_BACKGROUND: Record<PageTheme, string> = { dark: '#101418', light: '#e6e3dc' };
export const PLAIN_BACKGROUND_LAYER = 'fundo';

/** The theme the page shows; the stylesheet's default palette is the dark one. */
export function pageTheme(root: Element = document.documentElement): PageTheme {
  const attr = root.getAttribute('data-theme');
  if (attr === 'light' || attr === 'dark') return attr;
  return root.classList.contains('light') ? 'light' : 'dark';
}

export function plainMapStyle(theme: PageTheme = pageTheme()): InlineMapStyle {
  return {
    version: 8,
    sources: {},
    layers: [{ id: PLAIN_BACKGROUND_LAYER, type: 'background', paint: { 'background-color': PLAIN_MAP_BACKGROUND[theme] } }],
  };
}

/** The configured style with its token, else the plain style of the current theme. */
export function mapStyle(): string | InlineMapStyle {
  const { styleUrl, token } = mapSettings();
  return styleUrl ? styleUrlWithToken(styleUrl, token) : plainMapStyle();
}

interface ThemedMap {
  getLayer(id: string): unknown;
  setPaintProperty(layer: string, name: string, value: unknown): unknown;
}

/**
 * Keeps the plain background in step with the page's theme; a configured style has no such
 * layer and is left alone. Returns the function that stops following.
 */
export function followPageTheme(map: ThemedMap, root: Element = document.documentElement): () => void {
  const apply = () => {
    if (map.getLayer(PLAIN_BACKGROUND_LAYER)) map.setPaintProperty(PLAIN_BACKGROUND_LAYER, 'background-color', PLAIN_MAP_BACKGROUND[pageTheme(root)]);
  };
  apply();
  const observer = new MutationObserver(apply);
  observer.observe(root, { attributes: true, attributeFilter: ['data-theme', 'class'] });
  return () => observer.disconnect();
}

let webglSeen = false;

/**
 * Whether the page can draw WebGL. Every probe creates a GL context, which the web view frees
 * only when it collects the canvas; so a yes is remembered for the page and the probe's context
 * is given back at once. A no is asked again on the next call (a context can be refused only
 * for a while).
 */
export function webglAvailable(): boolean {
  if (webglSeen) return true;
  try {
    const canvas = document.createElement('canvas');
    const gl = canvas.getContext('webgl2') ?? canvas.getContext('webgl');
    if (!gl) return false;
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    webglSeen = true;
    return true;
  } catch {
    return false;
  }
}
