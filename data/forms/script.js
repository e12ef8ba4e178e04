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
      form.addEventListener("submit", function (event) {
        if (form.getAttribute("action") === "#") event.preventDefault();
        else form.classList.add("formSending");
      });
    });
  });
})();
