// When and how the six site analyses run for a property: guards, memo, progress, failures and
// where the results are written. `write` always targets the property the run was started for.

import { accessesQuery, summariseAccesses, ACCESS_RADIUS_KM, type AccessItem } from './accesses';
import { cacheData, cacheEntry, detalhamento, propertyPoint, writeCache, type Write } from './cache';
import { ENV_SOURCES, envCompletionError, unavailable, type EnvResult } from './environmental';
import { asFeatureCollection, boxOf, expandBox, positionsOf, terrainMultiPolygon, type Box, type FeatureCollection } from './geo';
import { loadGeometryKit, type GeometryKit } from './geometryKit';
import { hydrographyFeatures, hydrographyQuery, summariseHydrography, HYDRO_RADIUS_KM } from './hydrography';
import { landUseFeatures, landUseQuery, summariseLandUse, LAND_USE_RADIUS_KM } from './landUse';
import { gdpPerCapita, matchMunicipality, type Biome, type GeoPlace, type LocationFacts, type MunicipalityFacts } from './locationFacts';
import { createMemo, memoFetch, memoInvalidate, type Memo } from './memo';
import { overpassQuery, type OverpassElement } from './overpassApi';
import { publicData, type PublicData } from './publicDataApi';
import { analysisStatus, statusFor, type StatusOps } from './statusStore';
import type { TerrainJobs } from './terrainJobsType';

export type PropertyRecord = Record<string, unknown>;

export const FALLBACK = {
  hidrografia: 'Falha ao buscar a hidrografia.',
  vizinhanca: 'Falha ao buscar o uso do solo.',
  ambiental: 'Falha ao consultar fontes ambientais.',
  acessos: 'Falha ao buscar POIs.',
  analise: 'Falha na geocodificação.',
} as const;

export const TOPO = {
  maxPolls: 240,
  waitMs: 2_500,
  portDown: 'Geo-backend (porta 8767) não respondeu. Verifique se está rodando e clique ↻.',
  statsFailed: 'Falha ao ler estatísticas do terreno.',
  jobFailed: 'Falha no processamento do terreno.',
  timeout: 'Timeout no processamento do terreno.',
};

export interface TerrainBinding {
  jobs: TerrainJobs;
  assetId(recordId: string, geometry: FeatureCollection): string;
}

export interface AnalysesDeps {
  memo: Memo;
  overpass: (query: string) => Promise<OverpassElement[]>;
  data: PublicData;
  kit: () => Promise<GeometryKit>;
  terrain: () => TerrainBinding | null;
  isRunning: (key: string) => boolean;
  status: () => StatusOps;
  sleep: (ms: number) => Promise<void>;
  warn: (...args: unknown[]) => void;
  now: () => Date;
}

const f4 = (n: number) => n.toFixed(4);
const f3 = (n: number) => n.toFixed(3);
const boxKey = (box: Box) => box.map(f4).join(',');
const messageOf = (error: unknown) => (error instanceof Error && error.message ? error.message : null);

function terrainOf(record: PropertyRecord): FeatureCollection | null {
  const fc = asFeatureCollection(detalhamento(record).geojson);
  return fc && fc.features.length > 0 ? fc : null;
}

