import { useEffect, useRef, useState } from 'react';
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { webglAvailable } from '../../common/mapStyle';
import { SideMap, type CameraLink } from './SideMap';
import { terrainClient } from './terrainJobs';
import { capitalised, num, type TerrainStats } from './terrainView';

const BACKGROUND = 0x07070b;
const MAX_POLAR = Math.PI / 2.05;
const NO_WEBGL = 'WebGL indisponível neste navegador.';

export interface CameraPose {
  bearing: number;
  pitch: number;
  distance: number;
}

/** The pose the compass and the side map read from the 3D camera. */
export function poseOf(camera: THREE.Vector3, target: THREE.Vector3, polar: number): CameraPose & { angle: number } {
  const angle = (Math.atan2(camera.x - target.x, camera.z - target.z) * 180) / Math.PI;
  return {
    angle,
    bearing: -angle,
    pitch: Math.min(85, Math.max(0, (polar * 180) / Math.PI)),
    distance: camera.distanceTo(target),
  };
}

interface SceneParts {
  renderer: THREE.WebGLRenderer;
  camera: THREE.PerspectiveCamera;
  controls: OrbitControls;
  group: THREE.Group;
  setWireframe(on: boolean): void;
}

export default function TerrainScene({
  assetId,
  terrain,
  stats,
  onMeshError,
}: {
  assetId: string;
  terrain: GeoJSON.FeatureCollection;
  stats: TerrainStats | null;
  onMeshError: () => void;
}) {
  const host = useRef<HTMLDivElement>(null);
  const needle = useRef<HTMLDivElement>(null);
  const parts = useRef<SceneParts | null>(null);
  const link = useRef<CameraLink | null>(null);
  const fromMap = useRef(false);
  const [exaggeration, setExaggeration] = useState(2);
  const [wireframe, setWireframe] = useState(true);
  const [showMap, setShowMap] = useState(true);
  const [noWebgl, setNoWebgl] = useState(() => !webglAvailable());
  const wireframeRef = useRef(wireframe);
  const exaggerationRef = useRef(exaggeration);
  const meshError = useRef(onMeshError);
  useEffect(() => {
    wireframeRef.current = wireframe;
    exaggerationRef.current = exaggeration;
    meshError.current = onMeshError;
  }, [wireframe, exaggeration, onMeshError]);

  useEffect(() => {
    const el = host.current;
    if (!el) return;
    let renderer: THREE.WebGLRenderer;
    try {
      renderer = new THREE.WebGLRenderer({ antialias: true });
    } catch {
      // The probe said yes but the context was refused after all (lost or limited).
      void Promise.resolve().then(() => setNoWebgl(true));
      return;
    }
    let alive = true;
    renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
    el.appendChild(renderer.domElement);

    const scene = new THREE.Scene();
    scene.background = new THREE.Color(BACKGROUND);
    scene.fog = new THREE.Fog(BACKGROUND, 1500, 6000);
    const camera = new THREE.PerspectiveCamera(50, 1, 0.1, 100000);
    camera.position.set(0, 700, 700);

    const sun = new THREE.DirectionalLight(0xffffff, 1.5);
    sun.position.set(-200, 400, 200);
    const warm = new THREE.DirectionalLight(0xffcc88, 0.25);
    warm.position.set(300, 200, -300);
    scene.add(sun, warm, new THREE.HemisphereLight(0xc8dfff, 0x1a2618, 0.6), new THREE.AmbientLight(0xffffff, 0.18));
    const grid = new THREE.GridHelper(3000, 60, 0x1a1a22, 0x101015);
    grid.position.y = -0.5;
    scene.add(grid);
    const group = new THREE.Group();
    group.scale.set(1, exaggerationRef.current, 1);
    scene.add(group);

    const controls = new OrbitControls(camera, renderer.domElement);
    controls.enableDamping = true;
    controls.dampingFactor = 0.08;
    controls.maxPolarAngle = MAX_POLAR;
    const materials: THREE.MeshStandardMaterial[] = [];
    parts.current = {
      renderer,
      camera,
      controls,
      group,
      setWireframe: (on) => {
        for (const m of materials) m.wireframe = on;
      },
    };

    const report = () => {
      const pose = poseOf(camera.position, controls.target, controls.getPolarAngle());
      if (needle.current) needle.current.style.transform = `rotate(${pose.angle}deg)`;
      // Moves made from the map are not sent back to it.
      if (!fromMap.current) link.current?.fromScene(pose);
    };
    controls.addEventListener('change', report);

    const resize = () => {
      const w = el.clientWidth || 1;
      const h = el.clientHeight || 1;
      renderer.setSize(w, h);
      camera.aspect = w / h;
      camera.updateProjectionMatrix();
    };
    resize();
    const observer = new ResizeObserver(resize);
    observer.observe(el);
    renderer.setAnimationLoop(() => {
      controls.update();
      renderer.render(scene, camera);
    });

    terrainClient
      .mesh(assetId)
      .then(
        (bytes) =>
          new Promise<THREE.Object3D>((resolve, reject) => new GLTFLoader().parse(bytes, '', (gltf) => resolve(gltf.scene), reject)),
      )
      .then((model) => {
        if (!alive) return;
        model.traverse((o) => {
          const mesh = o as THREE.Mesh;
          if (!mesh.isMesh) return;
          mesh.geometry.computeVertexNormals();
          (mesh.material as THREE.Material).dispose();
          const material = new THREE.MeshStandardMaterial({
            vertexColors: true,
            side: THREE.DoubleSide,
            roughness: 0.85,
            metalness: 0.05,
            wireframe: wireframeRef.current,
          });
          materials.push(material);
          mesh.material = material;
        });
        group.add(model);
        el.dataset.model = 'carregado';
        // Frame the model from almost straight above.
        const box = new THREE.Box3().setFromObject(group);
        const size = box.getSize(new THREE.Vector3());
        const centre = box.getCenter(new THREE.Vector3());
        const half = Math.tan(((camera.fov / 2) * Math.PI) / 180);
        const d = 1.25 * Math.max(size.z / 2 / half, size.x / 2 / half / camera.aspect, 100);
        camera.position.set(centre.x, centre.y + d, centre.z + 0.04 * d);
        controls.target.copy(centre);
        camera.lookAt(centre);
        controls.update();
        report();
      })
      .catch(() => {
        if (alive) meshError.current();
      });

    return () => {
      alive = false;
      renderer.setAnimationLoop(null);
      observer.disconnect();
      controls.removeEventListener('change', report);
      controls.dispose();
      group.traverse((o) => {
        const mesh = o as THREE.Mesh;
        if (mesh.isMesh) mesh.geometry.dispose();
      });
      for (const m of materials) m.dispose();
      grid.geometry.dispose();
      (grid.material as THREE.Material).dispose();
      renderer.dispose();
      renderer.domElement.remove();
      parts.current = null;
    };
  }, [assetId]);

  useEffect(() => {
    parts.current?.group.scale.set(1, exaggeration, 1);
  }, [exaggeration]);
  useEffect(() => {
    parts.current?.setWireframe(wireframe);
  }, [wireframe]);

  // The side map drives the 3D camera: bearing → azimuth, pitch → polar angle, distance.
  const applyFromMap = (pose: CameraPose) => {
    const p = parts.current;
    if (!p) return;
    const polar = Math.min(MAX_POLAR, Math.max(0.0001, (pose.pitch * Math.PI) / 180));
    const azimuth = (-pose.bearing * Math.PI) / 180;
    const d = Math.min(20000, Math.max(50, pose.distance));
    const t = p.controls.target;
    p.camera.position.set(t.x + d * Math.sin(polar) * Math.sin(azimuth), t.y + d * Math.cos(polar), t.z + d * Math.sin(polar) * Math.cos(azimuth));
    p.camera.lookAt(t);
    fromMap.current = true;
    p.controls.update();
    fromMap.current = false;
    const angle = (Math.atan2(p.camera.position.x - t.x, p.camera.position.z - t.z) * 180) / Math.PI;
    if (needle.current) needle.current.style.transform = `rotate(${angle}deg)`;
  };

  if (noWebgl) return <div className="terrain-center terrain-error">{NO_WEBGL}</div>;

  return (
    <div className="terrain-complete">
      <div className="terrain-3d">
        <div ref={host} className="terrain-canvas" data-testid="terrain-canvas" />
        <div className="terrain-compass" title="Bússola — a ponta vermelha aponta o Norte">
          <div ref={needle} className="terrain-compass-needle" />
        </div>
        <div className="terrain-controls">
          <label>
            Exagero vertical
            <input
              type="range"
              min={1}
              max={50}
              step={1}
              value={exaggeration}
              onChange={(e) => setExaggeration(Number(e.target.value))}
            />
            <span>{exaggeration}×</span>
          </label>
          <button type="button" className={`terrain-toggle${wireframe ? ' is-on' : ''}`} aria-pressed={wireframe} onClick={() => setWireframe((w) => !w)}>
            Wireframe
          </button>
          <button
            type="button"
            className={`terrain-toggle${showMap ? ' is-on' : ''}`}
            aria-pressed={showMap}
            title={showMap ? 'Ocultar o mapa ao lado' : 'Mostrar o mapa ao lado (visão de cima)'}
            onClick={() => setShowMap((m) => !m)}
          >
            Mapa
          </button>
        </div>
        <dl className="terrain-stats">
          <div>
            <dt>Elevação</dt>
            <dd>
              {num(stats?.elev_min_m, 0)}–{num(stats?.elev_max_m, 0)} m
            </dd>
            <dd className="terrain-hint">Δ {num(stats?.elev_range_m, 0)} m</dd>
          </div>
          <div>
            <dt>Declividade</dt>
            <dd>{num(stats?.slope_avg_deg, 1)}° méd</dd>
            <dd className="terrain-hint">máx {num(stats?.slope_max_deg, 0)}°</dd>
          </div>
          <div>
            <dt>Relevo</dt>
            <dd>{capitalised(stats?.relief_class)}</dd>
          </div>
        </dl>
      </div>
      {showMap && (
        <SideMap
          terrain={terrain}
          onLink={(l) => {
            link.current = l;
          }}
          onUserMove={applyFromMap}
          currentPose={() => {
            const p = parts.current;
            return p ? poseOf(p.camera.position, p.controls.target, p.controls.getPolarAngle()) : null;
          }}
        />
      )}
    </div>
  );
}
