// The blog's page side: questions before deleting or sending, and the owner's text editor, which
// edits the entry's HTML in place of its plain field (the server keeps it to its allow-list).
(function () {
  "use strict";
  // The address the writer meant when a full address was typed or pasted after the prefilled
  // "https://": the prefix goes when what follows brings a scheme of its own ("name://", "mailto:",
  // "tel:", or a script scheme that is no host and port), as in the program's link dialog.
  function withOwnScheme(address) {
    return address.replace(/^(?:https?:\/\/)+(?=[a-z][a-z0-9+.\-]*:\/\/|mailto:|tel:|(?:javascript|vbscript|data):(?!\d))/i, "");
  }
  // Browsers drop blanks and control characters inside a scheme before they read it.
  function isScriptAddress(address) {
    return /^(?:javascript|vbscript|data):/i.test(address.replace(/[\u0000-\u0020\u007f\u00a0\ufeff]/g, ""));
  }
  function ready(run) {
    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", run);
    else run();
  }
  ready(function () {
    document.querySelectorAll(".blog form[data-question]").forEach(function (form) {
      form.addEventListener("submit", function (event) {
        if (!window.confirm(form.getAttribute("data-question"))) event.preventDefault();
      });
    });
    document.querySelectorAll(".blog form.blogEditor").forEach(function (form) {
      var field = form.querySelector("textarea.blogHtml");
      var tools = form.querySelector(".blogTools");
      if (!field || !tools || !document.execCommand) return;
      var rich = document.createElement("div");
      rich.className = "blogRich";
      rich.contentEditable = "true";
      rich.setAttribute("role", "textbox");
      rich.setAttribute("aria-multiline", "true");
      rich.setAttribute("aria-label", field.getAttribute("aria-label") || "");
      rich.innerHTML = field.value;
      field.style.display = "none";
      field.parentNode.insertBefore(rich, field);
      tools.querySelectorAll("button[data-command]").forEach(function (button) {
        button.addEventListener("click", function () {
          var command = button.getAttribute("data-command");
          var value = null;
          rich.focus();
          if (command === "createLink") {
            value = window.prompt(tools.getAttribute("data-link-question") || "", "https://");
            if (!value) return;
            // A script address would run for every reader of the entry: it makes no link.
            value = withOwnScheme(value.trim());
            if (!value || isScriptAddress(value)) return;
          }
          document.execCommand(command, false, value);
        });
      });
      form.addEventListener("submit", function () {
        field.value = rich.innerHTML;
      });
    });
  });
})();
