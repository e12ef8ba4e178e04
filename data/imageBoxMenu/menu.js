/* Picture menus: the entries stand in one row in an inner wrapper that the outer wrapper clips. The
   back and forward buttons move the row by the visible width, no further than its first and last
   entry. The row's width plus one gap is in the buttons' "offset_<n>" class. */
(function () {
	"use strict";
	function rowWidth(button) {
		var match = /(?:^|\s)offset_(\d+)(?:\s|$)/.exec(button.className);
		return match ? parseInt(match[1], 10) : 0;
	}
	function scroll(button, forward) {
		var outer = button.parentNode;
		var inner = outer ? outer.querySelector("div") : null;
		if (!inner) return;
		// The wrapper clips the row and is never scrolled itself: a scroll into view or a search of the
		// page may have moved it, and with it the buttons that stand in it.
		outer.scrollLeft = 0;
		var visible = outer.clientWidth;
		var row = inner.offsetWidth || rowWidth(button);
		var least = Math.min(0, visible - row);
		var left = parseFloat(inner.style.left || "0") || 0;
		left = forward ? Math.max(least, left - visible) : Math.min(0, left + visible);
		inner.style.transition = "left 0.3s ease";
		inner.style.left = left + "px";
	}
	document.addEventListener("click", function (event) {
		var button = event.target.closest ? event.target.closest("img.imageBoxMenuLeft, img.imageBoxMenuRight") : null;
		if (!button) return;
		event.preventDefault();
		scroll(button, button.classList.contains("imageBoxMenuRight"));
	});
})();