export function createAnalyses(deps: AnalysesDeps) {
  interface DataRun<T> {
    key: keyof typeof FALLBACK;
    progress: string;
    prefixes: string[];
    cached: (record: PropertyRecord) => boolean;
    ready: (record: PropertyRecord) => boolean;
    /** The value to cache, or undefined to write nothing. */
    compute: (record: PropertyRecord, status: StatusOps) => Promise<T | undefined>;
    after?: (value: T, status: StatusOps) => void;
  }

  async function runData<T>(run: DataRun<T>, record: PropertyRecord, write: Write, forced: boolean): Promise<void> {
    if ((!forced && run.cached(record)) || deps.isRunning(run.key)) return;
    if (!run.ready(record)) return;
    if (forced) deps.memo.memoInvalidate(...run.prefixes);
    const status = deps.status();
    status.setRunning(run.key, true, run.progress);
    try {
      const value = await run.compute(record, status);
      if (value !== undefined) {
        writeCache(write, run.key, value, deps.now());
        run.after?.(value, status);
      }
    } catch (error) {
      deps.warn(`[runAnalyses] ${run.key} falhou:`, error);
      status.setError(run.key, messageOf(error) ?? FALLBACK[run.key]);
    } finally {
      status.setRunning(run.key, false);
    }
  }

  const hasEntry = (key: string) => (record: PropertyRecord) => cacheEntry(record, key) !== null;
  const hasTerrain = (record: PropertyRecord) => terrainOf(record) !== null;
  const hasPoint = (record: PropertyRecord) => propertyPoint(record) !== null;

  function overpassBox(record: PropertyRecord, km: number): Box {
    const box = boxOf(positionsOf({ type: 'GeometryCollection', geometries: (terrainOf(record)?.features ?? []).flatMap((f) => (f.geometry ? [f.geometry] : [])) }));
    if (!box) throw new Error('Sem geometria do terreno.');
    return expandBox(box, km);
  }

  function fetchHydrography(box: Box): Promise<FeatureCollection> {
    return deps.memo.memoFetch(`hydro:${boxKey(box)}`, async () => hydrographyFeatures(await deps.overpass(hydrographyQuery(box))));
  }

  function fetchLandUse(box: Box): Promise<FeatureCollection> {
    return deps.memo.memoFetch(`viz:${boxKey(box)}`, async () => landUseFeatures(await deps.overpass(landUseQuery(box))));
  }

  function fetchAccesses(lat: number, lon: number, radiusKm = ACCESS_RADIUS_KM): Promise<AccessItem[]> {
    return deps.memo.memoFetch(
      `pois:${f4(lat)},${f4(lon)}:${radiusKm}`,
      async () => summariseAccesses(await deps.overpass(accessesQuery(lat, lon, radiusKm)), lat, lon),
      (list) => list.length > 0,
    );
  }

  async function municipalityFacts(name: string, state: string | null): Promise<MunicipalityFacts> {
    const facts: MunicipalityFacts = {
      codigo_ibge: null, nome: name, uf: state, populacao_total: null, populacao_ano: null, area_km2: null, pib_per_capita_brl: null, pib_ano: null,
    };
    let list: unknown;
    try {
      list = await deps.memo.memoFetch('ibge:municipios', () => deps.data.listMunicipalities());
    } catch {
      return facts;
    }
    const match = matchMunicipality(list, name, state);
    if (!match) return facts;
    const agg = deps.data.queryAggregate;
    const [population, area, gdp] = await Promise.all([
      agg(6579, 9324, '2018-2024', match.id).then((p) => p ?? agg(4709, 93, '2022', match.id)),
      agg(1301, 615, '2010', match.id),
      agg(5938, 37, '2018-2023', match.id),
    ]);
    const perCapita = gdpPerCapita(gdp?.value ?? null, population?.value ?? null);
    return {
      codigo_ibge: match.id,
      nome: match.nome,
      uf: match.uf,
      populacao_total: population?.value ?? null,
      populacao_ano: population?.year ?? null,
      area_km2: area?.value ?? null,
      pib_per_capita_brl: perCapita,
      pib_ano: perCapita === null ? null : (gdp?.year ?? null),
    };
  }

  const runHydrography = (record: PropertyRecord, write: Write, forced = false) =>
    runData(
      {
        key: 'hidrografia',
        progress: 'Overpass…',
        prefixes: ['hydro:'],
        cached: hasEntry('hidrografia'),
        ready: hasTerrain,
        async compute(r) {
          const fc = await fetchHydrography(overpassBox(r, HYDRO_RADIUS_KM));
          return summariseHydrography(fc, terrainMultiPolygon(terrainOf(r)), await deps.kit());
        },
      },
      record,
      write,
      forced,
    );

  const runLandUse = (record: PropertyRecord, write: Write, forced = false) =>
    runData(
      {
        key: 'vizinhanca',
        progress: 'Overpass…',
        prefixes: ['viz:'],
        cached: hasEntry('vizinhanca'),
        ready: hasTerrain,
        async compute(r) {
          const fc = await fetchLandUse(overpassBox(r, LAND_USE_RADIUS_KM));
          return summariseLandUse(fc, LAND_USE_RADIUS_KM, await deps.kit());
        },
      },
      record,
      write,
      forced,
    );

  /** One source again (its failure was not memoised), merged into `current`. */
  async function querySource(key: string, lat: number, lon: number) {
    const source = ENV_SOURCES.find((s) => s.key === key);
    if (!source) throw new Error(`fonte desconhecida: ${key}`);
    try {
      return await deps.memo.memoFetch(`env:${key}:${f3(lat)},${f3(lon)}`, () => deps.data.queryEnvironmentalSource(source, lat, lon));
    } catch (error) {
      return unavailable(error);
    }
  }

  const runEnvironmental = (record: PropertyRecord, write: Write, forced = false) =>
    runData<EnvResult>(
      {
        key: 'ambiental',
        progress: `0/${ENV_SOURCES.length} fontes…`,
        prefixes: ['env:'],
        cached: hasEntry('ambiental'),
        ready: hasPoint,
        async compute(r, status) {
          const { lat, lon } = propertyPoint(r) as { lat: number; lon: number };
          const result: EnvResult = {};
          let finished = 0;
          status.setPartial('ambiental', {});
          await Promise.all(
            ENV_SOURCES.map(async (s) => {
              result[s.key] = await querySource(s.key, lat, lon);
              finished += 1;
              status.setMessage('ambiental', `${finished}/${ENV_SOURCES.length} fontes…`);
              status.setPartial('ambiental', { ...result });
            }),
          );
          return result;
        },
        after(result, status) {
          status.setError('ambiental', envCompletionError(result));
        },
      },
      record,
      write,
      forced,
    );

  const runAccesses = (record: PropertyRecord, write: Write, forced = false) =>
    runData<AccessItem[]>(
      {
        key: 'acessos',
        progress: 'Overpass…',
        prefixes: ['pois:'],
        cached: (r) => (cacheData<unknown[]>(r, 'acessos')?.length ?? 0) > 0,
        ready: hasPoint,
        async compute(r) {
          const { lat, lon } = propertyPoint(r) as { lat: number; lon: number };
          const list = await fetchAccesses(lat, lon);
          return list.length > 0 ? list : undefined;
        },
      },
      record,
      write,
      forced,
    );

  const runLocationFacts = (record: PropertyRecord, write: Write, forced = false) =>
    runData<LocationFacts>(
      {
        key: 'analise',
        progress: 'geocode + IBGE + bioma…',
        prefixes: ['geocode:', 'bioma:'],
        cached: hasEntry('analise'),
        ready: hasPoint,
        async compute(r, status) {
          const { lat, lon } = propertyPoint(r) as { lat: number; lon: number };
          let geo: GeoPlace | null = null;
          let muni: MunicipalityFacts | null = null;
          let geoError: string | null = null;
          let bioma: Biome | null = null;
          await Promise.all([
            (async () => {
              try {
                geo = await deps.memo.memoFetch(`geocode:${f4(lat)},${f4(lon)}`, () => deps.data.reverseGeocode(lat, lon));
                const place = geo as GeoPlace;
                if (place.municipality) muni = await municipalityFacts(place.municipality, place.state);
              } catch (error) {
                geoError = messageOf(error) ?? FALLBACK.analise;
              }
            })(),
            deps.memo
              .memoFetch(`bioma:${f3(lat)},${f3(lon)}`, () => deps.data.inferBiome(lat, lon))
              .then((b) => {
                bioma = b;
              })
              .catch(() => undefined),
          ]);
          // Values typed by hand survive a refresh.
          const previous = cacheData<LocationFacts>(r, 'analise')?.overrides;
          const overrides = previous && typeof previous === 'object' ? previous : {};
          const result: LocationFacts = { geo, muni, bioma, geoError, overrides };
          if (geoError && !geo && !(bioma as Biome | null)?.bioma) status.setError('analise', geoError);
          return result;
        },
      },
      record,
      write,
      forced,
    );

  async function runTopography(record: PropertyRecord, write: Write): Promise<void> {
    const terrain = deps.terrain();
    const geometry = terrainOf(record);
    if (!terrain || cacheEntry(record, 'topografia') || deps.isRunning('topografia') || !geometry) return;
    const id = terrain.assetId(String(record.id ?? ''), geometry);
    const status = deps.status();
    status.setRunning('topografia', true, 'iniciando…');
    try {
      await terrain.jobs.start(id, geometry as GeoJSON.FeatureCollection, false).catch(() => undefined);
      let failures = 0;
      for (let poll = 0; poll < TOPO.maxPolls; poll += 1) {
        let job: Awaited<ReturnType<TerrainJobs['status']>>;
        try {
          job = await terrain.jobs.status(id);
          failures = 0;
        } catch (error) {
          failures += 1;
          if (failures >= 3) {
            deps.warn('[runAnalyses] topografia: geo-backend não respondeu:', error);
            status.setError('topografia', TOPO.portDown);
            return;
          }
          await deps.sleep(TOPO.waitMs);
          continue;
        }
        status.setMessage(
          'topografia',
          job.message || (job.status === 'processing' ? `${Math.round(job.progress ?? 0)}%` : job.status),
        );
        if (job.status === 'complete') {
          try {
            writeCache(write, 'topografia', await terrain.jobs.stats(id), deps.now());
          } catch (error) {
            deps.warn('[runAnalyses] topografia stats falhou:', error);
            status.setError('topografia', messageOf(error) ?? TOPO.statsFailed);
          }
          return;
        }
        if (job.status === 'error') {
          deps.warn('[runAnalyses] topografia job error:', job.message);
          status.setError('topografia', job.message || TOPO.jobFailed);
          return;
        }
        await deps.sleep(TOPO.waitMs);
      }
      deps.warn(['[runAnalyses] topografia timeout após', TOPO.maxPolls, 'polls'].join(' '));
      status.setError('topografia', TOPO.timeout);
    } finally {
      status.setRunning('topografia', false);
    }
  }

  return {
    /** Starts the six analyses without waiting; the promise settles when all have (tests, benchmark). */
    runAnalyses(record: PropertyRecord, write: Write): Promise<void> {
      return Promise.all([
        runHydrography(record, write),
        runLandUse(record, write),
        runEnvironmental(record, write),
        runAccesses(record, write),
        runLocationFacts(record, write),
        runTopography(record, write),
      ]).then(() => undefined);
    },
    runHydrography,
    runLandUse,
    runEnvironmental,
    runAccesses,
    runLocationFacts,
    runTopography,
    querySource,
    fetchHydrography,
    fetchLandUse,
    fetchAccesses,
  };
}

