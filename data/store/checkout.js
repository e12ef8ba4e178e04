/* The checkout's order form: its figures follow the customer's choices. A changed country,
   payment or VAT id asks the checkout for the order's figures with those choices and shows each
   charge on its line and the total the order will be charged, so that every figure shown is the
   server's. While an answer is awaited the figures say so (aria-busy); an answer to an older
   choice is dropped. The total shown last goes with the order, and the server sends back an order
   whose charge differs from it. */
(function () {
  "use strict";

  function start() {
    var shown = document.querySelector("input[name=shownTotal]");
    var form = shown ? shown.form : null;
    var figures = document.querySelector(".shopFigures");
    if (!form || !figures) return;
    var asked = 0;

    function field(name) {
      var element = form.elements[name];
      return element && typeof element.value === "string" ? element.value : "";
    }

    function amount(className, value, visible) {
      var line = figures.querySelector("." + className);
      if (!line || typeof value !== "string") return;
      var span = line.querySelector(".shopAmount");
      if (span) span.textContent = value;
      if (typeof visible === "boolean") line.hidden = !visible;
    }

    // Whether a figure the server formatted (digits, point, currency) is more than nothing.
    function nonZero(value) { return /[1-9]/.test(String(value).replace(/[^0-9]/g, "")); }

    function show(answer) {
      amount("shopSubtotal", answer.subtotal);
      if (answer.discount) amount("shopDiscount", "-" + answer.discount);
      amount("shopShipping", answer.shipping);
      amount("shopFee", answer.fee, nonZero(answer.fee));
      amount("shopTax", answer.tax);
      amount("shopTotal", answer.total);
      shown.value = String(answer.totalCents);
    }

    function ask() {
      var n = ++asked;
      figures.setAttribute("aria-busy", "true");
      var fields = { action: "quote", cart: field("cart"), country: field("country"), payment: field("payment"),
                     vatid: field("vatid") };
      var body = Object.keys(fields).map(function (name) {
        return encodeURIComponent(name) + "=" + encodeURIComponent(fields[name]);
      }).join("&");
      var request = new XMLHttpRequest();
      request.open("POST", form.getAttribute("action"), true);
      request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
      var done = function () {
        if (n !== asked) return;
        var answer = null;
        try { answer = JSON.parse(request.responseText); } catch (e) {}
        // Without an answer the old figures stay, and so does the old total: the server then sends
        // the order back with the figures of its choices.
        if (request.status === 200 && answer && typeof answer.total === "string" && typeof answer.totalCents === "number")
          show(answer);
        figures.removeAttribute("aria-busy");
      };
      request.onload = done;
      request.onerror = done;
      request.send(body);
    }

    ["country", "payment", "vatid"].forEach(function (name) {
      var element = form.elements[name];
      if (element && element.addEventListener) element.addEventListener("change", ask);
    });
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
