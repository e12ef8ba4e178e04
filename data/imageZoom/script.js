/* Image zoom. A click on an anchor of class "imageZoom" shows the picture it points to over the
   page instead of following it: on an overlay of the anchor's "overlayClass_<name>" class, at the
   size its "displayWidth_<n>" and "displayHeight_<n>" classes announce (smaller only when the
   window is smaller), with the description (the alt text of the anchor's picture, shown as text)
   in a box of its "commentClass_<name>" class when the anchor has the class "showDescription".
   A click or Escape closes it. The spinner, when the page has it, shows while the picture loads. */
(function () {
	"use strict";
	var current = null;

	function classValue(element, prefix) {
		var names = element.className.split(/\s+/);
		for (var i = 0; i < names.length; i++)
			if (names[i].indexOf(prefix) === 0) return names[i].substring(prefix.length);
		return "";
	}

	function close() {
		if (!current) return;
		if (current.loading && window.hideSpinner) window.hideSpinner();
		current.background.parentNode.removeChild(current.background);
		current.box.parentNode.removeChild(current.box);
		current = null;
	}

	function open(anchor) {
		close();
		var width = parseInt(classValue(anchor, "displayWidth_"), 10) || 0;
		var height = parseInt(classValue(anchor, "displayHeight_"), 10) || 0;
		var picture = anchor.querySelector("img");
		var text = picture ? (picture.getAttribute("alt") || "") : "";
		var describe = /(^|\s)showDescription(\s|$)/.test(anchor.className) && text !== "";

		var background = document.createElement("div");
		background.className = "imageZoomBackground " + classValue(anchor, "overlayClass_");
		var box = document.createElement("div");
		box.className = "imageZoomBox";
		var image = document.createElement("img");
		image.className = "imageZoomPicture";
		image.alt = text;
		box.appendChild(image);
		var description = null;
		if (describe) {
			description = document.createElement("div");
			description.className = "imageZoomDescription " + classValue(anchor, "commentClass_");
			description.textContent = text;
			box.appendChild(description);
		}
		document.body.appendChild(background);
		document.body.appendChild(box);
		current = {background: background, box: box, loading: true};
		var state = current;
		if (window.showSpinner) window.showSpinner();

		image.onload = function () {
			if (state !== current) return;
			state.loading = false;
			if (window.hideSpinner) window.hideSpinner();
			var w = width || image.naturalWidth, h = height || image.naturalHeight;
			var room = description ? description.offsetHeight : 0;
			var scale = Math.min(1, (window.innerWidth - 40) / w, (window.innerHeight - 40 - room) / h);
			if (!(scale > 0)) scale = 1;
			image.style.width = Math.round(w * scale) + "px";
			image.style.height = Math.round(h * scale) + "px";
			if (description) description.style.width = Math.round(w * scale) + "px";
			box.style.visibility = "visible";
		};
		image.onerror = close;
		background.addEventListener("click", close);
		box.addEventListener("click", close);
		image.src = anchor.getAttribute("href");
	}

	document.addEventListener("click", function (event) {
		var target = event.target;
		var anchor = target && target.closest ? target.closest("a.imageZoom") : null;
		if (!anchor || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey) return;
		event.preventDefault();
		open(anchor);
	});
	document.addEventListener("keydown", function (event) {
		if (event.key === "Escape" || event.key === "Esc") close();
	});
})();
