// Figures of the shop page over the real service, with a shop of 2,000 invented products with
// photos that a real device has synced, each beside a baseline page measured in the same run: a
// page that only fetches catalogue.json and shows how many products it holds. A key's figures
// also show the browser's own floor: a page whose search field changes one text node.
//
//   node tests/browser/shop_figures.mjs      (scripts/bench shop builds what it needs first)
//
// ZELMAR_SERVICE_EXE and ZELMAR_SHOP_DEVICE_EXE name the programs (default: the build folder's),
// ZELMAR_FIGURE_PRODUCTS the shop's size (2000), ZELMAR_FIGURE_RUNS the runs per figure (7).
// ZELMAR_FIGURE_FIXTURE names the folder that keeps the synced shop between runs (default
// build/shop-figures; empty for a fresh shop each run): a run syncs a shop of its size there once
// for each build of the device program, and later runs serve it again without the long sync.
// Prints the README's rows.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { chromiumArgs, findChromium, startService } from './service.mjs';

const top = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const serviceExe = process.env.ZELMAR_SERVICE_EXE || join(top, 'build/service/zelmar-service');
const deviceExe = process.env.ZELMAR_SHOP_DEVICE_EXE || join(top, 'build/tests/browser/zelmar-shop-device');
const productCount = Number(process.env.ZELMAR_FIGURE_PRODUCTS || 2000);
const runs = Number(process.env.ZELMAR_FIGURE_RUNS || 7);

// The baseline: fetches the catalogue, parses it and writes one line; typing filters the
// products by name and writes their count. Nothing else.
const baselinePage = `<!doctype html><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<input id="search" aria-label="Search"><p id="out">Loading…</p>
<script>
let products = [];
fetch('shop/catalogue.json').then((r) => r.json()).then((d) => {
  products = d.products;
  const card = document.createElement('h3');
  card.className = 'card';
  card.textContent = products.length + ' products';
  document.getElementById('out').replaceWith(card);
});
document.getElementById('search').addEventListener('input', (e) => {
  const q = e.target.value.toLowerCase();
  document.querySelector('.card').textContent =
    products.filter((p) => p.name.toLowerCase().includes(q)).length + ' products';
});
</script>`;

// The floor: the least a page can do for a key typed into a field, so the browser's own work for
// the key and its frame.
const floorPage = `<!doctype html><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<input id="search" aria-label="Search"><p class="card">0</p>
<script>
const out = document.querySelector('.card').firstChild;
document.getElementById('search').addEventListener('input', (e) => { out.data = String(e.target.value.length); });
</script>`;

