/* Drop-down menus. A first-level entry box carries the id "menuItem<item>_<n>"; the boxes of its
   sub-level carry that id followed by "_<m>" and start hidden. While the pointer is over an entry,
   the sub-levels of the entry and of every entry above it are shown; a short while after it left
   the entries and their sub-levels, they are hidden again. */
(function () {
	"use strict";
	var closeTimer = null;
	var shown = [];
	function parentId(id) { return id.substring(0, id.lastIndexOf("_")); }
	function isSubLevel(id) { return /^menuItem\d+_\d+(_\d+)+$/.test(id); }
	function boxOf(element) {
		for (var e = element; e && e.nodeType === 1; e = e.parentNode)
			if (e.id && /^menuItem\d+_\d+(_\d+)*$/.test(e.id) && e.closest("div.navigationMenu")) return e;
		return null;
	}
	function show(chain) {
		var boxes = document.querySelectorAll("div.navigationMenu div[id^=\"menuItem\"]");
		shown = [];
		for (var i = 0; i < boxes.length; i++) {
			var box = boxes[i];
			if (!isSubLevel(box.id)) continue;
			var open = chain.indexOf(parentId(box.id)) >= 0;
			box.style.display = open ? "block" : "none";
			if (open) shown.push(box);
		}
	}
	function chainOf(id) {
		var chain = [];
		while (/^menuItem\d+_\d+/.test(id)) {
			chain.push(id);
			var up = parentId(id);
			if (!/_\d+$/.test(up) || up.indexOf("_") < 0) break;
			id = up;
		}
		return chain;
	}
	document.addEventListener("mouseover", function (event) {
		var box = boxOf(event.target);
		if (box) {
			if (closeTimer) { clearTimeout(closeTimer); closeTimer = null; }
			show(chainOf(box.id));
		} else if (shown.length && !closeTimer) {
			closeTimer = setTimeout(function () { closeTimer = null; show([]); }, 250);
		}
	});
	// Menus of class "highlightLinksToItems": an entry that links to an anchor of this page shows
	// its level's active class while that anchor is in view, its link class otherwise.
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
	if (!window.solvantoMenuHighlight) {
		window.solvantoMenuHighlight = highlightAnchors;
		window.addEventListener("scroll", highlightAnchors, { passive: true });
		window.addEventListener("resize", highlightAnchors);
		document.addEventListener("DOMContentLoaded", highlightAnchors);
	}
})();
