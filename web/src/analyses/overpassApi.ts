// Every Overpass request of the interface goes through here: one at a time, retried on the
// primary's overload answers, then the mirror. Answers are read with a size cap and parsed
// without trusting their shape.

import { serviceAddresses } from './settings';

export const OVERPASS_TIMEOUT_MS = 45_000;
export const OVERPASS_MAX_BYTES = 48 * 1024 * 1024;
export const RETRY_WAITS_MS = [700, 1_600];
const RETRY_STATUSES = new Set([429, 502, 503, 504]);
export const MIRRORS_DOWN = 'Mirrors do Overpass indisponíveis.';

export interface OverpassElement {
  type: string;
  id: number;
  lat?: number;
  lon?: number;
  center?: { lat: number; lon: number };
  geometry?: ({ lat: number; lon: number } | null)[];
  members?: { type?: string; role?: string; geometry?: ({ lat: number; lon: number } | null)[] }[];
  tags?: Record<string, string>;
}

export class OverpassError extends Error {
  constructor(
    message: string,
    readonly status?: number,
  ) {
    super(message);
  }
}

/** Reads at most `max` bytes of the body; a longer answer fails instead of filling memory. */
export async function readCapped(response: Response, max: number, tooBig: string): Promise<string> {
  const declared = Number(response.headers.get('content-length'));
  if (Number.isFinite(declared) && declared > max) throw new OverpassError(tooBig);
  if (!response.body) return response.text();
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > max) {
      await reader.cancel().catch(() => undefined);
      throw new OverpassError(tooBig);
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    bytes.set(c, at);
    at += c.byteLength;
  }
  return new TextDecoder().decode(bytes);
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const latLon = (v: unknown): { lat: number; lon: number } | null => {
  const p = v as { lat?: unknown; lon?: unknown } | null;
  return p && finite(p.lat) && finite(p.lon) ? { lat: p.lat, lon: p.lon } : null;
};

function stringTags(v: unknown): Record<string, string> | undefined {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return undefined;
  const out: Record<string, string> = {};
  for (const [k, value] of Object.entries(v)) if (typeof value === 'string') out[k] = value;
  return out;
}

/** Keeps only what the analyses read, dropping elements that do not have the right shape. */
export function sanitiseElements(raw: unknown): OverpassElement[] {
  if (!Array.isArray(raw)) return [];
  const out: OverpassElement[] = [];
  for (const item of raw) {
    const e = item as Record<string, unknown> | null;
    if (!e || typeof e !== 'object' || typeof e.type !== 'string' || !finite(e.id)) continue;
    const el: OverpassElement = { type: e.type, id: e.id };
    if (finite(e.lat) && finite(e.lon)) {
      el.lat = e.lat;
      el.lon = e.lon;
    }
    const center = latLon(e.center);
    if (center) el.center = center;
    if (Array.isArray(e.geometry)) el.geometry = e.geometry.map(latLon);
    if (Array.isArray(e.members)) {
      el.members = e.members.flatMap((m) => {
        const member = m as Record<string, unknown> | null;
        if (!member || typeof member !== 'object') return [];
        return [{
          type: typeof member.type === 'string' ? member.type : undefined,
          role: typeof member.role === 'string' ? member.role : undefined,
          geometry: Array.isArray(member.geometry) ? member.geometry.map(latLon) : undefined,
        }];
      });
    }
    const tags = stringTags(e.tags);
    if (tags) el.tags = tags;
    out.push(el);
  }
  return out;
}

export interface OverpassDeps {
  fetch?: typeof fetch;
  endpoints?: () => string[];
  sleep?: (ms: number) => Promise<void>;
  timeoutMs?: number;
  maxBytes?: number;
}

const realSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function createOverpass(deps: OverpassDeps = {}) {
  const doFetch = deps.fetch ?? ((input: RequestInfo | URL, init?: RequestInit) => fetch(input, init));
  const endpoints = deps.endpoints ?? (() => serviceAddresses().overpass);
  const sleep = deps.sleep ?? realSleep;
  const timeoutMs = deps.timeoutMs ?? OVERPASS_TIMEOUT_MS;
  const maxBytes = deps.maxBytes ?? OVERPASS_MAX_BYTES;
  let queue: Promise<unknown> = Promise.resolve();

  async function attempt(endpoint: string, query: string): Promise<OverpassElement[]> {
    let response: Response;
    try {
      response = await doFetch(`${endpoint}/api/interpreter`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: `data=${encodeURIComponent(query)}`,
        signal: AbortSignal.timeout(timeoutMs),
      });
    } catch (error) {
      const timedOut = error instanceof DOMException && error.name === 'TimeoutError';
      throw new OverpassError(`${endpoint}: ${timedOut ? `sem resposta em ${Math.round(timeoutMs / 1000)} s` : 'sem conexão'}`);
    }
    if (!response.ok) {
      await response.body?.cancel().catch(() => undefined);
      throw new OverpassError(`${endpoint}: HTTP ${response.status}`, response.status);
    }
    const text = await readCapped(response, maxBytes, `${endpoint}: resposta grande demais`);
    let body: unknown;
    try {
      body = JSON.parse(text);
    } catch {
      throw new OverpassError(`${endpoint}: resposta inválida`);
    }
    const { elements, remark } = (body ?? {}) as { elements?: unknown; remark?: unknown };
    const empty = !Array.isArray(elements) || elements.length === 0;
    if (typeof remark === 'string' && remark && empty) throw new OverpassError(`${endpoint}: Overpass remark — ${remark}`);
    return sanitiseElements(elements);
  }

  async function run(query: string): Promise<OverpassElement[]> {
    const [primary, ...mirrors] = endpoints();
    let last: unknown;
    if (primary) {
      for (let i = 0; i < 3; i += 1) {
        try {
          return await attempt(primary, query);
        } catch (error) {
          last = error;
          const status = (error as OverpassError).status;
          if (i === 2 || status === undefined || !RETRY_STATUSES.has(status)) break;
          await sleep(RETRY_WAITS_MS[i] as number);
        }
      }
    }
    for (const mirror of mirrors) {
      try {
        return await attempt(mirror, query);
      } catch (error) {
        last = error;
      }
    }
    throw last ?? new OverpassError(MIRRORS_DOWN);
  }

  return {
    /** Waits for the query before it to settle, so one Overpass request is in flight at a time. */
    overpassQuery(query: string): Promise<OverpassElement[]> {
      const result = queue.then(() => run(query));
      queue = result.catch(() => undefined);
      return result;
    },
  };
}

export const overpassQuery = createOverpass().overpassQuery;