// In every page: when the first product shows (the frame after the first .card went in), and
// for each key typed into #search the time from the key to the end of the frame that shows its
// result. The page answers a key within the key's own task, so the next frame is the one that
// draws the results: its animation-frame callback is asked for at the key, and a message posted
// from there arrives once that frame's work is done. (A timer set at the key runs only after
// that frame, so waiting for a frame from there would measure the frame after it.)
const probe = () => {
  window.figures = { shown: null, keys: [] };
  const afterFrame = (then) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => then(performance.now());
    channel.port2.postMessage(0);
  });
  new MutationObserver((_, observer) => {
    if (!document.querySelector('.card')) return;
    observer.disconnect();
    afterFrame((t) => { window.figures.shown = t; });
  }).observe(document, { childList: true, subtree: true });
  document.addEventListener('keydown', (e) => {
    if (e.target.id !== 'search') return;
    const start = e.timeStamp;
    afterFrame((t) => window.figures.keys.push(t - start));
  }, true);
};

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
// From a trace of the page's main thread: for each key, the work of the task that took the key
// and of the frame that followed it, which together must fit in a frame.
function keyWork(trace) {
  const events = trace.traceEvents;
  const key = (e) => e.pid + ':' + e.tid;
  const mains = new Set(events.filter((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain').map(key));
  const counts = new Map();
  for (const e of events) if (mains.has(key(e))) counts.set(key(e), (counts.get(key(e)) || 0) + 1);
  const main = [...counts].sort((a, b) => b[1] - a[1])[0][0];
  const spans = events.filter((e) => key(e) === main && e.ph === 'X').sort((a, b) => a.ts - b.ts);
  const tasks = spans.filter((e) => e.name === 'ThreadControllerImpl::RunTask');
  const frames = spans.filter((e) => e.name === 'ProxyMain::BeginMainFrame');
  return spans.filter((e) => e.name === 'EventDispatch' && e.args?.data?.type === 'keydown').map((down) => {
    const task = tasks.find((t) => t.ts <= down.ts && t.ts + t.dur >= down.ts + down.dur) || down;
    const frame = frames.find((f) => f.ts >= task.ts + task.dur);
    return (task.dur + (frame ? frame.dur : 0)) / 1000;
  });
}

const kb = (bytes) => (bytes / 1024).toFixed(bytes < 10240 ? 1 : 0) + ' KB';
const ms = (x) => (x < 10 ? x.toFixed(1) : x.toFixed(0)) + ' ms';

async function measure(browser, root, path, device) {
  const context = await browser.newContext({
    viewport: device.viewport, deviceScaleFactor: device.scale, isMobile: device.mobile, hasTouch: device.mobile,
  });
  for (const [path, body] of [['/baseline', baselinePage], ['/floor', floorPage]])
    await context.route(root + path, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body }));
  await context.addInitScript(probe);
  const page = await context.newPage();
  if (device.cpu > 1) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: device.cpu });
  }
  const bytes = { catalogue: 0, photos: 0, photoCount: 0, files: 0 };
  page.on('requestfinished', async (request) => {
    const sizes = await request.sizes().catch(() => null);
    if (!sizes) return;
    const n = sizes.responseBodySize + sizes.responseHeadersSize;
    const url = request.url();
    if (url.includes('/catalogue.json')) bytes.catalogue += n;
    else if (url.includes('/photo/')) { bytes.photos += n; bytes.photoCount += 1; } else bytes.files += n;
  });
  await page.goto(root + path);
  await page.waitForFunction(() => window.figures.shown !== null);
  await page.waitForLoadState('networkidle');
  const shown = await page.evaluate(() => window.figures.shown);
  await page.locator('#search').focus();
  // "kurta" narrows the results key by key; taking it back widens them again.
  await browser.startTracing(page, { categories: ['devtools.timeline', 'cc', 'toplevel'] });
  for (const key of [...'kurta', ...Array(5).fill('Backspace')]) {
    await page.keyboard.press(key);
    await page.waitForTimeout(120);
  }
  const work = keyWork(JSON.parse(await browser.stopTracing()));
  const keys = await page.evaluate(() => window.figures.keys);
  const results = await page.locator('.card').count();
  await context.close();
  return { shown, keys, work, bytes, results };
}

