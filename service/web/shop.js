// The customers' shop page: shows the catalogue, keeps the cart and sends the order. Every text
// from the shop's records goes into the page as text, never as markup.
'use strict';

(function () {
  const base = location.pathname.replace(/\/shop\/?$/, '');
  const $ = (id) => document.getElementById(id);
  const money = (amount) => new Intl.NumberFormat('en-IN', {
    style: 'currency', currency: 'INR',
    minimumFractionDigits: Number.isInteger(amount) ? 0 : 2, maximumFractionDigits: 2,
  }).format(amount);
  const el = (tag, props, children) => {
    const node = document.createElement(tag);
    Object.assign(node, props || {});
    for (const child of children || []) node.append(child);
    return node;
  };
  const variantText = (v) => [v.size, v.color].filter(Boolean).join(' · ');

  let catalogue = null;
  const cart = new Map(); // variant id → {product, variant, qty}

  function show(which) {
    for (const id of ['loading', 'closed', 'problem', 'catalogue', 'done']) $(id).hidden = id !== which;
    $('cart-button').hidden = which !== 'catalogue';
  }

  async function load() {
    show('loading');
    try {
      const reply = await fetch(base + '/shop/catalogue.json', { cache: 'no-cache' });
      const data = await reply.json();
      if (!data.ok) throw new Error(data.error || 'The shop could not be loaded.');
      catalogue = data;
      drawShop();
    } catch (e) {
      $('problem-text').textContent = e instanceof SyntaxError || e instanceof TypeError
        ? 'Check the internet connection and try again.' : e.message;
      show('problem');
    }
  }

  function drawShop() {
    const shop = catalogue.shop || {};
    if (shop.name) {
      $('shop-name').textContent = shop.name;
      document.title = shop.name;
    }
    const about = $('shop-about');
    about.replaceChildren();
    if (shop.city) about.append(shop.city);
    if (shop.phone) {
      if (shop.city) about.append(' · ');
      about.append(el('a', { href: 'tel:' + shop.phone.replace(/[^0-9+]/g, ''), textContent: shop.phone }));
    }
    if (!catalogue.open) {
      show('closed');
      return;
    }
    const list = $('products');
    list.replaceChildren(...catalogue.products.map(card));
    $('empty').hidden = catalogue.products.length > 0;
    show('catalogue');
    drawCart();
  }

  function photoUrl(product) {
    return base + '/shop/photo/' + product.id + '?v=' + encodeURIComponent(product.photo);
  }

  function card(product) {
    const prices = product.variants.map((v) => v.price);
    const low = Math.min(...prices);
    const priceText = prices.some((p) => p !== low) ? 'from ' + money(low) : money(low);
    const price = el('p', { className: 'price', textContent: priceText });
    const stock = el('p', { className: 'stock' });
    const add = el('button', { type: 'button', className: 'primary', textContent: 'Add to cart' });
    let chosen = null;
    const choose = (variant, chip) => {
      chosen = variant;
      for (const c of chips.children) c.setAttribute('aria-pressed', String(c === chip));
      price.textContent = money(variant.price);
      stock.textContent = 'In stock';
      stock.className = 'stock';
      add.disabled = false;
    };
    const chips = el('div', { className: 'chips' }, product.variants.map((v) => {
      const chip = el('button', {
        type: 'button', className: 'chip', disabled: !v.inStock,
        textContent: variantText(v) || 'One size',
        title: v.inStock ? money(v.price) : 'Sold out',
      });
      chip.setAttribute('aria-pressed', 'false');
      chip.addEventListener('click', () => choose(v, chip));
      return chip;
    }));
    const available = product.variants.filter((v) => v.inStock);
    if (available.length === 0) {
      stock.textContent = 'Sold out';
      stock.className = 'stock out';
      add.disabled = true;
    } else if (available.length === 1) {
      choose(available[0], chips.children[product.variants.indexOf(available[0])]);
    } else {
      stock.textContent = 'Choose a size or colour';
      add.disabled = true;
    }
    add.addEventListener('click', () => {
      if (!chosen) return;
      const line = cart.get(chosen.id) || { product, variant: chosen, qty: 0 };
      line.qty = Math.min(line.qty + 1, 20);
      cart.set(chosen.id, line);
      drawCart();
      add.textContent = 'Added ✓';
      setTimeout(() => { add.textContent = 'Add to cart'; }, 1200);
    });
    const body = el('div', { className: 'card-body' }, [
      el('h3', { textContent: product.name }),
    ]);
    const makers = [product.brand, product.category].filter(Boolean).join(' · ');
    if (makers) body.append(el('p', { className: 'brand-line', textContent: makers }));
    body.append(price, chips, stock, add);
    return el('li', { className: 'card' }, [
      el('img', { src: photoUrl(product), alt: product.name, loading: 'lazy', width: 480, height: 480 }),
      body,
    ]);
  }

  function cartTotal() {
    let paise = 0;
    for (const line of cart.values()) paise += Math.round(line.variant.price * 100) * line.qty;
    return paise / 100;
  }

  function drawCart() {
    let pieces = 0;
    for (const line of cart.values()) pieces += line.qty;
    $('cart-count').textContent = String(pieces);
    $('cart-total').textContent = money(cartTotal());
    $('place-order').disabled = cart.size === 0;
    const lines = [...cart.values()].map((line) => {
      const step = (delta) => {
        line.qty += delta;
        if (line.qty <= 0) cart.delete(line.variant.id);
        line.qty = Math.min(line.qty, 20);
        drawCart();
      };
      const minus = el('button', { type: 'button', textContent: '−', ariaLabel: 'One less' });
      const plus = el('button', { type: 'button', textContent: '+', ariaLabel: 'One more' });
      minus.addEventListener('click', () => step(-1));
      plus.addEventListener('click', () => step(1));
      return el('li', { className: 'line' }, [
        el('img', { src: photoUrl(line.product), alt: '' }),
        el('div', { className: 'line-text' }, [
          el('strong', { textContent: line.product.name }),
          el('span', { textContent: [variantText(line.variant), money(line.variant.price)].filter(Boolean).join(' · ') }),
        ]),
        el('div', { className: 'stepper' }, [minus, el('span', { textContent: String(line.qty) }), plus]),
      ]);
    });
    if (lines.length === 0) lines.push(el('li', { className: 'note', textContent: 'Your cart is empty.' }));
    $('lines').replaceChildren(...lines);
  }

  function formError(text) {
    $('form-error').textContent = text || '';
    $('form-error').hidden = !text;
  }

  async function placeOrder(event) {
    event.preventDefault();
    formError('');
    const value = (id) => $(id).value.trim();
    if (!value('name')) return formError('Enter your name.');
    if (value('phone').replace(/[^0-9]/g, '').length < 10) return formError('Enter a 10-digit mobile number.');
    if (!value('address')) return formError('Enter the delivery address.');
    const button = $('place-order');
    button.disabled = true;
    button.textContent = 'Placing the order…';
    try {
      const reply = await fetch(base + '/shop/order', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({
          name: value('name'), phone: value('phone'), address: value('address'), note: value('note'),
          items: [...cart.values()].map((line) => ({ variantId: line.variant.id, qty: line.qty })),
        }),
      });
      const data = await reply.json();
      if (!data.ok) throw new Error(data.error || 'The order could not be placed. Try again.');
      cart.clear();
      $('order-form').reset();
      $('sheet').hidden = true;
      $('order-number').textContent = data.order;
      $('order-total').textContent = money(data.total);
      show('done');
    } catch (e) {
      formError(e instanceof SyntaxError || e instanceof TypeError
        ? 'The order could not be sent. Check the internet connection and try again.' : e.message);
    } finally {
      button.textContent = 'Place order';
      button.disabled = cart.size === 0;
    }
  }

  $('cart-button').addEventListener('click', () => { $('sheet').hidden = false; });
  $('close-cart').addEventListener('click', () => { $('sheet').hidden = true; });
  $('sheet').addEventListener('click', (e) => { if (e.target === $('sheet')) $('sheet').hidden = true; });
  $('order-form').addEventListener('submit', placeOrder);
  $('order-form').addEventListener('input', () => formError(''));
  $('retry').addEventListener('click', load);
  $('again').addEventListener('click', () => { drawCart(); load(); });
  load();
})();
