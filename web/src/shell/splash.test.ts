import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { appReadyDelay } from '../common/appReady';

interface SplashState {
  pieces: { opacity: number; x: number; y: number; scale: number }[];
  label: { opacity: number; y: number };
  prog: number;
  pctText: string;
  messageIndex: number;
  message: string;
}
interface SplashApi {
  state(t: number): SplashState;
  render(t: number): void;
}

const page = readFileSync(resolve(process.cwd(), 'public/splash.html'), 'utf8');
let splash: SplashApi;

beforeAll(() => {
  // Run the page's own inline script against its own markup.
  const body = /<body>([\s\S]*?)<script>/.exec(page)?.[1] ?? '';
  const script = /<script>([\s\S]*?)<\/script>/.exec(page)?.[1] ?? '';
  document.body.innerHTML = body;
  window.requestAnimationFrame = () => 0;
  new Function(script)();
  splash = (window as unknown as { orvSplash: SplashApi }).orvSplash;
});

describe('splash timing', () => {
  it.each([
    [0, '0%', 'Inicializando ambiente seguro'],
    [719, '20%', 'Inicializando ambiente seguro'],
    [720, '20%', 'Autenticando sessão criptografada'],
    [1620, '45%', 'Sincronizando deals estruturados'],
    [2520, '70%', 'Preparando sua mesa de negócios'],
    [3312, '92%', 'Preparando sua mesa de negócios'],
    [60_000, '92%', 'Preparando sua mesa de negócios'],
  ])('at %i ms shows %s and "%s"', (t, pct, message) => {
    splash.render(t);
    expect(document.getElementById('pct')?.textContent).toBe(pct);
    expect(document.getElementById('message')?.textContent).toBe(message);
    expect(splash.state(t).prog).toBeLessThanOrEqual(92);
  });

  it('assembles the wordmark and the label in time', () => {
    const start = splash.state(0);
    expect(start.pieces.every((p) => p.opacity === 0)).toBe(true);
    expect(start.label.opacity).toBe(0);
    expect(start.pieces[0]).toMatchObject({ x: 0, y: -16 });
    expect(start.pieces[1]).toMatchObject({ x: -16, y: 0 });
    const wordDone = splash.state(2010);
    expect(wordDone.pieces.every((p) => p.opacity === 1 && p.scale === 1)).toBe(true);
    expect(wordDone.pieces.every((p) => Math.abs(p.x) + Math.abs(p.y) === 0)).toBe(true);
    expect(splash.state(2009).pieces[4]?.opacity).toBeLessThan(1);
    expect(splash.state(2450).label).toEqual({ opacity: 1, y: 0 });
    expect(document.querySelectorAll('#wordmark img')).toHaveLength(6);
  });
});

describe('app_ready delay', () => {
  it.each([
    [0, 3000],
    [1200, 1800],
    [2920, 80],
    [5000, 80],
  ])('after %i ms waits %i ms', (elapsed, wait) => {
    expect(appReadyDelay(elapsed)).toBe(wait);
  });
});
