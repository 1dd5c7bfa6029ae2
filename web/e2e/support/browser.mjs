// Debian's Chromium driven by playwright-core; a page that records every console error.
import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const resultsDir = resolve(import.meta.dirname, '../../test-results');

export async function launchBrowser() {
  mkdirSync(resultsDir, { recursive: true });
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

/** A page whose console errors, page errors and requests to other hosts are collected. */
export async function watchedPage(context, baseUrl) {
  const page = await context.newPage();
  const problems = [];
  page.on('console', (msg) => {
    if (msg.type() === 'error') problems.push(`console: ${msg.text()}`);
  });
  page.on('pageerror', (err) => problems.push(`page: ${err.message}`));
  // Nothing leaves this machine in tests: outside hosts get an empty answer and are noted.
  await page.route(
    (url) => !url.href.startsWith(baseUrl),
    (route) => {
      problems.push(`outside request: ${route.request().url()}`);
      return route.fulfill({ status: 204, body: '' });
    },
  );
  return { page, problems };
}

/**
 * Polls `pageFunction` in the page until it gives a truthy value, and returns that value.
 * (Playwright's waitForFunction takes a promise as truthy, so an async check would pass at
 * once; this awaits it.)
 */
export async function waitForValue(page, pageFunction, arg, { timeout = 30_000, interval = 500 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(pageFunction, arg).catch(() => null);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`esperou ${timeout} ms sem resultado`);
    await new Promise((r) => setTimeout(r, interval));
  }
}
