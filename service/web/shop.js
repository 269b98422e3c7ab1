// The customers' shop page: finds products in the catalogue, shows one product, keeps the cart
// and sends the order. Every text from the shop's records goes into the page as text, never as
// markup. What the customer looks at lives in the address (?q=…&c=…&stock=1&sort=…&p=…), so a
// shared link opens the same view and Back goes back.
'use strict';

(function () {
  const base = location.pathname.replace(/\/shop\/?$/, '');
  const $ = (id) => document.getElementById(id);
  const moneyFormats = new Map();
  const money = (amount) => {
    const whole = Number.isInteger(amount);
    if (!moneyFormats.has(whole)) {
      moneyFormats.set(whole, new Intl.NumberFormat('en-IN', {
        style: 'currency', currency: 'INR', minimumFractionDigits: whole ? 0 : 2, maximumFractionDigits: 2,
      }));
    }
    return moneyFormats.get(whole).format(amount);
  };
  const el = (tag, props, children) => {
    const node = document.createElement(tag);
    Object.assign(node, props || {});
    for (const child of children || []) node.append(child);
    return node;
  };
  const variantText = (v) => [v.size, v.color].filter(Boolean).join(' · ');
  const itemText = (product, variant) => [product.name, variantText(variant)].filter(Boolean).join(', ');
  // Lower case without accents, so "kurta" finds "Kurtá" and "KURTA".
  const folded = (text) => String(text || '').toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  const counting = new Intl.NumberFormat('en-IN');
  // A key writes a count or two: formatted once per number, since formatting takes longer than
  // the search.
  const counted = new Map();
  const number = (n) => {
    if (!counted.has(n)) counted.set(n, counting.format(n));
    return counted.get(n);
  };
  const pageSize = 24;
  const sorts = ['new', 'price-up', 'price-down', 'name'];
  const cartKey = 'zelmar-cart:' + (base || '/');

  let catalogue = null;
  let products = [];
  let byId = new Map(); // product id → product
  let byVariant = new Map(); // variant id → {product, variant}
  let ordered = {}; // sort → products in that order
  const cards = new Map(); // product id → its card, made once
  const cart = new Map(); // variant id → {product, variant, qty}
  const state = { q: '', c: '', stock: false, sort: 'new', p: null };
  let found = [];
  let shown = 0;
  let firstCards = 8;
  let listScroll = 0;
  let view = 'loading';

  // Sets only what changes: every write makes the browser look at the page again.
  const set = (node, key, value) => { if (node[key] !== value) node[key] = value; };

  function show(which) {
    if (view === 'catalogue' && which !== 'catalogue') listScroll = window.scrollY;
    for (const id of ['loading', 'closed', 'problem', 'catalogue', 'detail', 'missing', 'done']) set($(id), 'hidden', id !== which);
    set($('cart-button'), 'hidden', !['catalogue', 'detail', 'missing'].includes(which));
    if (which !== 'catalogue' && which !== 'detail') set($('cart-notice'), 'hidden', true);
    view = which;
  }

  // --- The address -------------------------------------------------------------------------

  function readAddress() {
    const query = new URLSearchParams(location.search);
    state.q = (query.get('q') || '').slice(0, 80);
    state.c = query.get('c') || '';
    state.stock = query.get('stock') === '1';
    state.sort = sorts.includes(query.get('sort')) ? query.get('sort') : 'new';
    const p = Number(query.get('p'));
    state.p = Number.isSafeInteger(p) && p > 0 ? p : null;
  }

  function addressOf(s) {
    const query = new URLSearchParams();
    if (s.q) query.set('q', s.q);
    if (s.c) query.set('c', s.c);
    if (s.stock) query.set('stock', '1');
    if (s.sort !== 'new') query.set('sort', s.sort);
    if (s.p) query.set('p', String(s.p));
    const text = query.toString();
    return location.pathname + (text ? '?' + text : '');
  }

  // Typing replaces the entry its first key made, so Back leaves the search as a whole; every
  // other choice is an entry of its own. The browser takes a while to note an address, so while
  // the customer types the results come first and the address a moment later.
  let typed = null;
  // Looks again whether the end of the list is near the screen (set up with the list's watch).
  let watchEnd = () => {};
  function go(change, how) {
    // What was typed just before keeps its own entry.
    if (typed !== null && how !== 'type') noteTyped();
    Object.assign(state, change);
    if (how === 'type') {
      clearTimeout(typed);
      typed = setTimeout(noteTyped, 300);
      render();
      return;
    }
    note(how, Boolean(change.p) && view === 'catalogue');
    render();
  }

  function noteTyped() {
    clearTimeout(typed);
    typed = null;
    note('type', false);
    for (const item of $('products').children) linkCard(item);
    // The cards below the first screen were held back while the customer typed.
    watchEnd();
  }

  function note(how, fromList) {
    const address = addressOf(state);
    if (address === location.pathname + location.search) return;
    const typing = how === 'type';
    const replace = how === 'replace' || (typing && history.state && history.state.typing);
    // A product opened from the list goes back to it with Back, where it was left.
    history[replace ? 'replaceState' : 'pushState']({ typing, fromList }, '', address);
  }

  function render() {
    if (!catalogue || !catalogue.open) return;
    if (state.p) {
      const product = byId.get(state.p);
      if (product) drawDetail(product); else show('missing');
      return;
    }
    const back = view !== 'catalogue';
    set(document, 'title', (catalogue.shop && catalogue.shop.name) || 'Online shop');
    drawControls();
    drawList();
    show('catalogue');
    if (back) window.scrollTo(0, listScroll);
  }

  // --- Loading -----------------------------------------------------------------------------

  async function load() {
    show('loading');
    try {
      // Started by the page's preload already; the service answers 304 to a copy that is current.
      const reply = await fetch(base + '/shop/catalogue.json');
      const data = await reply.json();
      if (!data.ok) throw new Error(data.error || 'The shop could not be loaded.');
      take(data);
      drawShop();
    } catch (e) {
      $('problem-text').textContent = e instanceof SyntaxError || e instanceof TypeError
        ? 'Check the internet connection and try again.' : e.message;
      show('problem');
    }
  }

  function take(data) {
    catalogue = data;
    products = (data.products || []).map((p, index) => {
      const prices = p.variants.map((v) => v.price);
      const low = Math.min(...prices);
      return {
        ...p, index, low, varied: prices.some((x) => x !== low),
        inStock: p.variants.some((v) => v.inStock),
        text: folded([p.name, p.brand, p.category, ...p.variants.flatMap((v) => [v.size, v.color])].join(' ')),
      };
    });
    byId = new Map(products.map((p) => [p.id, p]));
    byVariant = new Map();
    for (const product of products) for (const variant of product.variants) byVariant.set(variant.id, { product, variant });
    ordered = { new: products };
    cards.clear();
  }

  // The products in a sort's order, sorted the first time that sort is asked for.
  function inOrder(sort) {
    if (!ordered[sort]) {
      const names = new Intl.Collator('en-IN', { sensitivity: 'base', numeric: true });
      const compare = {
        'price-up': (a, b) => a.low - b.low,
        'price-down': (a, b) => b.low - a.low,
        name: (a, b) => names.compare(a.name, b.name),
      }[sort];
      ordered[sort] = [...products].sort((a, b) => compare(a, b) || a.index - b.index);
    }
    return ordered[sort];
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
    drawCategories();
    restoreCart();
    drawCart();
    render();
  }

  // --- Finding products --------------------------------------------------------------------

  function drawCategories() {
    const counts = new Map();
    for (const p of products) if (p.category) counts.set(p.category, (counts.get(p.category) || 0) + 1);
    const names = [...counts.keys()].sort((a, b) => counts.get(b) - counts.get(a) || a.localeCompare(b));
    const chip = (name, label) => {
      const button = el('button', { type: 'button', className: 'category', textContent: label });
      button.dataset.category = name;
      button.addEventListener('click', () => go({ c: state.c === name ? '' : name, p: null }));
      return button;
    };
    $('categories').replaceChildren(chip('', 'All'), ...names.map((n) => chip(n, n)));
    $('categories').hidden = names.length === 0;
  }

  function drawControls() {
    if ($('search').value !== state.q) $('search').value = state.q;
    set($('in-stock'), 'checked', state.stock);
    set($('sort'), 'value', state.sort);
    for (const chip of $('categories').children) {
      const pressed = String(chip.dataset.category === state.c);
      if (chip.getAttribute('aria-pressed') !== pressed) chip.setAttribute('aria-pressed', pressed);
    }
  }

  function matching() {
    const words = folded(state.q).split(/\s+/).filter(Boolean);
    return inOrder(state.sort).filter((p) => (!state.c || p.category === state.c) &&
      (!state.stock || p.inStock) && words.every((w) => p.text.includes(w)));
  }

  function drawList() {
    found = matching();
    // The frame after a key shows what fits on the screen; the rest of the page follows as the
    // end of the list comes near. Cards already in their place stay there untouched, so a key
    // that leaves the first cards as they were costs the browser no new layout of them.
    const list = $('products');
    const first = found.slice(0, firstCards).map(card);
    let at = list.firstElementChild;
    for (const item of first) {
      if (item === at) at = at.nextElementSibling; else list.insertBefore(item, at);
    }
    if (at) {
      const rest = document.createRange();
      rest.setStartBefore(at);
      rest.setEnd(list, list.childNodes.length);
      rest.deleteContents();
    }
    shown = first.length;
    set($('more-row'), 'hidden', shown >= found.length);
    const all = products.length;
    const count = found.length === all ? number(all) + (all === 1 ? ' product' : ' products')
      : number(found.length) + ' of ' + number(all) + ' products';
    set($('result-count'), 'textContent', all ? count : '');
    set($('empty'), 'hidden', all > 0);
    set($('no-match'), 'hidden', all === 0 || found.length > 0);
  }

  function more(count) {
    const next = found.slice(shown, shown + (typeof count === 'number' ? count : pageSize));
    // The first row or two are on screen at once; the rest load as they come near.
    $('products').append(...next.map((p, i) => card(p, shown + i)));
    shown += next.length;
    set($('more-row'), 'hidden', shown >= found.length);
  }

  // The cards that fill the first screen: the columns the grid makes of the width, and the rows
  // of cards (about as tall as wide, plus their text) the height holds below the search. Read
  // when the window's size changes, not on a key: asking for it may make the browser lay out.
  function measureScreen() {
    const wide = window.innerWidth >= 700;
    const width = Math.min(window.innerWidth, 1120) - 32;
    const gap = wide ? 20 : 12;
    const columns = wide ? Math.max(1, Math.floor((width + gap) / (230 + gap))) : 2;
    const cardHeight = (width - (columns - 1) * gap) / columns + 110;
    firstCards = columns * Math.max(1, Math.ceil((window.innerHeight - 200) / cardHeight));
  }

  function photoUrl(product, small) {
    return base + '/shop/photo/' + product.id + (small ? '/small' : '') + '?v=' + encodeURIComponent(product.photo);
  }

  function card(product, position) {
    let item = cards.get(product.id);
    if (!item) {
      // Loading and sizes first: a picture is chosen as soon as srcset is set.
      const img = el('img', {
        loading: position < firstCards ? 'eager' : 'lazy', decoding: 'async', alt: product.name, width: 320, height: 320,
        sizes: '(min-width: 1120px) 260px, (min-width: 700px) 30vw, 50vw',
        srcset: photoUrl(product, true) + ' 320w, ' + photoUrl(product, false) + ' 480w',
        src: photoUrl(product, true),
      });
      const body = el('div', { className: 'card-body' }, [el('h3', { textContent: product.name })]);
      const makers = [product.brand, product.category].filter(Boolean).join(' · ');
      if (makers) body.append(el('p', { className: 'brand-line', textContent: makers }));
      body.append(el('p', { className: 'price', textContent: (product.varied ? 'from ' : '') + money(product.low) }));
      if (!product.inStock) body.append(el('p', { className: 'stock out', textContent: 'Sold out' }));
      const anchor = el('a', { className: 'card-link' }, [img, body]);
      anchor.addEventListener('click', (e) => {
        if (e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
        e.preventDefault();
        go({ p: product.id });
      });
      item = el('li', { className: 'card' + (product.inStock ? '' : ' sold-out') }, [anchor]);
      item.product = product.id;
      cards.set(product.id, item);
    }
    // A card opens through go(), so its link is for opening in a new tab or copying: while the
    // customer types, a card on the screen keeps its link until the typing stops, and a key
    // composes and writes no addresses.
    if (typed === null || !item.address) linkCard(item);
    return item;
  }

  // The card's link: the product's view over the list as it is now. Written only when it
  // changes, since every write makes the browser look at the card again.
  function linkCard(item) {
    const address = addressOf({ ...state, p: item.product });
    if (item.address !== address) {
      item.address = address;
      item.firstChild.href = address;
    }
  }

  // --- One product -------------------------------------------------------------------------

  let chosen = null;

  function drawDetail(product) {
    const photo = $('detail-photo');
    photo.src = photoUrl(product, false);
    photo.alt = product.name;
    $('detail-name').textContent = product.name;
    $('detail-makers').textContent = [product.brand, product.category].filter(Boolean).join(' · ');
    $('detail-note').textContent = '';
    document.title = product.name + (catalogue.shop && catalogue.shop.name ? ' · ' + catalogue.shop.name : '');
    chosen = null;
    const buttons = product.variants.map((v) => {
      const button = el('button', { type: 'button', className: 'variant', disabled: !v.inStock }, [
        el('span', { className: 'variant-name', textContent: variantText(v) || 'One size' }),
        el('span', { className: 'variant-price', textContent: money(v.price) }),
        el('span', { className: 'variant-stock' + (v.inStock ? '' : ' out'), textContent: v.inStock ? 'In stock' : 'Sold out' }),
      ]);
      button.setAttribute('aria-pressed', 'false');
      button.addEventListener('click', () => choose(product, v));
      return el('li', {}, [button]);
    });
    $('detail-variants').replaceChildren(...buttons);
    const available = product.variants.filter((v) => v.inStock);
    if (available.length === 1) choose(product, available[0]); else showChoice(product);
    const first = view !== 'detail';
    show('detail');
    if (first) {
      window.scrollTo(0, 0);
      $('detail-back').focus({ preventScroll: true });
    }
  }

  function showChoice(product) {
    const variants = $('detail-variants').querySelectorAll('.variant');
    product.variants.forEach((v, i) => variants[i].setAttribute('aria-pressed', String(v === chosen)));
    const add = $('detail-add');
    if (!product.inStock) {
      $('detail-price').textContent = (product.varied ? 'from ' : '') + money(product.low);
      add.disabled = true;
      add.textContent = 'Sold out';
      return;
    }
    $('detail-price').textContent = chosen ? money(chosen.price) : (product.varied ? 'from ' : '') + money(product.low);
    add.textContent = 'Add to cart';
    add.disabled = !chosen;
    if (!chosen) $('detail-note').textContent = 'Choose a size and colour.';
  }

  function choose(product, variant) {
    chosen = variant;
    $('detail-note').textContent = '';
    showChoice(product);
  }

  function addChosen() {
    const product = byId.get(state.p);
    if (!product || !chosen) return;
    const line = cart.get(chosen.id) || { product, variant: chosen, qty: 0 };
    const limit = limitOf(chosen);
    if (line.qty >= limit) {
      $('detail-note').textContent = 'Your cart has all ' + limit + ' that can be ordered.';
      return;
    }
    line.qty += 1;
    cart.set(chosen.id, line);
    drawCart();
    $('detail-note').textContent = 'Added to the cart (' + line.qty + ' in the cart).';
  }

  function closeDetail() {
    if (history.state && history.state.fromList) history.back(); else go({ p: null });
  }

  // --- The cart ----------------------------------------------------------------------------

  const limitOf = (variant) => Math.max(0, Math.min(20, Number.isInteger(variant.left) ? variant.left : 20));

  function saveCart() {
    const lines = [...cart.values()].map((l) => ({ v: l.variant.id, q: l.qty, n: itemText(l.product, l.variant) }));
    try {
      if (lines.length) localStorage.setItem(cartKey, JSON.stringify(lines)); else localStorage.removeItem(cartKey);
    } catch (e) {
      // A browser without storage keeps the cart for this visit only.
    }
  }

  // The cart of an earlier visit, checked against the catalogue as it is now.
  function restoreCart() {
    let saved = [];
    try {
      saved = JSON.parse(localStorage.getItem(cartKey) || '[]');
    } catch (e) {
      saved = [];
    }
    if (!Array.isArray(saved)) saved = [];
    cart.clear();
    const changes = [];
    for (const entry of saved) {
      if (!entry || !Number.isSafeInteger(entry.v) || !Number.isSafeInteger(entry.q) || entry.q < 1) continue;
      const name = typeof entry.n === 'string' ? entry.n.slice(0, 120) : 'An item';
      const known = byVariant.get(entry.v);
      if (!known) {
        changes.push(name + ' is no longer in the online shop and was taken out.');
        continue;
      }
      if (!known.variant.inStock) {
        changes.push(itemText(known.product, known.variant) + ' is sold out and was taken out.');
        continue;
      }
      const limit = limitOf(known.variant);
      let qty = entry.q;
      if (qty > limit) {
        qty = limit;
        changes.push('Only ' + limit + ' of ' + itemText(known.product, known.variant) + ' can be ordered now.');
      }
      const line = cart.get(entry.v) || { ...known, qty: 0 };
      line.qty = Math.min(limit, line.qty + qty);
      cart.set(entry.v, line);
    }
    saveCart();
    notice(changes);
  }

  function notice(changes) {
    $('cart-notice-list').replaceChildren(...changes.map((text) => el('li', { textContent: text })));
    $('cart-notice').hidden = changes.length === 0;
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
    $('cart-button').setAttribute('aria-label', 'Cart, ' + pieces + (pieces === 1 ? ' piece' : ' pieces'));
    $('cart-total').textContent = money(cartTotal());
    $('place-order').disabled = cart.size === 0;
    const lines = [...cart.values()].map((line) => {
      const limit = limitOf(line.variant);
      const step = (delta) => {
        line.qty = Math.min(line.qty + delta, limit);
        if (line.qty <= 0) cart.delete(line.variant.id);
        drawCart();
      };
      const minus = el('button', { type: 'button', textContent: '−', ariaLabel: 'One less' });
      const plus = el('button', { type: 'button', textContent: '+', ariaLabel: 'One more', disabled: line.qty >= limit });
      minus.addEventListener('click', () => step(-1));
      plus.addEventListener('click', () => step(1));
      return el('li', { className: 'line' }, [
        el('img', { src: photoUrl(line.product, true), alt: '', width: 48, height: 48 }),
        el('div', { className: 'line-text' }, [
          el('strong', { textContent: line.product.name }),
          el('span', { textContent: [variantText(line.variant), money(line.variant.price)].filter(Boolean).join(' · ') }),
        ]),
        el('div', { className: 'stepper' }, [minus, el('span', { textContent: String(line.qty) }), plus]),
      ]);
    });
    if (lines.length === 0) lines.push(el('li', { className: 'note', textContent: 'Your cart is empty.' }));
    $('lines').replaceChildren(...lines);
    saveCart();
  }

  // While the cart is open the page behind it takes neither focus nor clicks, so Tab stays
  // in the cart.
  function showSheet(open) {
    $('sheet').hidden = !open;
    for (const behind of [document.querySelector('header'), $('main')]) behind.inert = open;
  }

  function openCart() {
    showSheet(true);
    $('close-cart').focus();
  }

  function closeCart() {
    showSheet(false);
    $('cart-button').focus();
  }

  // --- The order ---------------------------------------------------------------------------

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
    const lines = [...cart.values()];
    const customer = { name: value('name'), phone: value('phone'), address: value('address'), note: value('note') };
    try {
      const reply = await fetch(base + '/shop/order', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({
          ...customer,
          items: lines.map((line) => ({ variantId: line.variant.id, qty: line.qty })),
        }),
      });
      const data = await reply.json();
      if (!data.ok) throw new Error(data.error || 'The order could not be placed. Try again.');
      cart.clear();
      drawCart();
      $('order-form').reset();
      showSheet(false);
      drawDone(data, lines, customer);
    } catch (e) {
      formError(e instanceof SyntaxError || e instanceof TypeError
        ? 'The order could not be sent. Check the internet connection and try again.' : e.message);
    } finally {
      button.textContent = 'Place order';
      button.disabled = cart.size === 0;
    }
  }

  function drawDone(data, lines, customer) {
    $('order-number').textContent = data.order;
    $('order-total').textContent = money(data.total);
    $('order-lines').replaceChildren(...lines.map((l) => el('li', {
      textContent: l.qty + ' × ' + itemText(l.product, l.variant),
    })));
    const shop = catalogue.shop || {};
    // A link that opens WhatsApp with the order written out; nothing is sent unless the customer
    // sends it there.
    const number = typeof shop.whatsapp === 'string' && /^[0-9]{10,15}$/.test(shop.whatsapp) ? shop.whatsapp : '';
    const text = [
      'Hello' + (shop.name ? ' ' + shop.name : '') + ', I placed order ' + data.order + ' on your online shop.',
      ...lines.map((l) => l.qty + ' × ' + itemText(l.product, l.variant) + ', ' + money(l.variant.price) + ' each'),
      'Total: ' + money(data.total),
      'Name: ' + customer.name,
      'Mobile: ' + customer.phone,
      'Address: ' + customer.address,
      ...(customer.note ? ['Note: ' + customer.note] : []),
    ].join('\n');
    $('whatsapp').href = number ? 'https://wa.me/' + number + '?text=' + encodeURIComponent(text) : '';
    $('whatsapp').hidden = !number;
    $('whatsapp-note').hidden = !number;
    show('done');
    window.scrollTo(0, 0);
    // The order's button went with the cart: the next step takes the focus.
    (number ? $('whatsapp') : $('again')).focus();
  }

  // --- Wiring ------------------------------------------------------------------------------

  $('search').addEventListener('input', () => go({ q: $('search').value.slice(0, 80), p: null }, 'type'));
  $('search').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') $('search').blur();
  });
  $('in-stock').addEventListener('change', () => go({ stock: $('in-stock').checked, p: null }));
  $('sort').addEventListener('change', () => go({ sort: $('sort').value, p: null }));
  $('clear').addEventListener('click', () => go({ q: '', c: '', stock: false, p: null }));
  $('more').addEventListener('click', more);
  if ('IntersectionObserver' in window) {
    const watch = new IntersectionObserver((entries) => {
      // While the customer types, a key shows the first screen alone: the next key would throw
      // the rest away at once. It follows when the typing stops.
      if (!entries.some((e) => e.isIntersecting) || view !== 'catalogue' || typed !== null) return;
      more();
      watchEnd();
    }, { rootMargin: '600px 0px' });
    // Looked at again, so a row still near the screen brings the next page too.
    watchEnd = () => {
      watch.unobserve($('more-row'));
      watch.observe($('more-row'));
    };
    watch.observe($('more-row'));
  }
  window.addEventListener('resize', measureScreen);
  $('detail-add').addEventListener('click', addChosen);
  $('detail-back').addEventListener('click', closeDetail);
  $('missing-back').addEventListener('click', () => go({ p: null }));
  $('cart-notice-ok').addEventListener('click', () => notice([]));
  $('cart-button').addEventListener('click', openCart);
  $('close-cart').addEventListener('click', closeCart);
  $('sheet').addEventListener('click', (e) => { if (e.target === $('sheet')) closeCart(); });
  $('order-form').addEventListener('submit', placeOrder);
  $('order-form').addEventListener('input', () => formError(''));
  $('retry').addEventListener('click', load);
  $('again').addEventListener('click', load);
  window.addEventListener('popstate', () => {
    clearTimeout(typed);
    typed = null;
    readAddress();
    render();
  });
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      if (!$('sheet').hidden) closeCart();
      else if (view === 'detail' || view === 'missing') closeDetail();
    } else if (e.key === '/' && view === 'catalogue' && !e.target.closest('input, textarea, select')) {
      e.preventDefault();
      $('search').focus();
    }
  });
  measureScreen();
  readAddress();
  load();
})();