let terrainBinding: TerrainBinding | null = null;

/** The terrain job client is plugged in by whoever owns it; without one topography is skipped. */
export function registerTerrainJobs(binding: TerrainBinding | null): void {
  terrainBinding = binding;
}

export const defaultAnalysesDeps = (): AnalysesDeps => ({
  memo: { memoFetch, memoInvalidate },
  overpass: overpassQuery,
  data: publicData,
  kit: loadGeometryKit,
  terrain: () => terrainBinding,
  isRunning: analysisStatus.isRunning,
  status: () => statusFor(),
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  warn: (...args) => console.warn(...args),
  now: () => new Date(),
});

export const analyses = createAnalyses(defaultAnalysesDeps());
export { createMemo };

/**
 * The topography row's refresh: the cached statistics go, the job is started again with force
 * (a failure of that request is ignored) and the "Topografia 3D" tab resumes polling.
 */
export async function refreshTopography(record: PropertyRecord, write: Write): Promise<void> {
  write('detalhamento.cache.topografia', null);
  const geometry = terrainOf(record);
  if (!terrainBinding || !geometry) return;
  const id = terrainBinding.assetId(String(record.id ?? ''), geometry);
  await terrainBinding.jobs.start(id, geometry as GeoJSON.FeatureCollection, true).catch(() => undefined);
}
