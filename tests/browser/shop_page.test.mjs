// The shop page in a real browser, over the real service and a real synced device: a customer
// finds products by search, category, stock and sort, with every choice in the address; opens a
// product; keeps a cart across reloads, checked against the catalogue as it is now; orders, and
// the device's next sync brings the order with the service's prices. A shop of many products
// shows them a page at a time. Screenshots of phone and desktop sizes go to ZELMAR_SHOTS.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, findChromium, startService } from './service.mjs';

const serviceExe = process.env.ZELMAR_SERVICE_EXE;
const deviceExe = process.env.ZELMAR_SHOP_DEVICE_EXE;
const shots = process.env.ZELMAR_SHOTS || join(tmpdir(), 'zelmar-shop-shots');

function device(db, root, ...command) {
  return JSON.parse(execFileSync(deviceExe, [db, root, ...command], { encoding: 'utf8' }));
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
    args: chromiumArgs,
  });
});

after(async () => {
  await browser?.close();
  for (const s of services) s.child.kill('SIGTERM');
  for (const f of folders) rmSync(f, { recursive: true, force: true });
});

// A synced shop: a service and a device that has sent its catalogue.
async function syncedShop(...prepare) {
  const folder = mkdtempSync(join(tmpdir(), 'zelmar-shop-'));
  folders.push(folder);
  const service = await startService(serviceExe, folder);
  services.push(service);
  const db = join(folder, 'device.db');
  const { variants, products } = device(db, service.root, ...(prepare.length ? prepare : ['prepare']));
  // The service takes in the last of a device's syncs a moment after it: the page is looked at
  // once it shows them all (six products of the prepared shop have a photo and a price).
  const expected = products || 6;
  for (let i = 0; ; i++) {
    const catalogue = await (await fetch(service.root + '/shop/catalogue.json')).json();
    if (catalogue.open && catalogue.products.length === expected) break;
    if (i === 400) throw new Error('the catalogue did not show the synced products');
    await new Promise((r) => setTimeout(r, 25));
  }
  return { root: service.root, db, variants };
}

// The service takes in a device's changes a moment after its sync: waits until the catalogue
// differs from the one before.
async function catalogueChanged(root, before) {
  for (let i = 0; i < 200; i++) {
    const text = await (await fetch(root + '/shop/catalogue.json')).text();
    if (text !== before) return text;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error('the catalogue did not change');
}

const cardNames = (page) => page.locator('.card h3').allTextContents();
// The photos on screen have come. Lazy ones below the fold are left out: how far ahead the
// browser fetches them depends on how fast it thinks the network is, so on a busy machine some
// never start.
const photosLoaded = (page) =>
  page.waitForFunction(() =>
    [...document.images].every((i) => !i.checkVisibility() || i.getBoundingClientRect().top >= innerHeight || (i.complete && i.naturalWidth > 0)));

async function newPage(width, height) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1 });
  return context.newPage();
}


