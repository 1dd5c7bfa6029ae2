import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { analyses, LocationPanel } from '../analyses';
import { ReadOnlyAnalyses } from './ReadOnlyAnalyses';

const RUNS = ['runHydrography', 'runEnvironmental', 'runAccesses', 'runLandUse', 'runLocationFacts'] as const;

// A drawn property whose analyses were never run: an editable panel would start them now.
const record = {
  id: 'A',
  detalhamento: {
    geojson: { type: 'Feature', properties: {}, geometry: { type: 'Point', coordinates: [-46.9, -23.2] } },
    centroid_lat: -23.2,
    centroid_lon: -46.9,
  },
};

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('the Imóvel sub-tab of the Internal environment', () => {
  it('walks every analysis panel without starting a run, even where an editable one would re-run', async () => {
    const spies = RUNS.map((name) => vi.spyOn(analyses, name).mockResolvedValue(undefined));
    // An empty accesses list is saved but counts as no result: the editable panel runs again.
    const withEmptyAccesses = { ...record, detalhamento: { ...record.detalhamento, cache: { acessos: { updatedAt: '2026-12-15T10:00:00Z', data: [] } } } };
    render(<ReadOnlyAnalyses record={withEmptyAccesses} />);
    for (const label of ['Hidrografia', 'Ambiental', 'Acessos', 'Vizinhança', 'Análise']) {
      await act(async () => {
        fireEvent.click(screen.getByRole('tab', { name: label }));
        await Promise.resolve();
      });
    }
    for (const spy of spies) expect(spy).not.toHaveBeenCalled();
    expect(screen.getByText(/Sem dados de Análise salvos para este imóvel/)).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Acessos' }));
    expect(screen.getByTestId('analysis-acessos')).toBeTruthy();
  });

  it('shows a saved result without running it again', async () => {
    const spies = RUNS.map((name) => vi.spyOn(analyses, name).mockResolvedValue(undefined));
    const cached = {
      ...record,
      detalhamento: { ...record.detalhamento, cache: { analise: { updatedAt: '2026-12-15T10:00:00Z', data: { overrides: { municipio: 'Cajamar', uf: 'SP' } } } } },
    };
    await act(async () => {
      render(<ReadOnlyAnalyses record={cached} />);
      await Promise.resolve();
    });
    expect(screen.getByTestId('analysis-analise')).toBeTruthy();
    expect(screen.getAllByText(/Cajamar/).length).toBeGreaterThan(0);
    for (const spy of spies) expect(spy).not.toHaveBeenCalled();
  });

  it('the same panel outside it does start its run (what the guard prevents)', async () => {
    const run = vi.spyOn(analyses, 'runLocationFacts').mockResolvedValue(undefined);
    await act(async () => {
      render(<LocationPanel record={record} write={() => undefined} />);
      await Promise.resolve();
    });
    expect(run).toHaveBeenCalledTimes(1);
  });
});
