/* Drawer menus: a click on the handle (img.openDrawerMenu with the class "menuId_menu<item>")
   opens the menu's content box (div.menu<item>Content) as a drawer along the window's left edge,
   with the background of the class the handle names after "drawerBackgroundClass_"; a second
   click, a click outside the drawer or the Escape key closes it. */
(function () {
	"use strict";
	function classAfter(element, prefix) {
		for (var i = 0; i < element.classList.length; i++)
			if (element.classList[i].indexOf(prefix) === 0) return element.classList[i].substring(prefix.length);
		return "";
	}
	function fit(content) {
		// The entries are placed absolutely: the menu takes the room of its lowest and widest entry.
		var menu = content.querySelector("div.navigationMenu");
		if (!menu) return;
		menu.style.height = "auto";
		var origin = menu.getBoundingClientRect(), right = 0, bottom = 0;
		var boxes = menu.querySelectorAll("div");
		for (var i = 0; i < boxes.length; i++) {
			var box = boxes[i].getBoundingClientRect();
			right = Math.max(right, box.right - origin.left);
			bottom = Math.max(bottom, box.bottom - origin.top);
		}
		menu.style.width = right + "px";
		menu.style.height = bottom + "px";
	}
	function close(except) {
		var open = document.querySelectorAll(".drawerMenuOpen");
		for (var i = 0; i < open.length; i++) if (open[i] !== except) open[i].classList.remove("drawerMenuOpen");
	}
	document.addEventListener("click", function (event) {
		var handle = event.target.closest ? event.target.closest("img.openDrawerMenu") : null;
		if (handle) {
			var id = classAfter(handle, "menuId_menu");
			var content = document.querySelector("div.menu" + id + "Content");
			if (!content) return;
			var background = classAfter(handle, "drawerBackgroundClass_");
			if (background) content.classList.add(background);
			close(content);
			content.classList.toggle("drawerMenuOpen");
			if (content.classList.contains("drawerMenuOpen")) fit(content);
			event.preventDefault();
			return;
		}
		if (!event.target.closest || !event.target.closest(".drawerMenuOpen")) close(null);
	});
	document.addEventListener("keydown", function (event) { if (event.key === "Escape") close(null); });
})();
