/* In-view highlighting of menu entries. In menus of class "highlightLinksToItems", an entry that
   links to an anchor of this page shows its level's active class (data-linkActiveClass) while the
   anchor is in view, and its link class (data-linkClass) otherwise. */
(function () {
	"use strict";
	function highlightAnchors() {
		var menus = document.querySelectorAll("div.navigationMenu.highlightLinksToItems");
		for (var m = 0; m < menus.length; m++) {
			var links = menus[m].querySelectorAll("a[href*=\"#\"]");
			for (var i = 0; i < links.length; i++) {
				var link = links[i];
				var url = new URL(link.href, document.baseURI);
				if (url.pathname !== window.location.pathname || !url.hash) continue;
				var target = document.getElementById(decodeURIComponent(url.hash.substring(1)));
				var part = link.closest("div.navigationMenuPart");
				if (!target || !part) continue;
				var normal = part.getAttribute("data-linkClass"), active = part.getAttribute("data-linkActiveClass");
				var box = target.getBoundingClientRect();
				var inView = box.bottom > 0 && box.top < window.innerHeight && box.right > 0 && box.left < window.innerWidth;
				link.classList.remove(inView ? normal : active);
				link.classList.add(inView ? active : normal);
			}
		}
	}
	// Captured: a page may scroll in a box of its own, whose scroll events do not bubble.
	document.addEventListener("scroll", highlightAnchors, { capture: true, passive: true });
	window.addEventListener("resize", highlightAnchors);
	document.addEventListener("DOMContentLoaded", highlightAnchors);
})();
