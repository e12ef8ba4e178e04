// The guestbook's page side: a question before the owner deletes an entry.
(function () {
  "use strict";
  document.addEventListener("DOMContentLoaded", function () {
    document.querySelectorAll(".guestbook form[data-question]").forEach(function (form) {
      form.addEventListener("submit", function (event) {
        if (!window.confirm(form.getAttribute("data-question"))) event.preventDefault();
      });
    });
  });
})();
