import { describe, expect, it } from 'vitest';
import { createTerrainJobs } from './terrainJobs';

function fake(status: number, body = '') {
  const calls: { url: string; init?: RequestInit }[] = [];
  const jobs = createTerrainJobs(
    () => '/geo',
    (url, init) => {
      calls.push({ url, init });
      return Promise.resolve(new Response(status === 204 ? null : body, { status }));
    },
  );
  return { jobs, calls };
}

const fc: GeoJSON.FeatureCollection = { type: 'FeatureCollection', features: [] };
const line: GeoJSON.LineString = { type: 'LineString', coordinates: [[0, 0], [1, 1]] };

describe('terrain job client', () => {
  it('asks the geo service with the job id encoded and force only when forced', async () => {
    const { jobs, calls } = fake(202, '{}');
    await jobs.start('imóvel 1/a_5a3f', fc, true);
    await jobs.start('p_1', fc, false);
    expect(calls.map((c) => c.url)).toEqual(['/geo/api/terrain/process?force=true', '/geo/api/terrain/process']);
    expect(JSON.parse(String(calls[0]?.init?.body))).toEqual({ asset_id: 'imóvel 1/a_5a3f', geojson: fc });
    expect(jobs.meshUrl('imóvel 1/a_5a3f')).toBe('/geo/api/terrain/im%C3%B3vel%201%2Fa_5a3f/mesh');
  });

  it.each([
    ['start', (j: ReturnType<typeof createTerrainJobs>) => j.start('a', fc, false), 'Falha ao iniciar processamento (HTTP 503).'],
    ['status', (j: ReturnType<typeof createTerrainJobs>) => j.status('a'), 'Falha ao consultar status (HTTP 503).'],
    ['stats', (j: ReturnType<typeof createTerrainJobs>) => j.stats('a'), 'Falha ao buscar estatísticas (HTTP 503).'],
    ['mesh', (j: ReturnType<typeof createTerrainJobs>) => j.mesh('a'), 'Falha ao carregar a malha 3D.'],
    ['profile without a body', (j: ReturnType<typeof createTerrainJobs>) => j.profile('a', line), 'Falha ao calcular perfil (HTTP 503).'],
  ])('%s fails with its text', async (_name, call, text) => {
    await expect(call(fake(503).jobs)).rejects.toThrow(text);
  });

  it('shows the profile failure body as it came', async () => {
    await expect(fake(422, 'Sem dados de elevação ao longo da linha desenhada.').jobs.profile('a', line)).rejects.toThrow(
      /^Sem dados de elevação ao longo da linha desenhada\.$/,
    );
  });
});
