// Local stand-ins for the public services the site analyses call (Overpass and its mirror,
// Nominatim, IBGE) and for the geo service's environmental proxy, on loopback with CORS.
// The primary Overpass answers the hydrography query 429 twice before 200, refuses the land-use
// query with 400 (the mirror answers it) and answers the accesses query with a remark failure.
import { createServer } from 'node:http';

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Content-Type, Accept',
};

function serve(handler) {
  return new Promise((resolve) => {
    const server = createServer((req, res) => {
      let body = '';
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        if (req.method === 'OPTIONS') {
          res.writeHead(204, CORS);
          res.end();
          return;
        }
        const [status, payload] = handler(req, body);
        res.writeHead(status, { ...CORS, 'Content-Type': 'application/json' });
        res.end(typeof payload === 'string' ? payload : JSON.stringify(payload));
      });
    });
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}` }));
  });
}

const queryKind = (body) => {
  const q = decodeURIComponent(body.replace(/^data=/, '').replace(/\+/g, ' '));
  if (q.includes('around:')) return 'acessos';
  if (q.includes('waterway')) return 'hidrografia';
  return 'vizinhanca';
};

/** OSM answers around (lon, lat); `scale` multiplies the number of land-use and stream elements. */
export function osmAnswers(lon, lat, scale = 1) {
  const g = (...pts) => pts.map(([x, y]) => ({ lon: x, lat: y }));
  const square = (x, y, d) => g([x, y], [x + d, y], [x + d, y + d], [x, y + d], [x, y]);
  const hydro = [
    { type: 'way', id: 9001, tags: { waterway: 'stream', name: 'Córrego do Lote' }, geometry: g([lon - 0.02, lat], [lon + 0.02, lat]) },
    { type: 'node', id: 9002, lat: lat + 0.001, lon: lon + 0.001, tags: { natural: 'spring' } },
    { type: 'way', id: 9003, tags: { waterway: 'river', name: 'Rio Atibaia', width: '40' }, geometry: g([lon - 0.03, lat + 0.02], [lon + 0.03, lat + 0.021]) },
  ];
  for (let i = 0; i < 20 * scale; i += 1) {
    hydro.push({ type: 'way', id: 9100 + i, tags: { waterway: 'ditch' }, geometry: g([lon + 0.01 + i * 0.0003, lat - 0.01], [lon + 0.011 + i * 0.0003, lat - 0.012]) });
  }
  const uses = ['industrial', 'residential', 'farmland', 'forest', 'commercial', 'warehouse'];
  const land = [];
  for (let i = 0; i < 60 * scale; i += 1) {
    const x = lon - 0.025 + (i % 12) * 0.004;
    const y = lat - 0.025 + Math.floor(i / 12) * (0.05 / (5 * scale));
    land.push({ type: 'way', id: 8000 + i, tags: { landuse: uses[i % uses.length] }, geometry: square(x, y, 0.003) });
  }
  land.push({ type: 'relation', id: 7001, tags: { natural: 'water', name: 'Represa' }, members: [{ type: 'way', role: 'outer', geometry: square(lon + 0.02, lat + 0.02, 0.004) }] });
  const pois = [
    { type: 'way', id: 1, center: { lat: lat + 0.02, lon }, tags: { highway: 'motorway', ref: 'BR-116', name: 'Rodovia Presidente Dutra' } },
    { type: 'way', id: 2, center: { lat, lon: lon + 0.03 }, tags: { highway: 'primary', ref: 'SP-065' } },
    { type: 'node', id: 3, lat: lat - 0.05, lon, tags: { aeroway: 'aerodrome', name: 'Aeroporto de Viracopos' } },
    { type: 'node', id: 4, lat: lat + 0.004, lon: lon + 0.004, tags: { shop: 'supermarket', name: 'Mercado Perto' } },
    { type: 'node', id: 5, lat: lat + 0.03, lon: lon + 0.03, tags: { shop: 'supermarket', name: 'Mercado Longe' } },
    { type: 'node', id: 6, lat: lat - 0.01, lon: lon - 0.01, tags: { amenity: 'hospital', name: 'Hospital Regional' } },
  ];
  return { hidrografia: hydro, vizinhanca: land, acessos: pois };
}

const ENV_FEATURES = {
  'icmbio/ucs': [{ type: 'Feature', properties: { nomeuc: 'APA Campinas', siglacateg: 'APA', esferaadm: 'estadual', ufabrang: 'SP' }, geometry: null }],
  'mapbiomas/alertas': [
    { type: 'Feature', properties: { alert_code: 1234, detected_at: '2024-05-02', biome: 'Mata Atlântica', city: 'Campinas' }, geometry: null },
    { type: 'Feature', properties: { alert_code: 1235, detected_at: '2024-06-02', biome: 'Mata Atlântica', city: 'Campinas' }, geometry: null },
  ],
  'decea/aerodromos': [{ type: 'Feature', properties: { nome: 'Viracopos', localidade_id: 'SBKP', cidade: 'Campinas', uf: 'SP' }, geometry: null }],
};

/**
 * Starts every fake. `failingEnv` lists proxy paths that answer 503; `delayMs` slows every
 * answer (the benchmark's stand-in for network time).
 */
export async function startAnalysisFakes({ lon, lat, scale = 1, failingEnv = ['funai/tis'], delayMs = 0, primaryScenario = true } = {}) {
  const hits = { primary: [], mirror: [], nominatim: 0, ibge: [], geo: [] };
  const osm = osmAnswers(lon, lat, scale);
  const point = (dx, dy) => ({ type: 'Point', coordinates: [lon + dx, lat + dy] });
  const hydroTries = { n: 0 };
  const primary = await serve((req, body) => {
    const kind = queryKind(body);
    hits.primary.push(kind);
    if (!primaryScenario) return [200, { elements: osm[kind] }];
    if (kind === 'hidrografia') {
      hydroTries.n += 1;
      return hydroTries.n <= 2 ? [429, { error: 'rate limited' }] : [200, { elements: osm.hidrografia }];
    }
    if (kind === 'vizinhanca') return [400, { error: 'bad request' }];
    return [200, { remark: 'runtime error: Query timed out in "query" at line 1 after 2 seconds.', elements: [] }];
  });
  const mirror = await serve((req, body) => {
    const kind = queryKind(body);
    hits.mirror.push(kind);
    return [200, { elements: osm[kind] }];
  });
  const nominatim = await serve((req) => {
    hits.nominatim += 1;
    const url = new URL(req.url, 'http://x');
    if (url.pathname !== '/reverse' || url.searchParams.get('format') !== 'jsonv2') return [400, {}];
    return [200, { display_name: 'Campinas, Região Imediata de Campinas, São Paulo, Brasil', address: { city: 'Campinas', state: 'São Paulo' } }];
  });
  const ibge = await serve((req) => {
    const url = new URL(req.url, 'http://x');
    hits.ibge.push(url.pathname);
    if (url.pathname === '/api/v1/localidades/municipios') {
      return [200, [
        { id: 3509502, nome: 'Campinas', microrregiao: { mesorregiao: { UF: { sigla: 'SP', nome: 'São Paulo' } } } },
        { id: 9999999, nome: 'Campinas', microrregiao: { mesorregiao: { UF: { sigla: 'XX', nome: 'Outro' } } } },
      ]];
    }
    const m = /^\/api\/v3\/agregados\/(\d+)\//.exec(url.pathname);
    const series = { 6579: { 2024: '...', 2022: '1139047' }, 1301: { 2010: '794.571' }, 5938: { 2021: '70184443' } }[m?.[1]];
    if (!series || url.searchParams.get('localidades') !== 'N6[3509502]') return [200, []];
    return [200, [{ resultados: [{ series: [{ serie: series }] }] }]];
  });
  const geo = await serve((req) => {
    const url = new URL(req.url, 'http://x');
    const path = url.pathname.replace(/^\/api\/proxy\//, '');
    hits.geo.push(path);
    if (!/^-?[\d.]+(,-?[\d.]+){3}$/.test(url.searchParams.get('bbox') ?? '')) return [400, { error: 'bbox inválido' }];
    if (failingEnv.includes(path)) return [503, { error: 'Fonte sem dados importados.' }];
    const features = (ENV_FEATURES[path] ?? []).map((f, i) => ({ ...f, geometry: point(0.01 * (i + 1), 0.002) }));
    return [200, { type: 'FeatureCollection', features }];
  });

  const all = [primary, mirror, nominatim, ibge, geo];
  if (delayMs > 0) {
    for (const s of all) {
      const listeners = s.server.listeners('request');
      s.server.removeAllListeners('request');
      s.server.on('request', (req, res) => setTimeout(() => listeners.forEach((l) => l(req, res)), delayMs));
    }
  }
  return {
    hits,
    settings: { overpassUrl: primary.url, overpassMirrorUrl: mirror.url, nominatimUrl: nominatim.url, ibgeUrl: ibge.url, geoBaseUrl: geo.url },
    close: () => Promise.all(all.map((s) => new Promise((r) => s.server.close(r)))),
  };
}

/**
 * For runs that are not about the analyses: their services point at unused paths of the
 * page's own server, so a new terrain's analyses fail locally instead of going outside.
 */
export async function analysesOffline(context, baseUrl) {
  const dead = (name) => `${baseUrl}/offline-${name}`;
  const settings = { overpassUrl: dead('overpass'), overpassMirrorUrl: dead('overpass-mirror'), nominatimUrl: dead('nominatim'), ibgeUrl: dead('ibge') };
  await context.addInitScript((s) => {
    window.__ORV_HOST__ = { ...(window.__ORV_HOST__ ?? {}), ...s };
  }, settings);
}
