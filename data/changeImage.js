/* Swaps pictures: changeImage(id, source) sets the picture of the element with that id; elements
   with a data-hover-src attribute show that picture while the pointer is over them. */
(function () {
	"use strict";
	window.changeImage = function (id, source) {
		var element = document.getElementById(id);
		if (!element) return;
		if (element.tagName === "IMG") element.src = source;
		else element.style.backgroundImage = "url(\"" + String(source).replace(/["\\]/g, "\\$&") + "\")";
	};
	function preload(source) { var image = new Image(); image.src = source; }
	document.addEventListener("DOMContentLoaded", function () {
		var elements = document.querySelectorAll("img[data-hover-src]");
		for (var i = 0; i < elements.length; i++) {
			(function (image) {
				var normal = image.getAttribute("src");
				var hover = image.getAttribute("data-hover-src");
				preload(hover);
				image.addEventListener("mouseenter", function () { image.src = hover; });
				image.addEventListener("mouseleave", function () { image.src = normal; });
			})(elements[i]);
		}
	});
})();
