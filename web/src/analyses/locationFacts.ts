// Reverse geocoding, IBGE municipality facts and the biome inferred from nearby alerts.

export interface GeoPlace {
  municipality: string | null;
  state: string | null;
  displayName: string | null;
}

export interface MunicipalityFacts {
  codigo_ibge: string | null;
  nome: string;
  uf: string | null;
  populacao_total: number | null;
  populacao_ano: number | null;
  area_km2: number | null;
  pib_per_capita_brl: number | null;
  pib_ano: number | null;
}

export interface Biome {
  bioma: string | null;
  observacao: string;
}

export interface LocationFacts {
  geo: GeoPlace | null;
  muni: MunicipalityFacts | null;
  bioma: Biome | null;
  geoError: string | null;
  overrides: Record<string, unknown>;
}

export interface Municipality {
  id: string;
  nome: string;
  uf: string;
}

const str = (v: unknown): string | null => (typeof v === 'string' && v ? v : null);

export function parseReverseGeocode(body: unknown): GeoPlace {
  const b = (body ?? {}) as { address?: Record<string, unknown>; display_name?: unknown };
  const a = b.address && typeof b.address === 'object' ? b.address : {};
  return {
    municipality: str(a.city) ?? str(a.town) ?? str(a.municipality) ?? str(a.village) ?? str(a.county),
    state: str(a.state),
    displayName: str(b.display_name),
  };
}

export const normalise = (s: string) => s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();

interface IbgeMunicipality {
  id?: unknown;
  nome?: unknown;
  microrregiao?: { mesorregiao?: { UF?: { nome?: unknown; sigla?: unknown } } };
}

export function matchMunicipality(list: unknown, name: string, state: string | null): Municipality | null {
  try {
    if (!Array.isArray(list)) return null;
    const wanted = normalise(name);
    const candidates = (list as IbgeMunicipality[]).filter((m) => typeof m?.nome === 'string' && normalise(m.nome) === wanted);
    if (candidates.length === 0) return null;
    const ufOf = (m: IbgeMunicipality) => m.microrregiao?.mesorregiao?.UF;
    let pick = candidates[0] as IbgeMunicipality;
    if (state) {
      const s = normalise(state);
      pick =
        candidates.find((m) => {
          const uf = ufOf(m);
          return (typeof uf?.nome === 'string' && normalise(uf.nome) === s) || (typeof uf?.sigla === 'string' && normalise(uf.sigla) === s);
        }) ?? pick;
    }
    const sigla = ufOf(pick)?.sigla;
    return { id: String(pick.id), nome: String(pick.nome), uf: typeof sigla === 'string' ? sigla : '' };
  } catch {
    return null;
  }
}

/** The newest year of an aggregate series holding a number. */
export function aggregateValue(body: unknown): { value: number; year: number } | null {
  try {
    const serie = (body as { resultados?: { series?: { serie?: Record<string, unknown> }[] }[] }[])[0]?.resultados?.[0]?.series?.[0]?.serie;
    if (!serie || typeof serie !== 'object') return null;
    const years = Object.keys(serie).sort((a, b) => Number(b) - Number(a));
    for (const year of years) {
      const v = serie[year];
      if (typeof v !== 'string' || v === '...' || v === '-') continue;
      const n = Number(v);
      if (v.trim() !== '' && Number.isFinite(n)) return { value: n, year: Number(year) };
    }
    return null;
  } catch {
    return null;
  }
}

export function gdpPerCapita(gdpThousands: number | null, population: number | null): number | null {
  return gdpThousands !== null && population !== null && population > 0 ? (gdpThousands * 1000) / population : null;
}

export const NO_ALERTS = 'Sem alertas no raio de 60 km — não foi possível inferir o bioma.';

export function inferBiomeFrom(answer: unknown): Biome {
  const features = (answer as { features?: unknown } | null)?.features;
  const counts = new Map<string, number>();
  for (const f of Array.isArray(features) ? features : []) {
    const biome = (f as { properties?: { biome?: unknown } } | null)?.properties?.biome;
    if (typeof biome === 'string' && biome) counts.set(biome, (counts.get(biome) ?? 0) + 1);
  }
  let best: string | null = null;
  let bestCount = 0;
  for (const [biome, n] of counts) {
    if (n > bestCount) {
      best = biome;
      bestCount = n;
    }
  }
  if (!best) return { bioma: null, observacao: NO_ALERTS };
  return { bioma: best, observacao: `Inferido de ${bestCount} alerta(s) MapBiomas próximos.` };
}

/** A shown value: the override when present and not empty, else the first computed one. */
export function shown<T>(override: unknown, ...computed: (T | null | undefined)[]): { value: T | null; manual: boolean } {
  if (override !== undefined && override !== null && override !== '') return { value: override as T, manual: true };
  for (const v of computed) if (v !== undefined && v !== null && (v as unknown) !== '') return { value: v, manual: false };
  return { value: null, manual: false };
}
