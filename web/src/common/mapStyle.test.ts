import { afterEach, describe, expect, it } from 'vitest';
import { followPageTheme, mapStyle, pageTheme, PLAIN_MAP_BACKGROUND, styleUrlWithToken } from './mapStyle';

afterEach(() => {
  document.documentElement.removeAttribute('data-theme');
  document.documentElement.className = '';
});

describe('map style shared by every map', () => {
  it.each([
    ['light', '', 'light'],
    ['dark', '', 'dark'],
    [null, 'light', 'light'],
    [null, '', 'dark'],
  ] as const)('data-theme %s, class "%s" → %s', (attr, cls, expected) => {
    if (attr) document.documentElement.setAttribute('data-theme', attr);
    document.documentElement.className = cls;
    expect(pageTheme()).toBe(expected);
  });

  it('without a configured style the plain background takes the page theme, and follows its changes', async () => {
    document.documentElement.setAttribute('data-theme', 'light');
    const style = mapStyle();
    expect(typeof style).toBe('object');
    const paint = typeof style === 'object' ? style.layers[0] : null;
    expect(paint && 'paint' in paint ? paint.paint : null).toEqual({ 'background-color': PLAIN_MAP_BACKGROUND.light });

    const painted: unknown[] = [];
    const map = { getLayer: (id: string) => (id === 'fundo' ? {} : undefined), setPaintProperty: (_l: string, _n: string, v: unknown) => painted.push(v) };
    const stop = followPageTheme(map);
    document.documentElement.setAttribute('data-theme', 'dark');
    await Promise.resolve();
    stop();
    document.documentElement.setAttribute('data-theme', 'light');
    await Promise.resolve();
    expect(painted).toEqual([PLAIN_MAP_BACKGROUND.light, PLAIN_MAP_BACKGROUND.dark]);
  });

  it('a configured style without the plain layer is left alone', async () => {
    const painted: unknown[] = [];
    const stop = followPageTheme({ getLayer: () => undefined, setPaintProperty: (...a: unknown[]) => painted.push(a) });
    document.documentElement.setAttribute('data-theme', 'dark');
    await Promise.resolve();
    stop();
    expect(painted).toEqual([]);
  });

  it.each([
    ['https://tiles.example/style.json', null, 'https://tiles.example/style.json'],
    ['https://tiles.example/style.json', 'a b', 'https://tiles.example/style.json?access_token=a%20b'],
    ['https://tiles.example/style.json?v=2', 'k', 'https://tiles.example/style.json?v=2&access_token=k'],
  ])('token on %s', (url, token, expected) => {
    expect(styleUrlWithToken(url, token)).toBe(expected);
  });
});
