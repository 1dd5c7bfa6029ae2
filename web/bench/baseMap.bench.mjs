// The base map with 10,000 properties, each with a terrain polygon and a warehouse polygon, in
// Chromium: time from the page load to the map drawn with every property, and the frame times
// while the user drags the map.
// usage: node bench/baseMap.bench.mjs [count]   (from web/, after `npx vite build`)
import { launchBrowser } from '../e2e/support/browser.mjs';
import { startServer } from '../e2e/support/server.mjs';
import { adminSession, signedInContext } from './support/api.mjs';

const COUNT = Number(process.argv[2] ?? 10_000);
const EMAIL = 'bench-mapa@orv.test';
const PASSWORD = 'Bench-mapa-senha-1';

// A rough lot of about 200 × 150 m with 12 vertices, so the map has real outlines to draw.
function lot(lon, lat) {
  const ring = [];
  for (let k = 0; k < 12; k += 1) {
    const a = (k / 12) * 2 * Math.PI;
    ring.push([lon + 0.001 * Math.cos(a) * (1 + 0.1 * (k % 3)), lat + 0.0007 * Math.sin(a)]);
  }
  ring.push(ring[0]);
  return { type: 'FeatureCollection', features: [{ type: 'Feature', properties: {}, geometry: { type: 'Polygon', coordinates: [ring] } }] };
}

const server = await startServer({ extraArgs: ['--bootstrap-admin', EMAIL] });
const browser = await launchBrowser();
try {
  const { call, session } = await adminSession(server, EMAIL, PASSWORD);
  const started = performance.now();
  const stamp = new Date(Date.UTC(2025, 0, 1)).toISOString();
  const put = (i) => {
    // Spread over the South and Southeast, where the team's deals are.
    const lon = -53 + ((i * 7919) % 1000) / 100;
    const lat = -30 + ((i * 104729) % 1000) / 100;
    const id = `mapa-${i}`;
    const record = {
      id,
      name: `Imóvel ${i}`,
      createdAt: stamp,
      updatedAt: stamp,
      scenario: {
        id,
        name: `Imóvel ${i}`,
        detalhamento: {
          terrain_name: `Lote ${i}`,
          source_kind: 'polygon',
          geojson: lot(lon, lat),
          centroid_lat: lat,
          centroid_lon: lon,
          built_areas: [{ id: `g-${i}`, name: 'Galpão 1', source_kind: 'polygon', geojson: lot(lon + 0.0002, lat + 0.0001), centroid_lat: lat, centroid_lon: lon }],
        },
      },
    };
    return call(`/theses/${id}`, { method: 'PUT', body: JSON.stringify(record) }, session.accessToken);
  };
  for (let i = 0; i < COUNT; i += 50) await Promise.all(Array.from({ length: Math.min(50, COUNT - i) }, (_, k) => put(i + k)));
  console.log(`seeded ${COUNT} properties with polygons in ${((performance.now() - started) / 1000).toFixed(1)} s`);

  const context = await signedInContext(browser, session);
  const page = await context.newPage();
  const t0 = performance.now();
  await page.goto(`${server.url}/`);
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 120_000 });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.locator(`.base-map-target[data-map-drawn="${COUNT}"]`).waitFor({ timeout: 180_000 });
  console.log(`page load to the map drawn with ${COUNT} properties: ${(performance.now() - t0).toFixed(0)} ms (includes sign-in splash)`);

  // Drag the map across for two seconds and record the time between painted frames.
  const box = await page.locator('.base-map-target').boundingBox();
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  await page.evaluate(() => {
    window.__frames = [];
    let last = performance.now();
    const tick = (now) => {
      window.__frames.push(now - last);
      last = now;
      if (!window.__stopFrames) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  for (let step = 0; step < 120; step += 1) {
    await page.mouse.move(cx + Math.sin(step / 10) * 300, cy + Math.cos(step / 13) * 200);
    await page.waitForTimeout(16);
  }
  await page.mouse.up();
  const frames = await page.evaluate(() => {
    window.__stopFrames = true;
    return window.__frames.slice(1);
  });
  frames.sort((a, b) => a - b);
  const at = (q) => frames[Math.min(frames.length - 1, Math.floor(frames.length * q))];
  console.log(`pan: ${frames.length} frames, median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, max ${frames.at(-1).toFixed(1)} ms`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
