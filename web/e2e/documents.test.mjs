// A property's documents against a real orv-server: a PDF site plan uploaded in one browser
// opens in the viewer there, in a second browser from the platform, and again after a reload;
// a file named like a PDF that holds HTML runs nothing.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, resultsDir, waitForValue, watchedPage } from './support/browser.mjs';
import { restartableServer } from './support/server.mjs';
import { bootstrapPassword, firstSignIn } from './support/signIn.mjs';

const EMAIL = 'documentos@orv.test';
const PASSWORD = 'Documentos-senha-1';
// No calculation service runs behind /api (503); a blob not on the platform yet is a 404.
const EXPECTED_NOISE = [/Failed to load resource: the server responded with a status of (404|503)/];
const unexpected = (problems) => problems.filter((p) => !EXPECTED_NOISE.some((re) => re.test(p)));

let browser;
let server;
let temporary;
let passwordSet = false;

before(async () => {
  server = await restartableServer({ prefix: 'orv-e2e-docs-' });
  await server.start(['--bootstrap-admin', EMAIL]);
  temporary = await bootstrapPassword(server);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.remove();
});

/** A one-page PDF with a black box on white, offsets and all. */
function samplePdf() {
  const content = '0 0 0 rg 40 40 220 120 re f';
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << >> >>',
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
  ];
  let out = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) out += `${String(offset).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

async function signedIn(context) {
  const watched = await watchedPage(context, server.url);
  const { page } = watched;
  await page.goto(`${server.url}/`);
  if (!passwordSet) {
    await firstSignIn(page, { email: EMAIL, temporary, password: PASSWORD });
    passwordSet = true;
  } else {
    await page.getByRole('heading', { name: 'Entrar' }).waitFor();
    await page.getByLabel('E-mail').fill(EMAIL);
    await page.getByLabel('Senha', { exact: true }).fill(PASSWORD);
    await page.getByRole('button', { name: 'Entrar', exact: true }).click();
    await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  }
  await showImoveis(page);
  return watched;
}

async function showImoveis(page) {
  await page.locator('.entry-gate').waitFor({ state: 'detached', timeout: 15_000 });
  if ((await page.locator('[data-view="home"]').count()) > 0) await page.getByTitle(/linha Imóveis$/).click();
  await page.locator('.mode-line[data-mode="imoveis"]').waitFor();
}

async function newSavedProperty(page, name) {
  await page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await page.getByRole('button', { name: 'Adicionar Imóvel' }).first().click();
  await page.getByPlaceholder('ex.: Lote A · Setor 7').fill(name);
  await page.keyboard.press('Control+s');
  await page.locator('.footer-status').getByText(/pronto|salvo automaticamente|adicionado à sua base/).waitFor();
}

const detalhamento = (page) => page.locator('.docs-folder', { hasText: 'Detalhamento do Imóvel' });

/** Uploads through the folder's own menu entry. */
async function uploadInto(page, folder, file) {
  await folder.click({ button: 'right' });
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('menuitem').getByText('Subir arquivo aqui').click();
  await (await chooser).setFiles(file);
}

/** Dark pixels drawn on the viewer's first page: the PDF's black box. */
const darkPixels = (page) =>
  waitForValue(page, () => {
    const canvas = document.querySelector('canvas.docs-pdf-page');
    if (!canvas || canvas.width === 0) return 0;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let dark = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] < 40 && data[i + 3] > 200) dark++;
    return dark;
  });

async function serverTree(page, name) {
  return page.evaluate(async (wanted) => {
    const token = localStorage.getItem('orv.central.access.v1');
    const res = await fetch('/theses', { headers: { Authorization: `Bearer ${token}` } });
    const list = res.ok ? await res.json() : [];
    const record = list.find((r) => r.scenario?.detalhamento?.terrain_name === wanted);
    return record?.scenario?.detalhamento?.cache?.projetos?.data ?? null;
  }, name);
}

test('a PDF site plan opens in the viewer, in a second browser from the platform, and after a reload', async () => {
  const contextA = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const a = await signedIn(contextA);
  await newSavedProperty(a.page, 'Lote Documentos');
  await a.page.getByRole('tab', { name: 'Documentos', exact: true }).click();
  await detalhamento(a.page).waitFor();
  assert.equal(await a.page.locator('.docs-folder').count(), 5);
  await a.page.getByText('Nenhum documento ainda').waitFor();
  await a.page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
  await a.page.screenshot({ path: join(resultsDir, 'documents-empty-dark.png') });

  await uploadInto(a.page, detalhamento(a.page), { name: 'implantacao.pdf', mimeType: 'application/pdf', buffer: samplePdf() });
  const row = a.page.locator('.docs-doc', { hasText: 'implantacao' });
  await row.waitFor();
  await a.page.getByText('1 documento(s)').waitFor();
  await detalhamento(a.page).getByText('(01)').waitFor();
  // On the platform once the badge is gone.
  await row.getByText('não sincronizado').waitFor({ state: 'detached', timeout: 10_000 });

  await row.dblclick();
  assert.ok((await darkPixels(a.page)) > 1000);
  await a.page.locator('.docs-viewer').getByRole('button', { name: 'Zoom' }).click();
  await a.page.locator('.docs-zoom img').waitFor();
  await a.page.getByRole('button', { name: 'Aumentar' }).click();
  await a.page.locator('.docs-zoom-pct', { hasText: '125%' }).waitFor();
  await a.page.screenshot({ path: join(resultsDir, 'documents-zoom.png') });
  await a.page.keyboard.press('Escape');
  await a.page.locator('.docs-zoom').waitFor({ state: 'detached' });
  await a.page.screenshot({ path: join(resultsDir, 'documents-viewer-dark.png') });
  await a.page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
  await a.page.screenshot({ path: join(resultsDir, 'documents-viewer-light.png') });
  await a.page.locator('.docs-viewer').getByRole('button', { name: 'Fechar' }).click();
  await a.page.screenshot({ path: join(resultsDir, 'documents-tree-light.png') });
  await a.page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
  await a.page.screenshot({ path: join(resultsDir, 'documents-tree-dark.png') });

  // A geographic file becomes a layer of the map beside the tree.
  const chooser = a.page.waitForEvent('filechooser');
  await a.page.getByRole('button', { name: 'Arquivo', exact: true }).click();
  const lot = { type: 'Polygon', coordinates: [[[-46.7, -23.5], [-46.69, -23.5], [-46.69, -23.49], [-46.7, -23.49], [-46.7, -23.5]]] };
  await (await chooser).setFiles({ name: 'lote.geojson', mimeType: 'application/geo+json', buffer: Buffer.from(JSON.stringify(lot)) });
  await a.page.getByText('2 documento(s) · 1 no mapa').waitFor();
  await a.page.locator('.docs-layers').getByText('lote').waitFor();
  await a.page.waitForTimeout(1200);
  await a.page.screenshot({ path: join(resultsDir, 'documents-layers-dark.png') });
  await a.page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
  await a.page.screenshot({ path: join(resultsDir, 'documents-layers-light.png') });
  await a.page.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));

  // The tree travels with the record.
  for (const deadline = Date.now() + 15_000; ; ) {
    const remote = await serverTree(a.page, 'Lote Documentos');
    if (remote?.docs?.some((d) => d.name === 'implantacao')) break;
    if (Date.now() > deadline) throw new Error('a árvore não chegou ao servidor');
    await new Promise((r) => setTimeout(r, 500));
  }

  // A colleague's browser has nothing locally: the file comes from the platform.
  const contextB = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const b = await signedIn(contextB);
  const blobReads = [];
  b.page.on('request', (req) => {
    if (req.method() === 'GET' && req.url().includes('/blobs/')) blobReads.push(req.url());
  });
  await b.page.getByRole('tab', { name: 'Imóveis', exact: true }).click();
  await b.page.locator('.base-row', { hasText: 'Lote Documentos' }).dblclick();
  await b.page.getByRole('tab', { name: 'Documentos', exact: true }).click();
  await detalhamento(b.page).click();
  await b.page.locator('.docs-doc', { hasText: 'implantacao' }).dblclick();
  assert.ok((await darkPixels(b.page)) > 1000);
  // Each file once: the layer's GeoJSON and the PDF.
  assert.equal(blobReads.length, 2);
  assert.equal(new Set(blobReads).size, 2);

  // Reload: the tab, the tree and the file are all still there.
  await a.page.reload();
  await showImoveis(a.page);
  await a.page.locator('.ws-tab', { hasText: 'Lote Documentos' }).click();
  await a.page.getByRole('tab', { name: 'Documentos', exact: true }).click();
  await detalhamento(a.page).click();
  await a.page.locator('.docs-doc', { hasText: 'implantacao' }).dblclick();
  assert.ok((await darkPixels(a.page)) > 1000);

  assert.deepEqual(unexpected(a.problems), []);
  assert.deepEqual(unexpected(b.problems), []);
  await contextA.close();
  await contextB.close();
});

test('a file named x.pdf that holds HTML runs no script and navigates nowhere', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const { page, problems } = await signedIn(context);
  await newSavedProperty(page, 'Lote Hostil');
  await page.getByRole('tab', { name: 'Documentos', exact: true }).click();
  await detalhamento(page).waitFor();
  const html =
    '<html><body><script>top.__ran = "script"</script><img src=x onerror="top.__ran = \'img\'"><svg onload="top.__ran = \'svg\'"/></body></html>';
  await uploadInto(page, detalhamento(page), { name: 'x.pdf', mimeType: 'application/pdf', buffer: Buffer.from(html) });
  const before = page.url();
  await page.locator('.docs-doc', { hasText: 'x' }).dblclick();
  await page.getByText('Não foi possível abrir este arquivo como PDF.').waitFor();
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.__ran ?? null), null);
  assert.equal(page.url(), before);
  assert.equal(context.pages().length, 1);
  assert.equal(await page.locator('iframe, object, embed').count(), 0);
  await page.screenshot({ path: join(resultsDir, 'documents-not-a-pdf.png') });

  // A link that is not http(s) is kept as a host name under https, never as a script.
  await page.locator('.docs-tree-body').click({ button: 'right', position: { x: 200, y: 400 } });
  await page.getByRole('menuitem').getByText('Adicionar link').click();
  const dialog = page.getByRole('dialog', { name: 'Adicionar link' });
  assert.equal(await dialog.getByRole('button', { name: 'Adicionar' }).isDisabled(), true);
  await dialog.getByPlaceholder('https://…').fill('javascript:top.__ran="link"');
  await page.screenshot({ path: join(resultsDir, 'documents-link-dialog.png') });
  await dialog.getByRole('button', { name: 'Adicionar' }).click();
  const link = page.locator('.docs-doc', { hasText: 'https://javascript:top.__ran="link"' });
  await link.waitFor();
  // What the link hands to the browser, taken before it leaves the page.
  await page.evaluate(() => {
    window.__opened = [];
    window.open = (address, target, features) => {
      window.__opened.push([String(address), target, features]);
      return null;
    };
  });
  await link.dblclick();
  assert.deepEqual(await waitForValue(page, () => window.__opened.length && window.__opened), [
    ['https://javascript:top.__ran="link"', '_blank', 'noopener,noreferrer'],
  ]);
  assert.equal(await page.evaluate(() => window.__ran ?? null), null);
  assert.deepEqual(
    unexpected(problems).filter((p) => !/Invalid PDF|InvalidPDF/i.test(p)),
    [],
  );
  await context.close();
});

test('an upload the platform did not take reads "não sincronizado", survives a reload, and goes at the next poll', async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 880 } });
  const { page, problems } = await signedIn(context);
  await newSavedProperty(page, 'Lote Offline');
  await page.getByRole('tab', { name: 'Documentos', exact: true }).click();
  await detalhamento(page).waitFor();
  // Uploads fail as they do with the platform out of reach; the page itself still loads.
  const refuse = (route) => (route.request().method() === 'PUT' ? route.abort('connectionrefused') : route.fallback());
  await context.route('**/blobs/**', refuse);
  await uploadInto(page, detalhamento(page), { name: 'matricula.pdf', mimeType: 'application/pdf', buffer: samplePdf() });
  const row = page.locator('.docs-doc', { hasText: 'matricula' });
  await row.getByText('não sincronizado').waitFor();
  await page.screenshot({ path: join(resultsDir, 'documents-unsynced.png') });
  // A restart of the page keeps the queue; the file is still on this machine.
  await page.waitForTimeout(1500);
  await page.reload();
  await showImoveis(page);
  await page.locator('.ws-tab', { hasText: 'Lote Offline' }).click();
  await page.getByRole('tab', { name: 'Documentos', exact: true }).click();
  await detalhamento(page).click();
  await row.getByText('não sincronizado').waitFor();
  await context.unroute('**/blobs/**', refuse);
  // Sent after the next poll that reaches the platform.
  await row.getByText('não sincronizado').waitFor({ state: 'detached', timeout: 25_000 });
  const stored = await page.evaluate(async () => {
    const token = localStorage.getItem('orv.central.access.v1');
    const list = await (await fetch('/theses', { headers: { Authorization: `Bearer ${token}` } })).json();
    const record = list.find((r) => r.scenario?.detalhamento?.terrain_name === 'Lote Offline');
    const doc = record?.scenario?.detalhamento?.cache?.projetos?.data?.docs?.find((d) => d.name === 'matricula');
    if (!doc) return null;
    const res = await fetch(`/blobs/${encodeURIComponent(record.scenario.id)}/document/${encodeURIComponent(doc.id)}`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    return res.ok ? (await res.text()).slice(0, 8) : res.status;
  });
  assert.equal(stored, '%PDF-1.4');
  assert.deepEqual(
    // A push over a version the reload left behind is refused (412) and merged by the property store.
    unexpected(problems).filter((p) => !/ERR_CONNECTION_REFUSED|status of 412/.test(p)),
    [],
  );
  await context.close();
});
