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
    setPaintProperty() {}
    fitBounds() {}
    resize() {}
    remove() {
      this.removed = true;
    }
  }
  return { FakeMap };
});

vi.mock('maplibre-gl', () => ({ Map: fake.FakeMap, setWorkerUrl: () => undefined }));
vi.mock('./mapData', async (original) => ({ ...(await original<typeof import('./mapData')>()), webglAvailable: () => true }));

const { default: BaseMap, releaseBaseMap } = await import('./BaseMap');

const entry = (id: string) => ({
  id,
  name: id,
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt: '2026-01-01T00:00:00.000Z',
  scenario: { id, name: id, detalhamento: { centroid_lat: -23.5, centroid_lon: -46.6 } },
});

const features = (map: InstanceType<typeof fake.FakeMap>, source: string) =>
  (map.sources.get(source)?.data as { features: unknown[] }).features.length;

async function mount(onSelect: (id: string) => void) {
  const view = render(<BaseMap entries={[entry('a'), entry('b')]} selectedId={null} onSelect={onSelect} />);
  // The map's code is loaded on demand.
  await act(async () => {
    await import('maplibre-gl');
    await new Promise((r) => setTimeout(r, 0));
  });
  return view;
}

afterEach(() => {
  cleanup();
  releaseBaseMap();
  fake.FakeMap.built = [];
});

describe('base map', () => {
  it('builds one map for the page and moves it into each view that shows the list', async () => {
    const first = vi.fn();
    const view = await mount(first);
    const [map] = fake.FakeMap.built;
    if (!map) throw new Error('no map');
    act(() => map.fire('load'));
    expect(features(map, 'pontos')).toBe(2);

    // Leaving the list (a property tab opened) parks the map: off the page, without the base's data.
    view.unmount();
    expect(map.container.isConnected).toBe(false);
    expect(features(map, 'pontos')).toBe(0);
    expect(map.removed).toBe(false);
    map.fire('click:pontos', { features: [{ properties: { pid: 'a' } }] });
    expect(first).not.toHaveBeenCalled();

    // Coming back shows the same map, with the data and the new view's selection handler.
    const second = vi.fn();
    const again = await mount(second);
    expect(fake.FakeMap.built).toHaveLength(1);
    expect(again.container.contains(map.container)).toBe(true);
    expect(features(map, 'pontos')).toBe(2);
    map.fire('click:pontos', { features: [{ properties: { pid: 'b' } }] });
    expect(second).toHaveBeenCalledWith('b');
    expect(first).not.toHaveBeenCalled();

    releaseBaseMap();
    expect(map.removed).toBe(true);
  });

  it('keeps a map that has not loaded yet and lets the next view take its load', async () => {
    const view = await mount(vi.fn());
    view.unmount();
    const again = await mount(vi.fn());
    const [map] = fake.FakeMap.built;
    if (!map) throw new Error('no map');
    act(() => map.fire('load'));
    expect(fake.FakeMap.built).toHaveLength(1);
    expect(again.container.contains(map.container)).toBe(true);
    expect(features(map, 'terreno') + features(map, 'pontos')).toBe(2);
  });
});
