// The geo service's terrain jobs: start, status, statistics, mesh and profile.

import { geoBaseUrl } from '../../common/serviceUrls';
import { platformApi } from '../../platform/platformApi';
import type { TerrainJobs } from '../terrainJobsType';

export { terrainAssetId } from './terrainAssetId';

export type JobStatus = Awaited<ReturnType<TerrainJobs['status']>>;

export interface ProfilePoint {
  distance_m: number;
  elevation_m: number;
}

export interface TerrainProfile {
  points: ProfilePoint[];
  total_distance_m: number;
  elev_min_m: number;
  elev_max_m: number;
  elev_range_m: number;
}

type Send = (url: string, init?: RequestInit) => Promise<Response>;

const jobPath = (assetId: string, what: string) => `/api/terrain/${encodeURIComponent(assetId)}/${what}`;

export function createTerrainJobs(base: () => string, send: Send) {
  const url = (path: string) => base() + path;

  const jobs: TerrainJobs = {
    async start(assetId, featureCollection, force) {
      const res = await send(url(`/api/terrain/process${force ? '?force=true' : ''}`), {
        method: 'POST',
        body: JSON.stringify({ asset_id: assetId, geojson: featureCollection }),
      });
      if (!res.ok) throw new Error(`Falha ao iniciar processamento (HTTP ${res.status}).`);
    },
    async status(assetId, signal) {
      const res = await send(url(jobPath(assetId, 'status')), { signal });
      if (!res.ok) throw new Error(`Falha ao consultar status (HTTP ${res.status}).`);
      return (await res.json()) as JobStatus;
    },
    async stats(assetId) {
      const res = await send(url(jobPath(assetId, 'stats')));
      if (!res.ok) throw new Error(`Falha ao buscar estatísticas (HTTP ${res.status}).`);
      return (await res.json()) as Record<string, unknown>;
    },
  };

  return {
    ...jobs,
    meshUrl: (assetId: string) => url(jobPath(assetId, 'mesh')),
    /** The glTF model's bytes; the request carries the session, so three.js parses them. */
    async mesh(assetId: string): Promise<ArrayBuffer> {
      const res = await send(url(jobPath(assetId, 'mesh')));
      if (!res.ok) throw new Error('Falha ao carregar a malha 3D.');
      return res.arrayBuffer();
    },
    async profile(assetId: string, line: GeoJSON.LineString): Promise<TerrainProfile> {
      const res = await send(url(jobPath(assetId, 'profile')), { method: 'POST', body: JSON.stringify({ line }) });
      if (!res.ok) {
        const text = (await res.text().catch(() => '')).trim();
        throw new Error(text || `Falha ao calcular perfil (HTTP ${res.status}).`);
      }
      return (await res.json()) as TerrainProfile;
    },
  };
}

export const terrainClient = createTerrainJobs(geoBaseUrl, (u, init) => platformApi.sessionFetch(u, init));

export const terrainJobs: TerrainJobs = terrainClient;
export const { meshUrl, profile } = terrainClient;
