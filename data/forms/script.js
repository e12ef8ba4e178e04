// Forms of a site and of its preview: the file upload label names the chosen files, and a sent
// form is marked busy until the mail script answers. A preview's form posts nowhere (its action is
// "#"), so there nothing is sent.
(function () {
  function ready(fn) {
    if (document.readyState !== "loading") fn(); else document.addEventListener("DOMContentLoaded", fn);
  }
  ready(function () {
    document.querySelectorAll("input.formFile").forEach(function (input) {
      var label = document.querySelector('label[for="' + input.id + '"]');
      if (!label) return;
      input.addEventListener("change", function () {
        var n = input.files ? input.files.length : 0;
        if (n === 0) label.textContent = label.getAttribute("data-caption") || "";
        else if (n === 1) label.textContent = input.files[0].name;
        else label.textContent = (label.getAttribute("data-multiple-caption") || "%s").replace("%s", String(n));
      });
    });
    document.querySelectorAll("form.form").forEach(function (form) {
      // The mail script takes a post only with the stamp of when the form was shown; a form the
      // site could give none says so, and its post is answered with why.
      var stamp = form.querySelector('input[name="svStamp"]');
      var asked = null;
      if (stamp && stamp.value === "" && form.getAttribute("action") !== "#" && window.fetch) {
        var address = form.getAttribute("action");
        asked = fetch(address + (address.indexOf("?") < 0 ? "?" : "&") + "stamp=1", { cache: "no-store", credentials: "same-origin" })
          .then(function (r) { return r.ok ? r.text() : ""; })
          .then(function (t) { stamp.value = /^[0-9]+-[0-9a-f]{16}-[0-9a-f]{64}$/.test(t.trim()) ? t.trim() : "none"; })
          .catch(function () { stamp.value = "none"; });
      }
      form.addEventListener("submit", function (event) {
        if (form.getAttribute("action") === "#") { event.preventDefault(); return; }
        // Sent before the stamp came: it goes once the stamp is there.
        if (stamp && stamp.value === "" && asked) {
          event.preventDefault();
          asked.then(function () { asked = null; form.requestSubmit ? form.requestSubmit() : form.submit(); });
          return;
        }
        form.classList.add("formSending");
      });
    });
  });
})();
