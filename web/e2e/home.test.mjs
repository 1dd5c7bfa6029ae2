// Home against a real orv-server whose news come from local fake feeds.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, watchedPage } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const ADMIN_EMAIL = 'home@orv.test';
const PASSWORD = 'Home-senha-1';

function rss(items) {
  const entries = items
    .map(
      ({ title, link, date, description }) =>
        `<item><title>${title}</title><link>${link}</link><pubDate>${date}</pubDate><description>${description}</description></item>`,
    )
    .join('');
  return `<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Fonte</title>${entries}</channel></rss>`;
}

const now = Date.now();
const FEED = rss([
  {
    title: 'Galpões logísticos batem recorde de absorção',
    link: 'https://news.example/galpoes',
    date: new Date(now - 30 * 60_000).toUTCString(),
    description: '&lt;p&gt;Demanda por &lt;b&gt;logística&lt;/b&gt; segue firme.&lt;/p&gt;',
  },
  {
    title: 'Copom mantém a Selic',
    link: 'https://news.example/selic',
    date: new Date(now - 3 * 3600_000).toUTCString(),
    description: 'Decisão unânime.',
  },
  {
    title: 'Link perigoso',
    link: 'javascript:alert(1)',
    date: new Date(now - 3600_000).toUTCString(),
    description: 'não deve aparecer',
  },
]);

let feeds;
let server;
let browser;
let temporaryPassword;

before(async () => {
  feeds = createServer((req, res) => {
    if (req.url === '/feed.xml') {
      res.writeHead(200, { 'Content-Type': 'application/rss+xml; charset=utf-8' });
      res.end(FEED);
    } else {
      res.writeHead(500);
      res.end('falhou');
    }
  });
  await new Promise((r) => feeds.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${feeds.address().port}`;
  server = await startServer({
    extraArgs: ['--bootstrap-admin', ADMIN_EMAIL],
    calc: {
      feeds: [
        { name: 'Fonte Local', url: `${base}/feed.xml`, editoria: 'mercados' },
        { name: 'Fonte Quebrada', url: `${base}/quebrada.xml`, editoria: 'mercados' },
      ],
    },
  });
  temporaryPassword = await bootstrapPassword(server);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await new Promise((r) => feeds?.close(r));
});

test('after sign-in Home shows the headlines of the working feeds', async () => {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const { page, problems } = await watchedPage(context, server.url);
  await page.goto(`${server.url}/`);
  await firstSignIn(page, { email: ADMIN_EMAIL, temporary: temporaryPassword, password: PASSWORD });

  const home = page.locator('[data-view="home"]');
  await home.getByText('Galpões logísticos batem recorde de absorção').first().waitFor();
  await home.getByText('Copom mantém a Selic').first().waitFor();
  assert.equal(await home.getByText('Link perigoso').count(), 0);
  assert.equal(await home.getByText('<b>').count(), 0);
  assert.equal(await page.locator('.app-footer').getByText('terminal de notícias e mercado').count(), 1);
  await page.screenshot({ path: join(resultsDir, 'home.png') });

  // Outside the desktop host an article opens in a new tab (answered here, not online).
  await context.route('https://news.example/**', (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<title>artigo</title>' }),
  );
  const [article] = await Promise.all([
    context.waitForEvent('page'),
    home.locator('[data-news-id]').first().click(),
  ]);
  await article.waitForLoadState();
  assert.match(article.url(), /^https:\/\/news\.example\//);
  await article.close();
  assert.deepEqual(problems.filter((p) => !p.startsWith('outside request: https://news.example/')), []);
  await context.close();
});
