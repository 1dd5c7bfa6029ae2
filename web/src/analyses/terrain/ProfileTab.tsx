import { lazy, Suspense, useEffect, useState } from 'react';
import { terrainAssetId } from './terrainAssetId';
import { terrainClient } from './terrainJobs';
import { PointBufferBanner } from './TopographyTab';
import { terrainGeometry } from './terrainView';
import './terrain.css';

// The map and the chart library load with the first profile view.
const ProfileView = lazy(() => import('./ProfileView'));

export default function ProfileTab({ record }: { record: Record<string, unknown> }) {
  const geometry = terrainGeometry(record);
  const assetId = terrainAssetId((record as { id?: unknown } | null)?.id, geometry);
  const [state, setState] = useState<'checking' | 'missing' | 'complete'>('checking');
  const [asks, setAsks] = useState(0);

  useEffect(() => {
    let alive = true;
    terrainClient
      .status(assetId)
      .then((st) => alive && setState(st.status === 'complete' ? 'complete' : 'missing'))
      .catch(() => alive && setState('missing'));
    return () => {
      alive = false;
    };
  }, [assetId, asks]);

  if (!geometry) return null;
  return (
    <div className="terrain-tab">
      <PointBufferBanner record={record} kind="perfil" />
      {state === 'checking' && <div className="terrain-center">Verificando topografia…</div>}
      {state === 'missing' && (
        <div className="terrain-center">
          <h3>Topografia ainda não processada</h3>
          <p>
            O perfil de elevação usa o modelo de elevação (DEM). Processe a aba <mark>Topografia 3D</mark> primeiro.
          </p>
          <button type="button" className="btn-primary" onClick={() => {
              setState('checking');
              setAsks((n) => n + 1);
            }}>
            Verificar novamente
          </button>
        </div>
      )}
      {state === 'complete' && (
        <Suspense fallback={<div className="terrain-center">Carregando mapa…</div>}>
          <ProfileView assetId={assetId} terrain={geometry} />
        </Suspense>
      )}
    </div>
  );
}
