// The blog in the preview: a stand-in only. Entries, comments and the owner's login live on the
// web server, which the preview does not run.
(function () {
  "use strict";
  document.addEventListener("DOMContentLoaded", function () {
    document.querySelectorAll(".blog .adminLogin").forEach(function (button) {
      button.setAttribute("aria-disabled", "true");
    });
  });
})();