test('a customer finds, chooses and orders; the cart survives a reload; the device gets the order', async () => {
  const shop = await syncedShop();
  const page = await newPage(390, 844);
  const consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(e.message));
  await page.goto(shop.root + '/shop');
  await page.locator('.card').first().waitFor();

  // Products with a photo and a sale price, newest first; the tee without a photo is left out.
  assert.deepEqual(await cardNames(page), ['Cotton Kurta', 'Silk Dupatta', 'Denim Jacket <Limited>',
    'Linen Shirt', 'Wool Shawl', 'Printed Tee']);
  // A product text is text, never markup.
  assert.equal(await page.locator('.card h3 limited').count(), 0);
  assert.equal(await page.locator('#shop-name').textContent(), 'ZELMAR CLOTHING');
  assert.equal(await page.title(), 'ZELMAR CLOTHING');
  assert.equal(await page.locator('#result-count').textContent(), '6 products');
  // Cards show the small photo; the product view the large one.
  const small = await page.locator('.card img').first().evaluate((i) => i.currentSrc);
  assert.match(small, /\/shop\/photo\/\d+\/small\?v=[0-9a-f]{16}$/);
  await photosLoaded(page);
  await page.screenshot({ path: join(shots, 'shop-phone.png') });

  // The kurta's own view, at its own address: every size with its stock.
  await page.locator('.card', { hasText: 'Cotton Kurta' }).click();
  await page.locator('#detail').waitFor();
  assert.match(page.url(), /\?p=\d+$/);
  assert.match(await page.locator('#detail-photo').getAttribute('src'), /\/shop\/photo\/\d+\?v=/);
  assert.deepEqual(await page.locator('.variant').allInnerTexts(), [
    'M · Indigo\n₹899\nIn stock', 'L · Indigo\n₹899\nIn stock', 'XL · Indigo\n₹949\nSold out']);
  assert.equal(await page.locator('.variant', { hasText: 'XL' }).isDisabled(), true);
  assert.equal(await page.locator('#detail-add').isDisabled(), true);
  await page.getByRole('button', { name: /^L · Indigo/ }).click();
  await page.locator('#detail-add').click();
  await page.locator('#detail-add').click();
  assert.equal(await page.locator('#detail-note').textContent(), 'Added to the cart (2 in the cart).');
  await photosLoaded(page);
  await page.screenshot({ path: join(shots, 'product-phone.png') });
  // Back returns to the list.
  await page.goBack();
  await page.locator('#catalogue').waitFor();
  assert.equal(new URL(page.url()).search, '');

  // The dupatta's only size is chosen already.
  await page.locator('.card', { hasText: 'Silk Dupatta' }).click();
  await page.locator('#detail-add').click();
  await page.locator('#detail-back').click();
  await page.locator('#catalogue').waitFor();
  assert.equal(await page.locator('#cart-count').textContent(), '3');

  // A reload keeps the cart.
  await page.reload();
  await page.locator('.card').first().waitFor();
  assert.equal(await page.locator('#cart-count').textContent(), '3');
  assert.equal(await page.locator('#cart-notice').isVisible(), false);

  // Opened from the keyboard, the cart keeps the focus from the page behind it until it is
  // closed (past its last field Tab goes to the browser's own bar, then back to the cart).
  await page.locator('#cart-button').focus();
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#cart-total').textContent(), '₹3,297.50');
  const behind = () => page.evaluate(() => ['header', 'main'].some((s) => document.querySelector(s).contains(document.activeElement)));
  for (let i = 0; i < 14; i++) {
    await page.keyboard.press('Tab');
    assert.equal(await behind(), false, 'Tab ' + (i + 1) + ' went to the page behind the cart');
  }
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#sheet').isVisible(), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'cart-button');
  await page.keyboard.press('Enter');
  // The order form refuses a wrong mobile number before anything is sent.
  await page.fill('#name', 'Asha Rao');
  await page.fill('#phone', '12345');
  await page.fill('#address', '12 MG Road, Pune 411001');
  await page.fill('#note', 'Please call first');
  await page.locator('#place-order').click();
  assert.equal(await page.locator('#form-error').textContent(), 'Enter a 10-digit mobile number.');
  await page.fill('#phone', '98200 11111');
  await photosLoaded(page);
  await page.screenshot({ path: join(shots, 'cart-phone.png') });
  await page.locator('#place-order').click();
  await page.locator('#done').waitFor();
  // The next step has the focus.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'whatsapp');
  const number = await page.locator('#order-number').textContent();
  assert.match(number, /^W-\d+$/);
  assert.equal(await page.locator('#order-total').textContent(), '₹3,297.50');
  // The shop's mobile number gets the order on WhatsApp, written out.
  const link = new URL(await page.locator('#whatsapp').getAttribute('href'));
  assert.equal(link.origin + link.pathname, 'https://wa.me/919822012345');
  const message = link.searchParams.get('text');
  assert.ok(message.includes('order ' + number), message);
  assert.ok(message.includes('2 × Cotton Kurta, L · Indigo, ₹899 each'), message);
  assert.ok(message.includes('Total: ₹3,297.50'), message);
  assert.equal(await page.locator('#whatsapp').textContent(), 'Send on WhatsApp');
  assert.equal(await page.locator('#cart-count').textContent(), '0');
  await page.screenshot({ path: join(shots, 'ordered-phone.png') });
  await page.reload();
  await page.locator('.card').first().waitFor();
  assert.equal(await page.locator('#cart-count').textContent(), '0');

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
  await photosLoaded(desktop);
  await desktop.screenshot({ path: join(shots, 'shop-desktop.png') });
  await desktop.locator('.card', { hasText: 'Printed Tee' }).click();
  await desktop.locator('.variant', { hasText: 'M · Black' }).click();
  await desktop.locator('#detail-add').click();
  await photosLoaded(desktop);
  await desktop.screenshot({ path: join(shots, 'product-desktop.png') });
  await desktop.locator('#cart-button').click();
  await photosLoaded(desktop);
  await desktop.screenshot({ path: join(shots, 'cart-desktop.png') });
});

