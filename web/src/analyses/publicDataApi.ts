// Requests to Nominatim, IBGE and the geo service's data proxy. Each has its own time-out and
// a pt-BR failure text; answers are size-capped before they are parsed.

import { readCapped } from './overpassApi';
import { serviceAddresses, type ServiceAddresses } from './settings';
import { boxAround } from './geo';
import { envRequestPath, summariseEnvSource, type EnvSource, type EnvSourceResult } from './environmental';
import { aggregateValue, inferBiomeFrom, parseReverseGeocode, type Biome, type GeoPlace } from './locationFacts';

export const TIMEOUTS_MS = { geocode: 15_000, ibgeList: 25_000, ibgeAggregate: 15_000, biome: 60_000, env: 60_000 };
const MAX_BYTES = 16 * 1024 * 1024;

export interface PublicDataDeps {
  fetch?: typeof fetch;
  addresses?: () => ServiceAddresses;
}

export function createPublicData(deps: PublicDataDeps = {}) {
  const doFetch = deps.fetch ?? ((input: RequestInfo | URL, init?: RequestInit) => fetch(input, init));
  const addresses = deps.addresses ?? serviceAddresses;

  /** The parsed answer; `failure` gives the text for an HTTP status, `unreachable` for no answer. */
  async function getJson(url: string, timeoutMs: number, failure: (status: number) => string, unreachable: string): Promise<unknown> {
    let response: Response;
    try {
      response = await doFetch(url, { signal: AbortSignal.timeout(timeoutMs), headers: { Accept: 'application/json' } });
    } catch {
      throw new Error(unreachable);
    }
    if (!response.ok) {
      await response.body?.cancel().catch(() => undefined);
      throw new Error(failure(response.status));
    }
    const text = await readCapped(response, MAX_BYTES, unreachable);
    try {
      return JSON.parse(text);
    } catch {
      throw new Error(unreachable);
    }
  }

  return {
    async reverseGeocode(lat: number, lon: number): Promise<GeoPlace> {
      const q = new URLSearchParams({ format: 'jsonv2', lat: String(lat), lon: String(lon), zoom: '10', 'accept-language': 'pt-BR' });
      const body = await getJson(
        `${addresses().nominatim}/reverse?${q}`,
        TIMEOUTS_MS.geocode,
        (status) => `Geocodificação falhou (HTTP ${status}).`,
        'Geocodificação falhou (sem resposta).',
      );
      return parseReverseGeocode(body);
    },

    listMunicipalities(): Promise<unknown> {
      return getJson(
        `${addresses().ibge}/api/v1/localidades/municipios`,
        TIMEOUTS_MS.ibgeList,
        (status) => `IBGE localidades HTTP ${status}`,
        'IBGE localidades sem resposta',
      );
    },

    /** Null on any failure: a missing fact, never an error. */
    async queryAggregate(aggregate: number, variable: number, periods: string, municipalityId: string): Promise<{ value: number; year: number } | null> {
      try {
        const url = `${addresses().ibge}/api/v3/agregados/${aggregate}/periodos/${periods}/variaveis/${variable}?localidades=${encodeURIComponent(`N6[${municipalityId}]`)}`;
        return aggregateValue(await getJson(url, TIMEOUTS_MS.ibgeAggregate, (s) => `HTTP ${s}`, 'IBGE sem resposta'));
      } catch {
        return null;
      }
    },

    async queryEnvironmentalSource(source: EnvSource, lat: number, lon: number): Promise<EnvSourceResult> {
      const body = await getJson(
        `${addresses().geo}${envRequestPath(source, lat, lon)}`,
        TIMEOUTS_MS.env,
        (status) => `HTTP ${status}`,
        'Serviço geo não respondeu.',
      );
      return summariseEnvSource(source, body, lat, lon);
    },

    async inferBiome(lat: number, lon: number): Promise<Biome> {
      const params = new URLSearchParams({ bbox: boxAround(lat, lon, 60).join(','), count: '20' });
      const body = await getJson(
        `${addresses().geo}/api/proxy/mapbiomas/alertas?${params}`,
        TIMEOUTS_MS.biome,
        (status) => `Consulta de bioma falhou (HTTP ${status}).`,
        'Consulta de bioma falhou (sem resposta).',
      );
      return inferBiomeFrom(body);
    },
  };
}

export type PublicData = ReturnType<typeof createPublicData>;
export const publicData = createPublicData();
