/* Lightbox. A click on a link of class "lightGallery" shows the picture it points to over the page
   instead of following it, with the other links of the same gallery ("galleryId_<id>") as a ring:
   the previous and next controls, the arrow keys and a click on the picture step through them, and
   "diaShowSpeed_<n>" advances every n seconds (0: never). The overlay takes the link's
   "overlayClass_<name>" class, the description (the alt text of the link's thumbnail) the
   "commentClass_<name>" class when the link has "showDescription". The picture shows at the size
   of "displayWidth_<w>" and "displayHeight_<h>", smaller only in a smaller window. Escape, the
   close control or a click on the overlay close it. */
(function () {
	"use strict";
	var state = null;

	function classValue(element, prefix) {
		var names = element.className.split(/\s+/);
		for (var i = 0; i < names.length; i++)
			if (names[i].indexOf(prefix) === 0) return names[i].substring(prefix.length);
		return "";
	}

	function ring(anchor) {
		var id = classValue(anchor, "galleryId_");
		var all = document.querySelectorAll("a.lightGallery");
		var links = [];
		for (var i = 0; i < all.length; i++)
			if (classValue(all[i], "galleryId_") === id) links.push(all[i]);
		return links;
	}

	function control(name, text, action) {
		var button = document.createElement("button");
		button.type = "button";
		button.className = "lightGalleryControl " + name;
		button.textContent = text;
		button.addEventListener("click", function (event) { event.stopPropagation(); action(); });
		return button;
	}

	function close() {
		if (!state) return;
		if (state.timer) window.clearTimeout(state.timer);
		if (state.loading && window.hideSpinner) window.hideSpinner();
		for (var i = 0; i < state.nodes.length; i++) state.nodes[i].parentNode.removeChild(state.nodes[i]);
		state = null;
	}

	function step(delta) {
		if (!state) return;
		var n = state.links.length;
		show(state.links, (state.index + delta + n) % n);
	}

	function show(links, index) {
		close();
		var anchor = links[index];
		var width = parseInt(classValue(anchor, "displayWidth_"), 10) || 0;
		var height = parseInt(classValue(anchor, "displayHeight_"), 10) || 0;
		var speed = parseInt(classValue(anchor, "diaShowSpeed_"), 10) || 0;
		var thumb = anchor.querySelector("img");
		var text = thumb ? (thumb.getAttribute("alt") || "") : "";
		var describe = /(^|\s)showDescription(\s|$)/.test(anchor.className) && text !== "";

		var overlay = document.createElement("div");
		overlay.className = "lightGalleryOverlay " + classValue(anchor, "overlayClass_");
		var box = document.createElement("div");
		box.className = "lightGalleryBox";
		var image = document.createElement("img");
		image.className = "lightGalleryPicture";
		image.alt = text;
		box.appendChild(image);
		var description = null;
		if (describe) {
			description = document.createElement("div");
			description.className = "lightGalleryDescription " + classValue(anchor, "commentClass_");
			description.textContent = text;
			box.appendChild(description);
		}
		var nodes = [overlay, box];
		if (links.length > 1) {
			nodes.push(control("lightGalleryPrev", "\u2039", function () { step(-1); }));
			nodes.push(control("lightGalleryNext", "\u203a", function () { step(1); }));
		}
		nodes.push(control("lightGalleryClose", "\u00d7", close));
		for (var i = 0; i < nodes.length; i++) document.body.appendChild(nodes[i]);
		state = {links: links, index: index, nodes: nodes, loading: true, timer: 0};
		var mine = state;
		if (window.showSpinner) window.showSpinner();

		image.onload = function () {
			if (mine !== state) return;
			mine.loading = false;
			if (window.hideSpinner) window.hideSpinner();
			var w = width || image.naturalWidth, h = height || image.naturalHeight;
			var room = description ? description.offsetHeight : 0;
			var scale = Math.min(1, (window.innerWidth - 120) / w, (window.innerHeight - 40 - room) / h);
			if (!(scale > 0)) scale = 1;
			image.style.width = Math.round(w * scale) + "px";
			image.style.height = Math.round(h * scale) + "px";
			if (description) description.style.width = Math.round(w * scale) + "px";
			box.style.visibility = "visible";
			if (speed > 0 && links.length > 1) mine.timer = window.setTimeout(function () { step(1); }, speed * 1000);
		};
		image.onerror = function () { if (mine === state) { mine.loading = false; if (window.hideSpinner) window.hideSpinner(); } };
		overlay.addEventListener("click", close);
		image.addEventListener("click", function (event) { event.stopPropagation(); step(1); });
		image.src = anchor.getAttribute("href");
	}

	document.addEventListener("click", function (event) {
		var target = event.target;
		var anchor = target && target.closest ? target.closest("a.lightGallery") : null;
		if (!anchor || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey) return;
		event.preventDefault();
		var links = ring(anchor);
		show(links, Math.max(0, links.indexOf(anchor)));
	});
	document.addEventListener("keydown", function (event) {
		if (!state) return;
		if (event.key === "Escape") close();
		else if (event.key === "ArrowRight") step(1);
		else if (event.key === "ArrowLeft") step(-1);
	});
})();
