/* Classic gallery pages. Each page shows one picture; the body's class "diaShowSpeed_<n>" asks
   for an automatic advance to the next page (the link of id "navigationNext") every n seconds,
   0 for none. The arrow keys follow the previous and next links, Escape the link back to the page
   that holds the gallery ("navigationStop"). */
(function () {
	"use strict";
	function follow(id) {
		var link = document.getElementById(id);
		if (!link) return;
		var anchor = link.closest ? link.closest("a") : link.parentNode;
		if (anchor && anchor.href) window.location.href = anchor.href;
	}
	function speed() {
		var names = document.body.className.split(/\s+/);
		for (var i = 0; i < names.length; i++)
			if (names[i].indexOf("diaShowSpeed_") === 0) return parseInt(names[i].substring(13), 10) || 0;
		return 0;
	}
	function start() {
		var seconds = speed();
		if (seconds > 0) window.setTimeout(function () { follow("navigationNext"); }, seconds * 1000);
		document.addEventListener("keydown", function (event) {
			if (event.key === "ArrowRight") follow("navigationNext");
			else if (event.key === "ArrowLeft") follow("navigationPrev");
			else if (event.key === "Escape") follow("navigationStop");
		});
	}
	if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
	else start();
})();
