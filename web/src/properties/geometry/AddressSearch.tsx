// "Buscar endereço ou local…" over the map: the map service's place search. It moves the map
// and places a marker; it never changes the property.

import { useEffect, useRef, useState, type RefObject } from 'react';
import type { Map as MapLibreMap, Marker } from 'maplibre-gl';
import { mapSettings } from '../../common/mapStyle';
import { useDismiss } from '../useDismiss';
import { GeocodeFailure, searchPlaces, type PlaceHit } from './geocodingApi';

const DEFAULT_GEOCODER = 'https://api.mapbox.com';

function geocoderBase(): string {
  const host = (globalThis as { __ORV_HOST__?: { mapGeocodingUrl?: string } }).__ORV_HOST__;
  const env = import.meta.env as Record<string, string | undefined>;
  return host?.mapGeocodingUrl || env.VITE_MAP_GEOCODING_URL || DEFAULT_GEOCODER;
}

export function AddressSearch({ map, ready }: { map: RefObject<MapLibreMap | null>; ready: boolean }) {
  const [text, setText] = useState('');
  const [hits, setHits] = useState<PlaceHit[]>([]);
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(-1);
  const [failure, setFailure] = useState<string | null>(null);
  const skipSearch = useRef(false);
  const marker = useRef<Marker | null>(null);
  const box = useRef<HTMLDivElement>(null);
  useDismiss(box, open, () => setOpen(false));
  const { token } = mapSettings();

  useEffect(() => {
    if (skipSearch.current) {
      skipSearch.current = false;
      return;
    }
    const query = text.trim();
    if (query.length < 3 || !token) return;
    const controller = new AbortController();
    const timer = setTimeout(() => {
      const center = map.current?.getCenter();
      searchPlaces({ baseUrl: geocoderBase(), token, text: query, proximity: [center?.lng ?? -52.5, center?.lat ?? -14.5], signal: controller.signal })
        .then((found) => {
          setHits(found);
          setFailure(null);
          setOpen(true);
          setHighlight(-1);
        })
        .catch((error: unknown) => {
          if (controller.signal.aborted) return;
          setHits([]);
          setFailure(error instanceof GeocodeFailure ? error.message : null);
        });
    }, 300);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [text, token, map]);

  const pick = async (hit: PlaceHit | undefined) => {
    if (!hit) return;
    skipSearch.current = true;
    setText(hit.place_name);
    setOpen(false);
    const m = map.current;
    if (!m) return;
    m.flyTo({ center: hit.center, zoom: 16 });
    const { Marker: MarkerClass } = await import('maplibre-gl');
    marker.current ??= new MarkerClass({ color: '#8FB7FF' });
    marker.current.setLngLat(hit.center).addTo(m);
  };

  const clearAll = () => {
    setText('');
    setHits([]);
    setFailure(null);
    marker.current?.remove();
  };

  if (!ready) return null;
  return (
    <div className="address-search" ref={box}>
      <input
        className="field-input"
        placeholder="Buscar endereço ou local…"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown') setHighlight((h) => Math.min(hits.length - 1, h + 1));
          else if (e.key === 'ArrowUp') setHighlight((h) => Math.max(0, h - 1));
          else if (e.key === 'Enter') void pick(hits[highlight] ?? hits[0]);
          else if (e.key === 'Escape') {
            if (open) setOpen(false);
            else clearAll();
          } else return;
          e.preventDefault();
        }}
      />
      {text && (
        <button type="button" className="icon-btn" title="Limpar" onClick={clearAll}>
          ×
        </button>
      )}
      {!token && text.trim().length >= 3 && <div className="address-note">Busca de endereço sem token do serviço de mapas configurado.</div>}
      {failure && <div className="address-note">{failure}</div>}
      {open && hits.length > 0 && (
        <ul className="address-hits" role="listbox">
          {hits.map((hit, i) => (
            <li key={`${hit.place_name}-${i}`} role="option" aria-selected={i === highlight} className={i === highlight ? 'is-active' : ''} onMouseDown={() => void pick(hit)}>
              <strong>{hit.text}</strong>
              <small>{hit.place_name}</small>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
