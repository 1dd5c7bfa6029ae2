import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import { cacheData, cacheTime as readCacheTime, writeCache, type Write } from '../cache';
import { terrainAssetId } from './terrainAssetId';
import { terrainClient, type JobStatus } from './terrainJobs';
import { pointBuffer, terrainGeometry, type TerrainStats } from './terrainView';
import './terrain.css';

// three.js and the side map are a chunk of their own, loaded when a model first shows.
const TerrainScene = lazy(() => import('./TerrainScene'));

const POLL_MS = 2500;

type View =
  | { state: 'checking' }
  | { state: 'unknown' }
  | { state: 'starting' }
  | { state: 'pending' | 'processing'; progress: number; message?: string }
  | { state: 'error'; text: string }
  | { state: 'complete' };

/** The analysis-status marking of `topografia` while a job runs (owned by the status store). */
export type MarkRunning = (on: boolean, message?: string) => void;

export function runningText(view: View): string | null {
  if (view.state === 'starting') return 'iniciando…';
  if (view.state === 'pending' || view.state === 'processing')
    return view.message || `${Math.round(Math.min(100, Math.max(0, view.progress)))}%`;
  return null;
}

export function ProgressRing({ progress }: { progress: number }) {
  const pct = Math.round(Math.min(100, Math.max(0, Number.isFinite(progress) ? progress : 0)));
  const r = 28;
  const c = 2 * Math.PI * r;
  return (
    <svg className="terrain-ring" width="72" height="72" viewBox="0 0 72 72" role="img" aria-label={`${pct}%`}>
      <circle cx="36" cy="36" r={r} className="terrain-ring-track" />
      <circle cx="36" cy="36" r={r} className="terrain-ring-value" strokeDasharray={`${(pct / 100) * c} ${c}`} transform="rotate(-90 36 36)" />
      <text x="36" y="41" textAnchor="middle">
        {pct}%
      </text>
    </svg>
  );
}

export function PointBufferBanner({ record, kind }: { record: unknown; kind: '3d' | 'perfil' }) {
  const buffer = pointBuffer(record);
  if (!buffer) return null;
  const r = buffer.radius;
  return kind === '3d' ? (
    <div className="terrain-banner" role="note">
      <strong>Área artificial</strong> — gerada a partir de um ponto{r !== null && ` (buffer ${r}m)`}. A topografia mostrada cobre o
      entorno do ponto, não um imóvel real medido.
    </div>
  ) : (
    <div className="terrain-banner" role="note">
      <strong>Buffer artificial</strong> — DEM cobre o entorno do ponto{r !== null && ` (raio ${r}m)`}. Clique 2× no mapa pra desenhar o
      perfil entre 2 coordenadas.
    </div>
  );
}

/** `write` is the property store's dotted-path update bound to this record's property. */
export default function TopographyTab({ record, write, markRunning }: { record: Record<string, unknown>; write: Write; markRunning?: MarkRunning }) {
  const geometry = terrainGeometry(record);
  const propertyId = (record as { id?: unknown } | null)?.id;
  const assetId = terrainAssetId(propertyId, geometry);
  const cacheTime = readCacheTime(record, 'topografia');
  const cached = cacheData<TerrainStats>(record, 'topografia');
  const [view, setView] = useState<View>({ state: 'checking' });
  const [starts, setStarts] = useState(0);
  const [fetched, setFetched] = useState<TerrainStats | null>(null);
  const cachedRef = useRef(cached);
  const writeRef = useRef(write);
  useEffect(() => {
    cachedRef.current = cached;
    writeRef.current = write;
  }, [cached, write]);

  // Ask once on opening and whenever the job, the start counter or the cache time changes;
  // ask again every 2.5 s while the job waits or runs.
  useEffect(() => {
    let alive = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const controller = new AbortController();
    const ask = async () => {
      let st: JobStatus;
      try {
        st = await terrainClient.status(assetId, controller.signal);
      } catch {
        if (alive) setView({ state: 'unknown' });
        return;
      }
      if (!alive) return;
      if (st.status === 'complete') {
        setView({ state: 'complete' });
        if (!cachedRef.current) {
          terrainClient
            .stats(assetId)
            .then((data) => {
              if (!alive) return;
              setFetched(data as TerrainStats);
              writeCache(writeRef.current, 'topografia', data);
            })
            .catch(() => undefined);
        }
      } else if (st.status === 'error') {
        setView({ state: 'error', text: st.message || 'Erro no processamento da topografia.' });
      } else {
        setView({ state: st.status, progress: st.progress ?? 0, message: st.message });
        timer = setTimeout(() => void ask(), POLL_MS);
      }
    };
    void ask();
    return () => {
      alive = false;
      controller.abort();
      clearTimeout(timer);
    };
  }, [assetId, starts, cacheTime]);

  const running = runningText(view);
  useEffect(() => {
    if (!markRunning) return;
    if (running !== null) markRunning(true, running);
    else markRunning(false);
  }, [markRunning, running]);
  useEffect(() => () => markRunning?.(false), [markRunning]);

  const start = async () => {
    if (!geometry) return;
    setView({ state: 'starting' });
    try {
      await terrainClient.start(assetId, geometry, false);
      setView({ state: 'pending', progress: 0, message: 'Na fila…' });
      setStarts((n) => n + 1);
    } catch (e) {
      setView({ state: 'error', text: (e instanceof Error && e.message) || 'Falha ao iniciar o processamento.' });
    }
  };

  if (!geometry) return null;
  const banner = <PointBufferBanner record={record} kind="3d" />;

  if (view.state === 'checking')
    return (
      <div className="terrain-tab">
        {banner}
        <div className="terrain-center">Verificando topografia…</div>
      </div>
    );
  if (view.state === 'unknown' || view.state === 'starting')
    return (
      <div className="terrain-tab">
        {banner}
        <div className="terrain-center">
          <h3>Topografia não processada</h3>
          <p>Gera a malha 3D e as estatísticas de elevação a partir do DEM Copernicus 30 m.</p>
          <button type="button" className="btn-primary" disabled={view.state === 'starting'} onClick={() => void start()}>
            {view.state === 'starting' ? 'Iniciando…' : 'Processar topografia 3D'}
          </button>
        </div>
      </div>
    );
  if (view.state === 'pending' || view.state === 'processing')
    return (
      <div className="terrain-tab">
        {banner}
        <div className="terrain-center">
          <ProgressRing progress={view.progress} />
          <h3>Processando topografia</h3>
          <p>{view.message || 'Aguardando…'}</p>
        </div>
      </div>
    );
  if (view.state === 'error')
    return (
      <div className="terrain-tab">
        {banner}
        <div className="terrain-center">
          <h3>Erro no processamento</h3>
          <p className="terrain-error">{view.text}</p>
          <button type="button" className="btn-primary" onClick={() => void start()}>
            Tentar novamente
          </button>
        </div>
      </div>
    );
  return (
    <div className="terrain-tab">
      {banner}
      <Suspense fallback={<div className="terrain-center">Carregando visualização 3D…</div>}>
        <TerrainScene
          assetId={assetId}
          terrain={geometry}
          stats={cached ?? fetched}
          onMeshError={() => setView({ state: 'error', text: 'Falha ao carregar a malha 3D.' })}
        />
      </Suspense>
    </div>
  );
}
