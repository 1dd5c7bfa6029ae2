import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { analysisStatus, statusFor } from '../statusStore';
import type { HydrographyResult, WaterwayItem } from '../hydrography';
import { DataFreshness } from './DataFreshness';
import { HydrographyPanel } from './HydrographyPanel';

afterEach(() => act(() => analysisStatus.reset()));

const stream = (i: number): WaterwayItem => ({
  id: `way/10000${i}`,
  type: 'stream',
  name: null,
  intersects: false,
  lon: -47,
  lat: -22.9,
  distanceKm: 0.5 + i / 100,
  raw: { type: 'Feature', properties: {}, geometry: { type: 'LineString', coordinates: [[-47, -22.9], [-47.01, -22.9]] } },
});

describe('analysis panels', () => {
  it('shows 40 of 41 unnamed streams, then how many are left', () => {
    const data: HydrographyResult = {
      features: Array.from({ length: 41 }, (_, i) => stream(i)),
      appPolygons: { type: 'FeatureCollection', features: [] },
      totalWaterways: 41,
      intersectingCount: 0,
      springs: 0,
      appAreaImpactedM2: 0,
    };
    const record = { id: 'A', detalhamento: { cache: { hidrografia: { updatedAt: '2026-12-15T10:00:00Z', data } } } };
    render(<HydrographyPanel record={record} write={() => undefined} />);
    expect(screen.getByText('Nenhuma')).toBeTruthy();
    fireEvent.click(screen.getByText(/Córregos sem nome/));
    expect(screen.getAllByText(/^#\d{5}$/)).toHaveLength(40);
    expect(screen.getByText('… e mais 1')).toBeTruthy();
    expect(screen.getByText('#00000').closest('button')?.textContent).toContain('500 m');
  });

  it('the freshness list shows progress, failure and time, with the matching refresh titles', () => {
    const record = {
      id: 'A',
      detalhamento: { uploaded_at: 'não é data', cache: { acessos: { updatedAt: '2026-12-15T10:05:00Z', data: [] }, vizinhanca: { data: {} } } },
    };
    render(<DataFreshness record={record} write={() => undefined} />);
    act(() => {
      const s = statusFor();
      s.setRunning('hidrografia', true, 'Overpass…');
      s.setRunning('ambiental', true);
      s.setError('analise', 'Falha na geocodificação.');
    });
    const row = (label: string) => document.querySelector(`[data-row="${label}"]`) as HTMLElement;
    expect(row('Mapa').textContent).toContain('—');
    expect(row('Hidrografia').textContent).toContain('Overpass…');
    expect(row('Ambiental').textContent).toContain('calculando…');
    expect(row('Hidrografia').querySelector('button')?.getAttribute('title')).toBe('Atualizar (em andamento…)');
    expect(row('Hidrografia').querySelector('button')?.hasAttribute('disabled')).toBe(true);
    expect(row('Análise').textContent).toContain('falhou');
    expect(screen.getByRole('img', { name: 'Erro: Falha na geocodificação.' }).getAttribute('title')).toBe('Falha na geocodificação.');
    expect(row('Análise').querySelector('button')?.getAttribute('title')).toBe('Tentar novamente');
    expect(row('Acessos').textContent).toMatch(/15\/12\/26,? \d\d:05/);
    // An entry without updatedAt is no result.
    expect(row('Vizinhança').textContent).toContain('—');
    expect(row('Perfil').querySelector('button')).toBeNull();
  });
});
