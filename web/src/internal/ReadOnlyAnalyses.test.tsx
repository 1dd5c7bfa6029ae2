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
  it('walks every analysis panel of a never-analysed property without starting a run', async () => {
    const spies = RUNS.map((name) => vi.spyOn(analyses, name).mockResolvedValue(undefined));
    render(<ReadOnlyAnalyses record={record} />);
    for (const label of ['Hidrografia', 'Ambiental', 'Acessos', 'Vizinhança', 'Análise']) {
      await act(async () => {
        fireEvent.click(screen.getByRole('tab', { name: label }));
        await Promise.resolve();
      });
    }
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
