// The blog's page side: questions before deleting or sending, and the owner's text editor, which
// edits the entry's HTML in place of its plain field (the server keeps it to its allow-list).
(function () {
  "use strict";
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
