// Forms of a site and of its preview: beside a file upload button stand the chosen files, and a
// sent form is marked busy until the mail script answers. A preview's form posts nowhere (its
// action is "#"), so there nothing is sent.
(function () {
  function ready(fn) {
    if (document.readyState !== "loading") fn(); else document.addEventListener("DOMContentLoaded", fn);
  }
  ready(function () {
    // The field's caption is a label of the input too: the button is the label beside the input,
    // and it keeps its text; the chosen files show beside it.
    document.querySelectorAll("input.formFile").forEach(function (input) {
      var button = input.parentNode ? input.parentNode.querySelector("label.formFileLabel") : null;
      if (!button) return;
      var chosen = document.createElement("span");
      chosen.className = "formFileChosen";
      chosen.setAttribute("aria-live", "polite");
      button.parentNode.insertBefore(chosen, button.nextSibling);
      input.addEventListener("change", function () {
        var n = input.files ? input.files.length : 0;
        if (n === 0) chosen.textContent = "";
        else if (n === 1) chosen.textContent = input.files[0].name;
        else chosen.textContent = (button.getAttribute("data-multiple-caption") || "%s").replace("%s", String(n));
        chosen.title = chosen.textContent;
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
        // The server may keep fewer files of a post than were sent and drop the rest unsaid: the
        // mail script compares what arrived with how many the visitor chose.
        var files = 0;
        form.querySelectorAll('input[type="file"]').forEach(function (input) { files += input.files ? input.files.length : 0; });
        var count = form.querySelector('input[name="svFiles"]');
        if (!count) {
          count = document.createElement("input");
          count.type = "hidden";
          count.name = "svFiles";
          form.appendChild(count);
        }
        count.value = String(files);
        form.classList.add("formSending");
      });
    });
  });
})();
