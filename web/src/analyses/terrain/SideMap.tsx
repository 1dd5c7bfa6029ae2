import { useEffect, useRef, useState } from 'react';
import type { Map as MapLibreMap, MapLibreEvent } from 'maplibre-gl';
import { createTerrainMap, customStyle, drawTerrain, satelliteStyle } from './terrainMap';
import type { CameraPose } from './TerrainScene';

/** What the 3D view calls on every camera change. */
export interface CameraLink {
  fromScene(pose: CameraPose): void;
}

const LOOK = { fillOpacity: 0.12, lineWidth: 2.5, lineOpacity: 1 };
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export function SideMap({
  terrain,
  onLink,
  onUserMove,
  currentPose,
}: {
  terrain: GeoJSON.FeatureCollection;
  onLink: (link: CameraLink | null) => void;
  onUserMove: (pose: CameraPose) => void;
  currentPose: () => CameraPose | null;
}) {
  const host = useRef<HTMLDivElement>(null);
  const mapRef = useRef<MapLibreMap | null>(null);
  const [styleKey, setStyleKey] = useState<'satelite' | 'custom'>('satelite');
  const custom = customStyle();
  const move = useRef(onUserMove);
  const pose = useRef(currentPose);
  useEffect(() => {
    move.current = onUserMove;
    pose.current = currentPose;
  }, [onUserMove, currentPose]);

  useEffect(() => {
    if (!host.current) return;
    let map: MapLibreMap;
    try {
      map = createTerrainMap(host.current, terrain, { padding: 64, fallbackZoom: 3.2 });
    } catch {
      return;
    }
    mapRef.current = map;
    map.on('style.load', () => drawTerrain(map, terrain, LOOK));
    // The pair (map zoom, 3D distance) taken at the first coupling relates the two scales.
    let pair: { z0: number; d0: number } | null = null;
    const capture = (distance: number | undefined) => {
      if (!pair && distance && distance > 0) pair = { z0: map.getZoom(), d0: distance };
      return pair;
    };
    onLink({
      fromScene(p) {
        const base = capture(p.distance);
        const zoom = base && p.distance > 0 ? clamp(base.z0 + Math.log2(base.d0 / p.distance), 1, 20) : map.getZoom();
        map.jumpTo({ bearing: p.bearing, pitch: clamp(p.pitch, 0, 85), zoom });
      },
    });
    const userMove = (e: MapLibreEvent<unknown> & { originalEvent?: unknown }) => {
      if (!e.originalEvent) return;
      const base = capture(pose.current()?.distance);
      if (!base) return;
      move.current({
        bearing: map.getBearing(),
        pitch: map.getPitch(),
        distance: clamp(base.d0 * 2 ** (base.z0 - map.getZoom()), 50, 20000),
      });
    };
    map.on('rotate', userMove);
    map.on('pitch', userMove);
    map.on('zoom', userMove);
    return () => {
      onLink(null);
      map.remove();
      mapRef.current = null;
    };
    // The terrain of one mounted scene does not change; a new geometry mounts a new scene.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const switchTo = (key: 'satelite' | 'custom') => {
    const map = mapRef.current;
    if (!map || key === styleKey) return;
    setStyleKey(key);
    map.setStyle(key === 'custom' && custom ? custom.style : satelliteStyle());
  };

  return (
    <div className="terrain-side-map">
      <div ref={host} className="terrain-map-canvas" />
      <div className="terrain-style-switch" role="group">
        <button type="button" className={styleKey === 'satelite' ? 'is-on' : ''} onClick={() => switchTo('satelite')}>
          Satélite
        </button>
        {custom && (
          <button type="button" className={styleKey === 'custom' ? 'is-on' : ''} onClick={() => switchTo('custom')}>
            {custom.label}
          </button>
        )}
      </div>
    </div>
  );
}
