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
})();
