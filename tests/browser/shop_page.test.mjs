// The shop page in a real browser: a customer orders two items from the page of a shop that a
// device has synced, and the device's next sync brings the order with the service's prices; a
// shop with the online shop off shows the closed page. Screenshots of phone and desktop sizes go
// to ZELMAR_SHOTS.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';
import { chromium } from 'playwright-core';

const serviceExe = process.env.ZELMAR_SERVICE_EXE;
const deviceExe = process.env.ZELMAR_SHOP_DEVICE_EXE;
const shots = process.env.ZELMAR_SHOTS || join(tmpdir(), 'zelmar-shop-shots');

// Users' browsers may live elsewhere than Debian's: the first chromium on PATH.
function findChromium() {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(dir, name);
      if (existsSync(path)) return path;
    }
  }
  throw new Error('chromium is not on PATH (Debian package chromium; scripts/install-deps installs it)');
}

// The service on a free loopback port, resolved with its root URL once it listens.
function startService(folder) {
  const child = spawn(serviceExe, ['--db', 'sqlite:' + join(folder, 'service.db'), '--port', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.on('exit', (code) => reject(new Error('the service ended with ' + code)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.match(/listening on (\S+)/);
      if (line) resolve({ child, root: line[1] });
    });
  });
}

function device(db, root, command) {
  return JSON.parse(execFileSync(deviceExe, [db, root, command], { encoding: 'utf8' }));
}

let browser;
const folders = [];
const services = [];

before(async () => {
  assert.ok(serviceExe && deviceExe, 'ZELMAR_SERVICE_EXE and ZELMAR_SHOP_DEVICE_EXE must be set');
  mkdirSync(shots, { recursive: true });
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // The machine's network is closed: no background traffic, no first-run work.
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-quic'],
  });
});

after(async () => {
  await browser?.close();
  for (const s of services) s.child.kill('SIGTERM');
  for (const f of folders) rmSync(f, { recursive: true, force: true });
});

// A synced shop: a service and a device that has sent its catalogue.
async function syncedShop() {
  const folder = mkdtempSync(join(tmpdir(), 'zelmar-shop-'));
  folders.push(folder);
  const service = await startService(folder);
  services.push(service);
  const db = join(folder, 'device.db');
  const { variants } = device(db, service.root, 'prepare');
  return { root: service.root, db, variants };
}

async function newPage(width, height) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1 });
  return context.newPage();
}

test('a customer orders two items and the device gets the order at its next sync', async () => {
  const shop = await syncedShop();
  const page = await newPage(390, 844);
  const consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  await page.goto(shop.root + '/shop');
  await page.locator('.card').first().waitFor();

  const names = await page.locator('.card h3').allTextContents();
  // Products with a photo and a sale price, newest first; the tee without a photo is left out.
  assert.deepEqual(names, ['Cotton Kurta', 'Silk Dupatta', 'Denim Jacket <Limited>',
    'Linen Shirt', 'Printed Tee']);
  // A product text is text, never markup.
  assert.equal(await page.locator('.card h3 limited').count(), 0);
  assert.equal(await page.locator('#shop-name').textContent(), 'ZELMAR CLOTHING');
  assert.equal(await page.title(), 'ZELMAR CLOTHING');
  // The sold-out size cannot be chosen.
  const kurta = page.locator('.card', { has: page.locator('h3', { hasText: 'Cotton Kurta' }) });
  assert.equal(await kurta.locator('.chip', { hasText: 'XL' }).isDisabled(), true);
  await page.waitForFunction(() => [...document.images].every((i) => i.complete && i.naturalWidth > 0));
  await page.screenshot({ path: join(shots, 'shop-phone.png') });

  // Two of the kurta in L, one dupatta (its only variant is chosen already).
  await kurta.getByRole('button', { name: 'L · Indigo', exact: true }).click();
  await kurta.getByRole('button', { name: 'Add to cart' }).click();
  await kurta.getByRole('button', { name: 'Added ✓' }).waitFor();
  await kurta.getByRole('button', { name: 'Add to cart' }).click();
  const dupatta = page.locator('.card', { has: page.locator('h3', { hasText: 'Silk Dupatta' }) });
  await dupatta.getByRole('button', { name: 'Add to cart' }).click();
  assert.equal(await page.locator('#cart-count').textContent(), '3');

  await page.locator('#cart-button').click();
  assert.equal(await page.locator('#cart-total').textContent(), '₹3,297.50');
  // The order form refuses a wrong mobile number before anything is sent.
  await page.fill('#name', 'Asha Rao');
  await page.fill('#phone', '12345');
  await page.fill('#address', '12 MG Road, Pune 411001');
  await page.fill('#note', 'Please call first');
  await page.locator('#place-order').click();
  assert.equal(await page.locator('#form-error').textContent(), 'Enter a 10-digit mobile number.');
  await page.fill('#phone', '98200 11111');
  await page.screenshot({ path: join(shots, 'cart-phone.png') });
  await page.locator('#place-order').click();
  await page.locator('#done').waitFor();
  const number = await page.locator('#order-number').textContent();
  assert.match(number, /^W-\d+$/);
  assert.equal(await page.locator('#order-total').textContent(), '₹3,297.50');
  await page.screenshot({ path: join(shots, 'ordered-phone.png') });

  const { orders } = device(shop.db, shop.root, 'sync');
  assert.equal(orders.length, 1);
  const order = orders[0];
  assert.equal('W-' + order.id, number);
  assert.equal(order.status, 'new');
  assert.equal(order.name, 'Asha Rao');
  assert.equal(order.phone, '9820011111');
  assert.equal(order.address, '12 MG Road, Pune 411001');
  assert.equal(order.note, 'Please call first');
  assert.deepEqual(order.items, [
    { variantId: shop.variants['Cotton Kurta L Indigo'], name: 'Cotton Kurta', size: 'L',
      color: 'Indigo', qty: 2, price: 899 },
    { variantId: shop.variants['Silk Dupatta Free Maroon'], name: 'Silk Dupatta', size: 'Free',
      color: 'Maroon', qty: 1, price: 1499.5 },
  ]);
  assert.equal(order.total, 3297.5);
  assert.deepEqual(consoleErrors, []);

  const desktop = await newPage(1280, 800);
  await desktop.goto(shop.root + '/shop');
  await desktop.locator('.card').first().waitFor();
  await desktop.waitForFunction(() => [...document.images].every((i) => i.complete && i.naturalWidth > 0));
  await desktop.screenshot({ path: join(shots, 'shop-desktop.png') });
  const tee = desktop.locator('.card', { has: desktop.locator('h3', { hasText: 'Printed Tee' }) });
  await tee.locator('.chip', { hasText: 'M · Black' }).click();
  await tee.getByRole('button', { name: 'Add to cart' }).click();
  await desktop.locator('#cart-button').click();
  await desktop.screenshot({ path: join(shots, 'cart-desktop.png') });
});

test('with the online shop off the page says that the shop is closed', async () => {
  const shop = await syncedShop();
  device(shop.db, shop.root, 'close');
  const page = await newPage(390, 844);
  await page.goto(shop.root + '/shop');
  await page.locator('#closed').waitFor();
  assert.equal(await page.locator('#closed h2').textContent(), 'The online shop is closed');
  assert.equal(await page.locator('.card').count(), 0);
  assert.equal(await page.locator('#cart-button').isVisible(), false);
  await page.screenshot({ path: join(shots, 'closed-phone.png') });
});