const kept = process.env.ZELMAR_FIGURE_FIXTURE ?? join(top, 'build/shop-figures');
const fixture = productCount + '-' + Math.round(statSync(deviceExe).mtimeMs);
const folder = kept ? join(kept, fixture) : mkdtempSync(join(tmpdir(), 'zelmar-figures-'));
// A kept shop counts as synced only once its sync has finished.
const synced = join(folder, 'synced');
let service;
let browser;
try {
  const reuse = existsSync(synced);
  if (kept && !reuse) {
    // Shops of other sizes stay; one synced by an older build of the device goes.
    mkdirSync(kept, { recursive: true });
    for (const other of readdirSync(kept)) {
      if (other.startsWith(productCount + '-')) rmSync(join(kept, other), { recursive: true, force: true });
    }
    mkdirSync(folder);
  }
  service = await startService(serviceExe, folder);
  if (!reuse) {
    const made = Date.now();
    execFileSync(deviceExe, [join(folder, 'device.db'), service.root, 'many', String(productCount)]);
    console.error(`fixture: ${productCount} products synced in ${((Date.now() - made) / 1000).toFixed(0)} s`);
  }
  // The service takes in the last of the sync a moment later.
  let plain = '';
  let catalogue = { products: [] };
  for (let i = 0; i < 600 && catalogue.products.length < productCount; i++) {
    if (i) await new Promise((r) => setTimeout(r, 100));
    plain = await (await fetch(service.root + '/shop/catalogue.json', { headers: { 'Accept-Encoding': 'identity' } })).text();
    catalogue = JSON.parse(plain);
  }
  if (kept && !reuse) writeFileSync(synced, '');
  browser = await chromium.launch({
    executablePath: findChromium(), headless: true, args: chromiumArgs,
  });
  const devices = [
    { name: 'phone 390 × 844, 2× pixels, CPU slowed 4×', viewport: { width: 390, height: 844 }, scale: 2, mobile: true, cpu: 4 },
    { name: 'desktop 1280 × 800', viewport: { width: 1280, height: 800 }, scale: 1, mobile: false, cpu: 1 },
  ];
  const rows = [];
  for (const device of devices) {
    const page = [];
    const base = [];
    const floor = [];
    // Alternating, so the machine's load falls on all alike; a fresh browser profile each run.
    for (let i = 0; i < runs; i++) {
      page.push(await measure(browser, service.root, '/shop', device));
      base.push(await measure(browser, service.root, '/baseline', device));
      floor.push(await measure(browser, service.root, '/floor', device));
    }
    const shown = median(page.map((r) => r.shown));
    const baseShown = median(base.map((r) => r.shown));
    const keys = page.flatMap((r) => r.keys);
    const baseKeys = base.flatMap((r) => r.keys);
    const work = page.flatMap((r) => r.work);
    const baseWork = base.flatMap((r) => r.work);
    const floorKeys = floor.flatMap((r) => r.keys);
    const floorWork = floor.flatMap((r) => r.work);
    const first = page[0].bytes;
    const total = first.catalogue + first.photos + first.files;
    const baseTotal = base[0].bytes.catalogue;
    rows.push(`| ${device.name}: first products on the page | ${ms(shown)} | ${ms(baseShown)}: the baseline's count of the parsed catalogue | ${(shown / baseShown).toFixed(2)} | – |`);
    rows.push(`| ${device.name}: a key typed into the search to the frame that shows the results (median, max of ${keys.length}) | ${ms(median(keys))}, ${ms(Math.max(...keys))} | ${ms(median(baseKeys))}, ${ms(Math.max(...baseKeys))}: the baseline filtering names and writing a count | ${(median(keys) / median(baseKeys)).toFixed(2)} | within a frame (16.7 ms) |`);
    rows.push(`| ${device.name}: the browser's main-thread work for a key: its task and the frame after it (median, max of ${work.length}) | ${ms(median(work))}, ${ms(Math.max(...work))} | ${ms(median(baseWork))}, ${ms(Math.max(...baseWork))}: the same baseline | ${(median(work) / median(baseWork)).toFixed(2)} | within a frame (16.7 ms) |`);
    rows.push(`| ${device.name}: the browser's own floor, a key into a field that changes one text node: to the frame; main-thread work (median, max) | ${ms(median(floorKeys))}, ${ms(Math.max(...floorKeys))}; ${ms(median(floorWork))}, ${ms(Math.max(...floorWork))} | – | – | – |`);
    rows.push(`| ${device.name}: bytes sent for the first view (page files ${kb(first.files)}, catalogue ${kb(first.catalogue)}, ${first.photoCount} photos ${kb(first.photos)}) | ${kb(total)} | ${kb(baseTotal)}: the baseline's catalogue.json | ${(total / baseTotal).toFixed(2)} | – |`);
  }
  console.log(`catalogue.json: ${catalogue.products.length} products, ${kb(plain.length)} as it is`);
  console.log('| figure | value | baseline | ratio | target |');
  console.log('|---|---|---|---|---|');
  for (const row of rows) console.log(row);
} finally {
  await browser?.close();
  if (service) {
    const ended = new Promise((resolve) => service.child.once('exit', (code, signal) => resolve(signal || code)));
    service.child.kill('SIGTERM');
    const how = await ended;
    if (how !== 0) console.error('the service ended with ' + how);
  }
  if (!kept) rmSync(folder, { recursive: true, force: true });
}
