// A click on a panel's map reaches the list: the map stand-in hands over the row id a real
// click would, and the list must open, extend and mark that row.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { summariseEnvSource, unavailable, ENV_SOURCES, type EnvResult } from '../environmental';
import type { HydrographyResult, WaterwayItem } from '../hydrography';
import type { Focus } from './mapPicks';

const map = vi.hoisted(() => ({ pick: null as ((id: string) => void) | null, focus: null as Focus | null, found: null as unknown }));
vi.mock('./AnalysisMap', () => ({
  AnalysisMap: (props: { onPick?: (id: string) => void; focus?: Focus | null; found?: unknown }) => {
    map.pick = props.onPick ?? null;
    map.focus = props.focus ?? null;
    map.found = props.found ?? null;
    return null;
  },
}));

const { EnvironmentalPanel } = await import('./EnvironmentalPanel');
const { HydrographyPanel } = await import('./HydrographyPanel');

afterEach(cleanup);

const [LON, LAT] = [-47.06, -22.9];
const at = (i: number) => ({ type: 'Point', coordinates: [LON + 0.01 * (i + 1), LAT] });

function envRecord(): Record<string, unknown> {
  const data: EnvResult = {};
  for (const s of ENV_SOURCES) {
    const n = s.key === 'ucs' ? 40 : 0;
    data[s.key] = summariseEnvSource(s, { features: Array.from({ length: n }, (_, i) => ({ type: 'Feature', properties: { nomeuc: `UC ${i}` }, geometry: at(i) })) }, LAT, LON);
  }
  return { id: 'A', detalhamento: { centroid_lat: LAT, centroid_lon: LON, cache: { ambiental: { updatedAt: '2026-12-15T10:00:00Z', data } } } };
}

const water = (id: string, name: string | null, type: WaterwayItem['type'], km: number): WaterwayItem => ({
  id, type, name, intersects: false, lon: LON + km / 100, lat: LAT, distanceKm: km, lengthKm: 1,
  raw: { type: 'Feature', properties: {}, geometry: { type: 'LineString', coordinates: [[LON, LAT], [LON + 0.01, LAT]] } },
});

describe('a pick on a panel map', () => {
  it('opens the environmental source, lists the item beyond the first 30, marks it and flies there', () => {
    render(<EnvironmentalPanel record={envRecord()} write={() => undefined} />);
    expect(map.found).not.toBeNull();
    expect(document.querySelector('[data-source="ucs"] .an-source-body')).toBeNull();
    act(() => map.pick?.('ucs-34'));
    const rows = document.querySelectorAll('[data-source="ucs"] .an-source-body .an-row');
    expect(rows).toHaveLength(35);
    expect(screen.getByText('… e mais 5')).toBeTruthy();
    expect(document.querySelector('[aria-current="true"]')?.textContent).toContain('UC 34');
    expect(map.focus).toMatchObject({ zoom: 12, duration: 700 });
    expect(map.focus?.lon).toBeCloseTo(LON + 0.35);
    // A row click moves the selection and the map with it.
    fireEvent.click(screen.getByText('UC 2'));
    expect(document.querySelector('[aria-current="true"]')?.textContent).toContain('UC 2');
    expect(map.focus?.lon).toBeCloseTo(LON + 0.03);
  });

  it('says how many sources failed from the stored result alone, as after a reload', () => {
    const record = envRecord();
    const data = ((record.detalhamento as { cache: { ambiental: { data: EnvResult } } }).cache.ambiental.data);
    data.tis = unavailable(new Error('HTTP 503'));
    render(<EnvironmentalPanel record={record} write={() => undefined} />);
    expect(screen.getByText('1 de 7 fontes falharam.')).toBeTruthy();
  });

  it('marks a named group whatever segment was clicked, and opens a closed unnamed group', () => {
    const data: HydrographyResult = {
      features: [water('way/1', 'Córrego A', 'stream', 0.4), water('way/2', 'Córrego A', 'stream', 0.9), ...Array.from({ length: 3 }, (_, i) => water(`way/3${i}`, null, 'ditch', 1 + i))],
      appPolygons: { type: 'FeatureCollection', features: [] },
      totalWaterways: 5,
      intersectingCount: 0,
      springs: 0,
      appAreaImpactedM2: 0,
    };
    render(<HydrographyPanel record={{ id: 'A', detalhamento: { cache: { hidrografia: { updatedAt: '2026-12-15T10:00:00Z', data } } } }} write={() => undefined} />);
    act(() => map.pick?.('way/2'));
    expect(document.querySelector('[aria-current="true"]')?.textContent).toContain('Córrego A');
    expect(map.focus).toMatchObject({ zoom: 13.5 });
    const ditches = screen.getByText(/Valas sem nome/).closest('details');
    expect(ditches?.open).toBe(false);
    act(() => map.pick?.('way/31'));
    expect(ditches?.open).toBe(true);
    expect(document.querySelector('[aria-current="true"]')?.textContent).toContain('#31Vala');
  });
});
