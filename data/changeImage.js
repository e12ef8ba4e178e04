/* Swaps pictures: changeImage(id, source) sets the picture of the element with that id; elements
   with a data-hover-src attribute show that picture while the pointer is over them. Pictures of
   class "changeImage" show their data-mouseoversrc picture while the pointer is over them and
   their data-mousedownsrc picture while they are pressed (either may be missing). */
(function () {
	"use strict";
	window.changeImage = function (id, source) {
		var element = document.getElementById(id);
		if (!element) return;
		if (element.tagName === "IMG") element.src = source;
		else element.style.backgroundImage = "url(\"" + String(source).replace(/["\\]/g, "\\$&") + "\")";
	};
	function preload(source) { var image = new Image(); image.src = source; }
	function stateSwap(image) {
		var normal = image.getAttribute("src");
		var over = image.getAttribute("data-mouseoversrc");
		var down = image.getAttribute("data-mousedownsrc");
		if (!over && !down) return;
		if (over) preload(over);
		if (down) preload(down);
		var inside = false, pressed = false;
		function update() {
			var source = pressed && down ? down : (inside && over ? over : normal);
			if (image.getAttribute("src") !== source) image.setAttribute("src", source);
		}
		image.addEventListener("mouseenter", function () { inside = true; update(); });
		image.addEventListener("mouseleave", function () { inside = false; pressed = false; update(); });
		image.addEventListener("mousedown", function () { pressed = true; update(); });
		image.addEventListener("mouseup", function () { pressed = false; update(); });
	}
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
		var swaps = document.querySelectorAll("img.changeImage");
		for (var j = 0; j < swaps.length; j++) stateSwap(swaps[j]);
	});
})();
