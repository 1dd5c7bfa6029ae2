// Place search of the map service. Only this client talks to it; a search that gets no
// answer in time fails like any other, with a text the search box shows.

export interface PlaceHit {
  text: string;
  place_name: string;
  center: [number, number];
}

export class GeocodeFailure extends Error {}

export const GEOCODE_TIMEOUT_MS = 8_000;
export const GEOCODE_FAILED = 'Busca de endereço indisponível agora (o serviço de mapas não respondeu).';

export interface GeocodeQuery {
  baseUrl: string;
  token: string;
  text: string;
  proximity: [number, number];
  signal?: AbortSignal;
  timeoutMs?: number;
}

export function geocodeUrl({ baseUrl, token, text, proximity }: GeocodeQuery): string {
  const params = new URLSearchParams({
    access_token: token,
    country: 'br',
    language: 'pt',
    limit: '6',
    autocomplete: 'true',
    proximity: `${proximity[0]},${proximity[1]}`,
  });
  return `${baseUrl.replace(/\/+$/, '')}/geocoding/v5/mapbox.places/${encodeURIComponent(text)}.json?${params}`;
}

/** The hits, or a `GeocodeFailure`; an abort by the caller rejects with the AbortError as is. */
export async function searchPlaces(query: GeocodeQuery): Promise<PlaceHit[]> {
  const timeout = AbortSignal.timeout(query.timeoutMs ?? GEOCODE_TIMEOUT_MS);
  const signal = query.signal ? AbortSignal.any([query.signal, timeout]) : timeout;
  let body: unknown;
  try {
    const response = await fetch(geocodeUrl(query), { signal });
    if (!response.ok) throw new GeocodeFailure(GEOCODE_FAILED);
    body = await response.json();
  } catch (error) {
    if (query.signal?.aborted) throw error;
    throw new GeocodeFailure(GEOCODE_FAILED);
  }
  const features = (body as { features?: unknown } | null)?.features;
  if (!Array.isArray(features)) throw new GeocodeFailure(GEOCODE_FAILED);
  return features.flatMap((f): PlaceHit[] => {
    const { text, place_name, center } = (f ?? {}) as Record<string, unknown>;
    const ok =
      typeof text === 'string' &&
      typeof place_name === 'string' &&
      Array.isArray(center) &&
      Number.isFinite(center[0]) &&
      Number.isFinite(center[1]);
    return ok ? [{ text, place_name, center: [center[0] as number, center[1] as number] }] : [];
  });
}