test('search, categories, stock and sort live in the address; Back and shared links restore them', async () => {
  const shop = await syncedShop();
  const page = await newPage(390, 844);
  await page.goto(shop.root + '/shop');
  await page.locator('.card').first().waitFor();

  // Name, brand, category, size and colour are all searched, every word must match, in any case.
  const searches = [
    ['kurta', ['Cotton Kurta']],
    ['MAROON', ['Silk Dupatta']],
    ['xl', ['Cotton Kurta']],
    ['kesarwood', ['Wool Shawl']],
    ['shirt white', ['Linen Shirt']],
    ['zelmar black', ['Printed Tee']],
    ['nothing like it', []],
  ];
  for (const [query, names] of searches) {
    await page.fill('#search', query);
    assert.deepEqual(await cardNames(page), names, query);
  }
  assert.equal(await page.locator('#no-match').isVisible(), true);
  // The address follows a moment after the typing.
  await page.waitForURL(/\?q=nothing\+like\+it$/);
  await page.locator('#clear').click();
  assert.equal((await cardNames(page)).length, 6);
  assert.equal(await page.locator('#search').inputValue(), '');

  // Category chips come from the products' categories.
  const chips = await page.locator('.category').allTextContents();
  assert.equal(chips[0], 'All');
  assert.deepEqual(chips.slice(1).sort(), ['Dupatta', 'Jackets', 'Kurta', 'Shawls', 'Shirts', 'T-shirts']);
  await page.locator('.category', { hasText: 'Shawls' }).click();
  assert.deepEqual(await cardNames(page), ['Wool Shawl']);
  assert.equal(new URL(page.url()).searchParams.get('c'), 'Shawls');
  await page.locator('.category', { hasText: 'All' }).click();

  // In stock only leaves out the sold-out shawl; a sort orders by the lowest price.
  await page.locator('#in-stock').check();
  assert.equal((await cardNames(page)).includes('Wool Shawl'), false);
  await page.selectOption('#sort', 'price-up');
  assert.deepEqual(await cardNames(page), ['Printed Tee', 'Cotton Kurta', 'Linen Shirt', 'Silk Dupatta',
    'Denim Jacket <Limited>']);
  const query = new URL(page.url()).searchParams;
  assert.equal(query.get('stock'), '1');
  assert.equal(query.get('sort'), 'price-up');

  // Back undoes one choice at a time.
  await page.goBack();
  assert.equal(await page.locator('#sort').inputValue(), 'new');
  assert.equal(await page.locator('#in-stock').isChecked(), true);
  assert.deepEqual(await cardNames(page), ['Cotton Kurta', 'Silk Dupatta', 'Denim Jacket <Limited>',
    'Linen Shirt', 'Printed Tee']);
  await page.goBack();
  assert.equal(await page.locator('#in-stock').isChecked(), false);
  await page.goForward();
  assert.equal(await page.locator('#in-stock').isChecked(), true);

  // A shared link opens the same view, and a product's link the product.
  const other = await newPage(1280, 800);
  await other.goto(shop.root + '/shop?q=i&c=Kurta&sort=name');
  await other.locator('.card').first().waitFor();
  assert.equal(await other.locator('#search').inputValue(), 'i');
  assert.equal(await other.locator('.category[aria-pressed="true"]').textContent(), 'Kurta');
  assert.deepEqual(await cardNames(other), ['Cotton Kurta']);
  await photosLoaded(other);
  await other.screenshot({ path: join(shots, 'search-desktop.png') });
  const product = shop.variants['Linen Shirt M White'] && await other.evaluate(async () =>
    (await (await fetch('shop/catalogue.json')).json()).products.find((p) => p.name === 'Linen Shirt').id);
  await other.goto(shop.root + '/shop?p=' + product);
  await other.locator('#detail').waitFor();
  assert.equal(await other.locator('#detail-name').textContent(), 'Linen Shirt');
  assert.equal(await other.title(), 'Linen Shirt · ZELMAR CLOTHING');
  // Its back button leads to the list, although this visit did not come from it.
  await other.locator('#detail-back').click();
  await other.locator('#catalogue').waitFor();
  assert.equal(await other.title(), 'ZELMAR CLOTHING');
  await other.goto(shop.root + '/shop?p=999999');
  await other.locator('#missing').waitFor();
});

