/* The shop on the page: buy buttons put products into the cart, the cart button opens the cart
   window, and the checkout takes the cart to the shop's server script. The cart stays in the
   browser (local storage, one cart per shop) as product ids and quantities; on the published site
   every figure shown comes from the server, which computes it from the shop's product list. */
(function () {
  "use strict";
  var folder = (function () {
    var src = document.currentScript ? document.currentScript.src : "";
    return src.substring(0, src.lastIndexOf("/") + 1);
  })();
  var shopId = typeof storeId === "string" ? storeId : "0";
  var preview = typeof storePreview === "boolean" ? storePreview : false;
  var texts = typeof storeTexts === "object" && storeTexts ? storeTexts : {};
  // Which charges the shop makes, so that the window names each one the server's total holds.
  var charges = typeof storeCharges === "object" && storeCharges ? storeCharges : {};
  var key = "shopCart" + shopId;

  function text(name, fallback) { return typeof texts[name] === "string" && texts[name] !== "" ? texts[name] : fallback; }

  function load() {
    try {
      var cart = JSON.parse(window.localStorage.getItem(key) || "{}");
      if (cart && typeof cart === "object" && cart.items && typeof cart.items === "object") return cart;
    } catch (e) {}
    return { items: {}, info: {} };
  }
  function save(cart) { try { window.localStorage.setItem(key, JSON.stringify(cart)); } catch (e) {} }
  function quantities(cart) {
    var out = {};
    Object.keys(cart.items).forEach(function (id) { out[id] = cart.items[id]; });
    return out;
  }
  function count(cart) {
    var n = 0;
    Object.keys(cart.items).forEach(function (id) { n += cart.items[id]; });
    return n;
  }
  function clampQuantity(value) {
    var n = parseInt(value, 10);
    if (isNaN(n) || n < 1) return 1;
    return n > 999 ? 999 : n;
  }

  // Cents of a price text with a point ("9.90"), for the estimates of a preview.
  function cents(value) {
    var m = /^(\d+)(?:\.(\d{1,2}))?$/.exec(String(value));
    if (!m) return 0;
    return parseInt(m[1], 10) * 100 + parseInt(((m[2] || "") + "00").substring(0, 2), 10);
  }
  function money(c) {
    var s = String(c % 100);
    return Math.floor(c / 100) + text("DecimalPoint", ".") + (s.length < 2 ? "0" + s : s) + " " + text("Currency", "");
  }

  // Cents of a figure the server formatted (digits, the decimal point, two decimals, the currency).
  function figureCents(value) {
    var currency = text("Currency", "");
    var figure = String(value || "");
    if (currency !== "") figure = figure.split(currency).join("");
    var digits = figure.replace(/[^0-9]/g, "");
    var n = digits === "" ? 0 : parseInt(digits, 10);
    return /^\s*-/.test(figure) ? -n : n;
  }

  function post(script, fields, done) {
    var body = Object.keys(fields).map(function (name) {
      return encodeURIComponent(name) + "=" + encodeURIComponent(fields[name]);
    }).join("&");
    var request = new XMLHttpRequest();
    request.open("POST", folder + script, true);
    request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    request.onload = function () {
      var answer = null;
      try { answer = JSON.parse(request.responseText); } catch (e) {}
      done(answer);
    };
    request.onerror = function () { done(null); };
    request.send(body);
  }

  // Text with line ends as separate text nodes and line breaks: never markup.
  function setLines(element, value) {
    while (element.firstChild) element.removeChild(element.firstChild);
    String(value).split("\n").forEach(function (line, i) {
      if (i > 0) element.appendChild(document.createElement("br"));
      element.appendChild(document.createTextNode(line));
    });
  }

  function caption(template, n, total) {
    var at = template.indexOf("%s");
    if (at < 0) return template;
    template = template.substring(0, at) + n + template.substring(at + 2);
    var next = template.indexOf("%s", at + String(n).length);
    return next < 0 ? template : template.substring(0, next) + total + template.substring(next + 2);
  }

  function showBadge(n, captionText) {
    var carts = document.querySelectorAll(".shoppingCart");
    for (var i = 0; i < carts.length; i++) {
      var cart = carts[i];
      var badge = cart.querySelector(".shoppingCartBadge");
      if (badge) badge.textContent = n > 0 ? String(n) : "";
      else if (captionText !== null) setLines(cart, captionText);
      if (typeof buttonAnimation === "boolean" && buttonAnimation && n > 0) {
        cart.classList.remove("shoppingCartAnimated");
        void cart.offsetWidth;
        cart.classList.add("shoppingCartAnimated");
      }
    }
  }

  function previewTotal(cart) {
    var total = 0;
    Object.keys(cart.items).forEach(function (id) {
      total += cents(cart.info[id] ? cart.info[id].price : "0") * cart.items[id];
    });
    return total;
  }

  function updateBadge() {
    var cart = load();
    var n = count(cart);
    if (preview || n === 0) {
      var first = document.querySelector(".shoppingCart");
      var template = first ? (n === 1 ? first.getAttribute("data-caption1") : first.getAttribute("data-caption")) : null;
      showBadge(n, template === null ? null : caption(template, n, money(previewTotal(cart))));
      return;
    }
    post("badge" + shopId + ".php", { cart: JSON.stringify(quantities(cart)) }, function (answer) {
      if (answer && typeof answer.count === "number") showBadge(answer.count, answer.caption ? answer.caption : null);
    });
  }

  function add(button) {
    var cart = load();
    var id = button.id;
    cart.items[id] = clampQuantity((cart.items[id] || 0) + 1);
    cart.info[id] = { name: button.getAttribute("data-name") || "", price: button.getAttribute("data-price") || "0" };
    save(cart);
    updateBadge();
    if (typeof openCartAfterAddToCart === "boolean" && openCartAfterAddToCart) openWindow();
  }

  // --- The cart window: a modal dialog. It takes the focus when it opens, keeps Tab and Shift+Tab
  // among its own controls, closes on Escape and gives the focus back to what opened it.
  var curtainElement = null, windowElement = null, opener = null;

  function focusable() {
    var all = windowElement.querySelectorAll("button, input, select, textarea, a[href], [tabindex]");
    var out = [];
    for (var i = 0; i < all.length; i++) {
      var e = all[i];
      if (e === windowElement || e.disabled || e.getAttribute("tabindex") === "-1") continue;
      if (e.offsetWidth === 0 && e.offsetHeight === 0) continue;
      out.push(e);
    }
    return out;
  }

  function keepFocus() {
    if (windowElement && !windowElement.contains(document.activeElement)) windowElement.focus();
  }

  function onKey(event) {
    if (!windowElement) return;
    if (event.key === "Escape" || event.key === "Esc") {
      event.preventDefault();
      closeWindow();
      return;
    }
    if (event.key !== "Tab") return;
    var list = focusable();
    if (list.length === 0) { event.preventDefault(); windowElement.focus(); return; }
    var first = list[0], last = list[list.length - 1], at = document.activeElement;
    var inside = windowElement.contains(at) && at !== windowElement;
    if (event.shiftKey && (!inside || at === first)) { event.preventDefault(); last.focus(); }
    else if (!event.shiftKey && (!inside || at === last)) { event.preventDefault(); first.focus(); }
  }

  function closeWindow() {
    if (!windowElement) return;
    document.removeEventListener("keydown", onKey, true);
    document.removeEventListener("focusin", keepFocus, true);
    if (curtainElement) curtainElement.parentNode.removeChild(curtainElement);
    windowElement.parentNode.removeChild(windowElement);
    curtainElement = windowElement = null;
    var back = opener;
    opener = null;
    if (back && document.documentElement.contains(back) && typeof back.focus === "function") back.focus();
  }

  // One figure of the summary as its own line: caption and amount.
  function figureLine(body, className, caption, amount) {
    var line = document.createElement("p");
    line.className = className;
    line.textContent = caption + ": " + amount;
    body.appendChild(line);
    return line;
  }

  // Every charge the server's total holds, each on its own line before the total: the subtotal,
  // a discount, shipping, a payment's fee and the tax. A fee the answer does not name is what the
  // total holds beyond the other figures.
  function chargeLines(body, summary) {
    if (!summary || typeof summary.subtotal !== "string") return;
    figureLine(body, "shopCharge shopSubtotal", text("StringSubTotal", "Subtotal"), summary.subtotal);
    if (summary.discount) figureLine(body, "shopCharge shopDiscount", text("StringDiscount", "Discount"), "-" + summary.discount);
    if (charges.shipping) figureLine(body, "shopCharge shopShipping", text("StringShippingFee", "Shipping"), summary.shipping);
    var taxCents = figureCents(summary.tax);
    var fee = typeof summary.fee === "string" ? figureCents(summary.fee)
        : figureCents(summary.total) - (figureCents(summary.subtotal) - figureCents(summary.discount) +
                                        (charges.shipping ? figureCents(summary.shipping) : 0) +
                                        (charges.taxIncluded ? 0 : taxCents));
    if (fee > 0) figureLine(body, "shopCharge shopFee", text("StringPayment", "Payment"), typeof summary.fee === "string" ? summary.fee : money(fee));
    if (charges.tax || taxCents > 0)
      figureLine(body, "shopCharge shopTax", charges.taxIncluded ? text("StringTaxShort", "incl. tax") : text("StringTaxValue", "Tax"), summary.tax);
  }

  function cell(row, value, tag) {
    var element = document.createElement(tag || "td");
    element.textContent = value;
    row.appendChild(element);
    return element;
  }

  function render(cart, summary, message) {
    var body = windowElement.querySelector(".shopContent");
    while (body.firstChild) body.removeChild(body.firstChild);
    if (message) {
      var error = document.createElement("p");
      error.className = "shopError";
      error.textContent = message;
      body.appendChild(error);
    }
    var ids = Object.keys(cart.items);
    if (ids.length === 0) {
      var empty = document.createElement("p");
      empty.textContent = text("StringEmptyCart", "");
      body.appendChild(empty);
      return;
    }
    var table = document.createElement("table");
    table.className = "shopTable";
    var head = document.createElement("tr");
    [text("StringItems", ""), text("StringQuantity", ""), text("StringItemPrice", ""), text("StringItemTotal", ""), ""]
        .forEach(function (caption) { cell(head, caption, "th"); });
    table.appendChild(head);
    ids.forEach(function (id) {
      var line = null;
      if (summary) summary.lines.forEach(function (l) { if (l.id === id) line = l; });
      var row = document.createElement("tr");
      cell(row, line ? line.name : (cart.info[id] ? cart.info[id].name : id));
      var quantityCell = cell(row, "");
      var input = document.createElement("input");
      input.type = "number";
      input.min = "1";
      input.max = "999";
      input.className = "shopQuantity";
      input.value = String(cart.items[id]);
      input.setAttribute("aria-label", text("StringQuantity", ""));
      input.addEventListener("change", function () {
        var c = load();
        c.items[id] = clampQuantity(input.value);
        save(c);
        refresh();
        updateBadge();
      });
      quantityCell.appendChild(input);
      var price = cents(cart.info[id] ? cart.info[id].price : "0");
      cell(row, line ? line.price : money(price));
      cell(row, line ? line.total : money(price * cart.items[id]));
      var removeCell = cell(row, "");
      var remove = document.createElement("button");
      remove.type = "button";
      remove.className = "shopRemove";
      remove.textContent = "\u00d7";
      var removeName = text("StringRemoveItem", "Remove %s");
      var itemName = line ? line.name : (cart.info[id] ? cart.info[id].name : id);
      remove.setAttribute("aria-label", removeName.indexOf("%s") < 0 ? removeName + " " + itemName
                                                                      : removeName.replace("%s", itemName));
      remove.addEventListener("click", function () {
        var c = load();
        delete c.items[id];
        delete c.info[id];
        save(c);
        refresh();
        updateBadge();
      });
      removeCell.appendChild(remove);
      table.appendChild(row);
    });
    body.appendChild(table);
    chargeLines(body, summary);
    figureLine(body, "shopTotal", text("StringEstimatedTotal", ""), summary ? summary.total : money(previewTotal(cart)));
    if (text("StringAdditionalInformationCart", "") !== "") {
      var info = document.createElement("p");
      setLines(info, text("StringAdditionalInformationCart", ""));
      body.appendChild(info);
    }
    // A control taken away with the old content leaves the focus in the window.
    keepFocus();
  }

  function refresh() {
    if (!windowElement) return;
    var cart = load();
    if (preview || count(cart) === 0) { render(cart, null, ""); return; }
    post("checkout" + shopId + ".php", { action: "quote", cart: JSON.stringify(quantities(cart)) }, function (answer) {
      if (!windowElement) return;
      if (answer && answer.error) render(cart, null, answer.error);
      else render(cart, answer, "");
    });
  }

  function checkout() {
    var cart = load();
    if (count(cart) === 0) return;
    if (preview) {
      var note = windowElement.querySelector(".shopNote");
      note.textContent = "The checkout works on the published site.";
      return;
    }
    var form = document.createElement("form");
    form.method = "post";
    form.action = folder + "checkout" + shopId + ".php";
    var field = document.createElement("input");
    field.type = "hidden";
    field.name = "cart";
    field.value = JSON.stringify(quantities(cart));
    form.appendChild(field);
    document.body.appendChild(form);
    form.submit();
  }

  function openWindow() {
    if (windowElement) { refresh(); return; }
    opener = document.activeElement && document.activeElement !== document.body ? document.activeElement : null;
    curtainElement = document.createElement("div");
    curtainElement.className = "shopCurtain " + (typeof curtainClass === "string" ? curtainClass : "");
    curtainElement.addEventListener("click", closeWindow);
    windowElement = document.createElement("div");
    windowElement.className = "shopWindow";
    windowElement.setAttribute("role", "dialog");
    windowElement.setAttribute("aria-modal", "true");
    windowElement.setAttribute("aria-labelledby", "shopWindowTitle" + shopId);
    windowElement.tabIndex = -1;
    windowElement.style.backgroundColor = "#ffffff";
    windowElement.style.padding = "15px";
    var title = document.createElement("h2");
    title.id = "shopWindowTitle" + shopId;
    title.className = "shopWindowTitle";
    title.textContent = text("StringCartTitle", "Shopping cart");
    windowElement.appendChild(title);
    var content = document.createElement("div");
    content.className = "shopContent";
    windowElement.appendChild(content);
    var note = document.createElement("p");
    note.className = "shopNote";
    windowElement.appendChild(note);
    var buttons = document.createElement("div");
    buttons.className = "shopButtons";
    var close = document.createElement("button");
    close.type = "button";
    close.className = "shopClose";
    close.textContent = text("StringClose", "Close");
    close.addEventListener("click", closeWindow);
    var go = document.createElement("button");
    go.type = "button";
    go.className = "shopCheckoutButton";
    go.textContent = text("StringCheckout", "Checkout");
    go.addEventListener("click", checkout);
    buttons.appendChild(close);
    buttons.appendChild(go);
    windowElement.appendChild(buttons);
    document.body.appendChild(curtainElement);
    document.body.appendChild(windowElement);
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", keepFocus, true);
    windowElement.focus();
    refresh();
  }

  function activate(element, action) {
    element.addEventListener("click", function (event) { event.preventDefault(); action(element); });
    element.addEventListener("keydown", function (event) {
      if (event.key === "Enter" || event.key === " ") { event.preventDefault(); action(element); }
    });
  }

  function start() {
    var buttons = document.querySelectorAll(".productButton");
    for (var i = 0; i < buttons.length; i++) activate(buttons[i], add);
    var carts = document.querySelectorAll(".shoppingCart, .shoppingCartLink");
    for (var j = 0; j < carts.length; j++) activate(carts[j], openWindow);
    updateBadge();
  }

  window.shopCart = { open: openWindow, close: closeWindow, checkout: checkout, load: load };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
