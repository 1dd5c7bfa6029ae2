import { useEffect, useRef, useState } from 'react';
import type { GeoJSONSource, Map as MapLibreMap } from 'maplibre-gl';
import { Area, AreaChart, CartesianGrid, ReferenceLine, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { hintFor, nextPoints, type LngLat } from './profileClicks';
import { createTerrainMap, drawTerrain } from './terrainMap';
import { terrainClient, type TerrainProfile } from './terrainJobs';
import { axisDistance, num, tooltipDistance } from './terrainView';

const LINE = '#22d3ee';

function lineData(points: readonly LngLat[]): GeoJSON.FeatureCollection {
  const features: GeoJSON.Feature[] = points.map((p) => ({ type: 'Feature', properties: {}, geometry: { type: 'Point', coordinates: p } }));
  if (points.length === 2) features.push({ type: 'Feature', properties: {}, geometry: { type: 'LineString', coordinates: [...points] } });
  return { type: 'FeatureCollection', features };
}

export default function ProfileView({ assetId, terrain }: { assetId: string; terrain: GeoJSON.FeatureCollection }) {
  const host = useRef<HTMLDivElement>(null);
  const mapRef = useRef<MapLibreMap | null>(null);
  const [points, setPoints] = useState<LngLat[]>([]);
  const [profile, setProfile] = useState<TerrainProfile | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const pointsRef = useRef(points);
  const request = useRef(0);

  const ask = useRef((line: LngLat[]) => {
    const mine = ++request.current;
    setBusy(true);
    terrainClient
      .profile(assetId, { type: 'LineString', coordinates: line })
      .then((p) => mine === request.current && setProfile(p))
      .catch((e: unknown) => mine === request.current && setError((e instanceof Error && e.message) || 'Falha ao calcular o perfil.'))
      .finally(() => mine === request.current && setBusy(false));
  });

  useEffect(() => {
    if (!host.current) return;
    let map: MapLibreMap;
    try {
      map = createTerrainMap(host.current, terrain, { padding: 56, fallbackZoom: 3 });
    } catch {
      return;
    }
    mapRef.current = map;
    map.getCanvas().style.cursor = 'crosshair';
    map.on('style.load', () => {
      drawTerrain(map, terrain, { fillOpacity: 0.08, lineWidth: 1.5, lineOpacity: 0.8 });
      map.addSource('perfil', { type: 'geojson', data: lineData(pointsRef.current) });
      map.addLayer({ id: 'perfil-linha', type: 'line', source: 'perfil', filter: ['==', '$type', 'LineString'], paint: { 'line-color': LINE, 'line-width': 3 } });
      map.addLayer({
        id: 'perfil-pontos',
        type: 'circle',
        source: 'perfil',
        filter: ['==', '$type', 'Point'],
        paint: { 'circle-color': LINE, 'circle-radius': 6, 'circle-stroke-color': '#0b0d10', 'circle-stroke-width': 1.5 },
      });
    });
    map.on('click', (e) => {
      const next = nextPoints(pointsRef.current, [e.lngLat.lng, e.lngLat.lat]);
      pointsRef.current = next;
      setPoints(next);
      (map.getSource('perfil') as GeoJSONSource | undefined)?.setData(lineData(next));
      if (next.length === 1) {
        request.current++;
        setProfile(null);
        setError(null);
        setBusy(false);
      }
      if (next.length === 2) ask.current(next);
    });
    return () => {
      map.remove();
      mapRef.current = null;
    };
    // One map per mounted view; a new terrain mounts a new view.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const data = profile?.points ?? [];
  const lo = data.length ? Math.min(...data.map((p) => p.elevation_m)) : 0;
  const hi = data.length ? Math.max(...data.map((p) => p.elevation_m)) : 0;
  const span: [number, number] = [data[0]?.distance_m ?? 0, data[data.length - 1]?.distance_m ?? 1];

  return (
    <div className="profile-view">
      <div className="profile-map">
        <div ref={host} className="terrain-map-canvas" />
        <div className="profile-hint">{hintFor(points.length)}</div>
      </div>
      <section className="profile-chart" aria-label="Perfil altimétrico">
        <header>
          <h3>Perfil altimétrico</h3>
          {profile && (
            <dl>
              <div>
                <dt>Distância</dt>
                <dd>{tooltipDistance(profile.total_distance_m)}</dd>
              </div>
              <div>
                <dt>Elevação</dt>
                <dd>
                  {num(profile.elev_min_m, 0)}–{num(profile.elev_max_m, 0)} m
                </dd>
              </div>
              <div>
                <dt>Δ</dt>
                <dd>{num(profile.elev_range_m, 0)} m</dd>
              </div>
            </dl>
          )}
        </header>
        <div className="profile-chart-body">
          {busy ? (
            <div className="terrain-center">Calculando perfil…</div>
          ) : error ? (
            <div className="terrain-center terrain-error">{error}</div>
          ) : !profile ? (
            <div className="terrain-center">Desenhe uma linha no mapa acima para gerar o perfil.</div>
          ) : (
            <ResponsiveContainer width="100%" height="100%">
              <AreaChart data={data} margin={{ top: 8, right: 16, bottom: 0, left: 0 }}>
                <defs>
                  <linearGradient id="perfil-gradiente" x1="0" y1="0" x2="0" y2="1">
                    <stop offset="0%" stopColor={LINE} stopOpacity={0.55} />
                    <stop offset="100%" stopColor={LINE} stopOpacity={0.04} />
                  </linearGradient>
                </defs>
                <CartesianGrid strokeDasharray="3 3" stroke="var(--border)" />
                <XAxis dataKey="distance_m" type="number" domain={span} tickFormatter={axisDistance} stroke="var(--fg-muted)" fontSize={11} />
                <YAxis
                  type="number"
                  domain={[lo - 5, hi + 5]}
                  tickFormatter={(v: number) => `${num(v, 0)}m`}
                  stroke="var(--fg-muted)"
                  fontSize={11}
                  width={56}
                />
                <Tooltip
                  formatter={(v) => [`${num(Number(v), 1)} m`, 'Elevação']}
                  labelFormatter={(d) => `Distância: ${tooltipDistance(Number(d))}`}
                  contentStyle={{ background: 'var(--bg-raised)', border: '1px solid var(--border)', color: 'var(--fg)' }}
                />
                <ReferenceLine y={lo} stroke="var(--fg-muted)" strokeDasharray="4 4" />
                <ReferenceLine y={hi} stroke="var(--fg-muted)" strokeDasharray="4 4" />
                <Area type="monotone" dataKey="elevation_m" stroke={LINE} strokeWidth={2} fill="url(#perfil-gradiente)" isAnimationActive={false} />
              </AreaChart>
            </ResponsiveContainer>
          )}
        </div>
      </section>
    </div>
  );
}