test('a kept cart is checked against the catalogue when the page opens again', async () => {
  const shop = await syncedShop();
  const page = await newPage(390, 844);
  await page.goto(shop.root + '/shop');
  await page.locator('.card').first().waitFor();
  const add = async (name, variant, times) => {
    await page.locator('.card', { hasText: name }).click();
    if (variant) await page.locator('.variant', { hasText: variant }).click();
    for (let i = 0; i < times; i++) await page.locator('#detail-add').click();
    await page.locator('#detail-back').click();
  };
  await add('Linen Shirt', 'M · White', 3);
  await add('Denim Jacket', null, 1);
  await add('Printed Tee', 'S · Black', 2);
  await add('Silk Dupatta', null, 2);
  assert.equal(await page.locator('#cart-count').textContent(), '8');
  // The dupatta has 2 in stock: a third cannot be added.
  await page.locator('.card', { hasText: 'Silk Dupatta' }).click();
  await page.locator('#detail-add').click();
  assert.equal(await page.locator('#detail-note').textContent(), 'Your cart has all 2 that can be ordered.');

  const before = await (await fetch(shop.root + '/shop/catalogue.json')).text();
  device(shop.db, shop.root, 'change');
  await catalogueChanged(shop.root, before);
  await page.goto(shop.root + '/shop');
  await page.locator('.card').first().waitFor();
  assert.deepEqual((await page.locator('#cart-notice li').allTextContents()).sort(), [
    'Denim Jacket <Limited>, L · Blue is sold out and was taken out.',
    'Only 1 of Linen Shirt, M · White can be ordered now.',
    'Printed Tee, S · Black is no longer in the online shop and was taken out.',
  ]);
  assert.equal(await page.locator('#cart-count').textContent(), '3');
  await page.screenshot({ path: join(shots, 'cart-changed-phone.png') });
  await page.locator('#cart-button').click();
  assert.deepEqual(await page.locator('.line-text strong').allTextContents(), ['Linen Shirt', 'Silk Dupatta']);
  // The shirt's plus stops at its stock.
  assert.equal(await page.locator('.line', { hasText: 'Linen Shirt' }).getByRole('button', { name: 'One more' }).isDisabled(), true);
});

test('a shop of many products shows them a page at a time and searches them all', async () => {
  const shop = await syncedShop('many', '150');
  const page = await newPage(390, 844);
  await page.goto(shop.root + '/shop');
  await page.locator('.card').first().waitFor();
  const first = await page.locator('.card').count();
  assert.ok(first <= 32, String(first));
  // The first cards fill the screen.
  const lastBottom = await page.locator('.card').last().evaluate((card) => card.getBoundingClientRect().bottom);
  assert.ok(lastBottom >= 844, String(lastBottom));
  assert.equal(await page.locator('#result-count').textContent(), '150 products');
  // Photos below the fold wait until they come near.
  assert.equal(await page.locator('.card img').first().getAttribute('loading'), 'eager');
  // The next page comes as the end of the list comes near, and so on to the last product.
  for (let i = 0; i < 10 && await page.locator('.card').count() < 150; i++) {
    await page.locator('#more-row').scrollIntoViewIfNeeded().catch(() => {});
    await page.waitForTimeout(100);
  }
  assert.equal(await page.locator('.card').count(), 150);
  assert.equal(await page.locator('.card img').nth(100).getAttribute('loading'), 'lazy');
  assert.equal(await page.locator('#more-row').isVisible(), false);
  // A search finds products beyond the pages shown so far.
  await page.fill('#search', 'kurta 100');
  assert.deepEqual(await cardNames(page), ['Cotton Indigo Kurta 100']);
  await page.fill('#search', 'kurta');
  assert.equal(await page.locator('#result-count').textContent(), '15 of 150 products');
  // Only the first screen is drawn while the customer types; the rest follows once the typing
  // stops.
  await page.waitForFunction(() => document.querySelectorAll('.card').length === 15);
  // A card's link, for a new tab, opens the product over the list as it is once typing stops.
  const link = new URL(await page.locator('.card a').first().getAttribute('href'), page.url());
  assert.equal(link.search, '?q=kurta&p=' + link.searchParams.get('p'));
  await page.fill('#search', '');
  await photosLoaded(page);
  await page.screenshot({ path: join(shots, 'many-phone.png') });
});

test('with the online shop off the page says that the shop is closed', async () => {
  const shop = await syncedShop();
  const before = await (await fetch(shop.root + '/shop/catalogue.json')).text();
  device(shop.db, shop.root, 'close');
  await catalogueChanged(shop.root, before);
  const page = await newPage(390, 844);
  await page.goto(shop.root + '/shop');
  await page.locator('#closed').waitFor();
  assert.equal(await page.locator('#closed h2').textContent(), 'The online shop is closed');
  assert.equal(await page.locator('.card').count(), 0);
  assert.equal(await page.locator('#cart-button').isVisible(), false);
  await page.screenshot({ path: join(shots, 'closed-phone.png') });
});
