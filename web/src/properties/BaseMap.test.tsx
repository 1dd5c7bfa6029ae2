import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

// A stand-in for MapLibre that records what the view does with it.
const fake = vi.hoisted(() => {
  class FakeMap {
    static built: FakeMap[] = [];
    container: HTMLElement;
    handlers = new Map<string, ((event: unknown) => void)[]>();
    sources = new Map<string, { data: unknown; setData: (data: unknown) => void }>();
    removed = false;
    constructor(options: { container: HTMLElement }) {
      this.container = options.container;
      FakeMap.built.push(this);
    }
    on(name: string, layerOrHandler: unknown, handler?: (event: unknown) => void) {
      const key = handler ? `${name}:${String(layerOrHandler)}` : name;
      const list = this.handlers.get(key) ?? [];
      list.push(handler ?? (layerOrHandler as (event: unknown) => void));
      this.handlers.set(key, list);
      return this;
    }
    once(name: string, handler: (event: unknown) => void) {
      return this.on(name, handler);
    }
    fire(key: string, event: unknown = {}) {
      for (const handler of this.handlers.get(key) ?? []) handler(event);
    }
    addSource(id: string, { data }: { data: unknown }) {
      const source = { data, setData: (next: unknown) => (source.data = next) };
      this.sources.set(id, source);
    }
    getSource(id: string) {
      return this.sources.get(id);
    }
    addLayer() {}
    getLayer() {
      return undefined;
    }
    setPaintProperty() {}
    fitBounds() {}
    resize() {}
    remove() {
      this.removed = true;
    }
  }
  return { FakeMap };
});

const probe = vi.hoisted(() => ({ webgl: vi.fn(() => true) }));
vi.mock('maplibre-gl', () => ({ Map: fake.FakeMap, setWorkerUrl: () => undefined }));
vi.mock('../common/mapStyle', async (original) => ({ ...(await original<typeof import('../common/mapStyle')>()), webglAvailable: probe.webgl }));

const { default: BaseMap } = await import('./BaseMap');

const entries = ['a', 'b'].map((id) => ({
  id,
  name: id,
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt: '2026-01-01T00:00:00.000Z',
  scenario: { id, name: id, detalhamento: { centroid_lat: -23.5, centroid_lon: -46.6 } },
}));

// The map's code is loaded on demand.
const settle = () =>
  act(async () => {
    await import('maplibre-gl');
    await new Promise((r) => setTimeout(r, 0));
  });

afterEach(() => {
  cleanup();
  fake.FakeMap.built = [];
  probe.webgl.mockClear();
});

describe('base map', () => {
  it('releases its map when the list leaves the screen and asks for WebGL once per showing', async () => {
    // The list unmounts whenever a property tab opens; the map must go with it.
    const view = render(<BaseMap entries={entries} selectedId={null} onSelect={() => undefined} />);
    await settle();
    const [first] = fake.FakeMap.built;
    if (!first) throw new Error('no map');
    act(() => first.fire('load'));
    // Re-renders (selection, new data) probe no new WebGL context.
    view.rerender(<BaseMap entries={entries} selectedId="a" onSelect={() => undefined} />);
    view.rerender(<BaseMap entries={[...entries]} selectedId="b" onSelect={() => undefined} />);
    expect(probe.webgl).toHaveBeenCalledTimes(1);
    view.unmount();
    expect(first.removed).toBe(true);

    render(<BaseMap entries={entries} selectedId={null} onSelect={() => undefined} />);
    await settle();
    expect(fake.FakeMap.built).toHaveLength(2);
    expect(fake.FakeMap.built[1]?.removed).toBe(false);
  });

  it('removes a map that had not finished loading', async () => {
    const view = render(<BaseMap entries={entries} selectedId={null} onSelect={() => undefined} />);
    await settle();
    view.unmount();
    expect(fake.FakeMap.built.map((m) => m.removed)).toEqual([true]);
  });
});
