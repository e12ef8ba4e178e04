/* A box in the middle of the window above the curtain: showOverlay(element), hideOverlay().
   The content is given as a DOM element, so no text of the page is parsed as markup here. */
(function () {
	"use strict";
	window.showOverlay = function (content) {
		var overlay = document.getElementById("solvantoOverlay");
		if (!overlay) {
			overlay = document.createElement("div");
			overlay.id = "solvantoOverlay";
			overlay.className = "solvantoOverlay";
			document.body.appendChild(overlay);
		}
		while (overlay.firstChild) overlay.removeChild(overlay.firstChild);
		if (content) overlay.appendChild(content);
		overlay.style.display = "block";
		if (window.showCurtain) window.showCurtain(window.hideOverlay);
	};
	window.hideOverlay = function () {
		var overlay = document.getElementById("solvantoOverlay");
		if (overlay) overlay.style.display = "none";
		if (window.hideCurtain) window.hideCurtain();
	};
	document.addEventListener("keydown", function (e) {
		if (e.key === "Escape") window.hideOverlay();
	});
})();
