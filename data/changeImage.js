/* Swaps pictures: changeImage(id, source) sets the picture of the element with that id; elements
   with a data-hover-src attribute show that picture while the pointer is over them. Pictures and
   picture buttons (inputs of type image) of class "changeImage" show their data-mouseoversrc
   picture while the pointer is over them and their data-mousedownsrc picture while they are
   pressed (either may be missing); so do the pictures
   inside a link of class "changeImage" that carries those attributes itself. */
(function () {
	"use strict";
	window.changeImage = function (id, source) {
		var element = document.getElementById(id);
		if (!element) return;
		if (element.tagName === "IMG") element.src = source;
		else element.style.backgroundImage = "url(\"" + String(source).replace(/["\\]/g, "\\$&") + "\")";
	};
	function preload(source) { var image = new Image(); image.src = source; }
	function stateSwap(image, holder) {
		var normal = image.getAttribute("src");
		var over = holder.getAttribute("data-mouseoversrc");
		var down = holder.getAttribute("data-mousedownsrc");
		if (!over && !down) return;
		if (over) preload(over);
		if (down) preload(down);
		var inside = false, pressed = false;
		function update() {
			var source = pressed && down ? down : (inside && over ? over : normal);
			if (image.getAttribute("src") !== source) image.setAttribute("src", source);
		}
		holder.addEventListener("mouseenter", function () { inside = true; update(); });
		holder.addEventListener("mouseleave", function () { inside = false; pressed = false; update(); });
		holder.addEventListener("mousedown", function () { pressed = true; update(); });
		holder.addEventListener("mouseup", function () { pressed = false; update(); });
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
		var swaps = document.querySelectorAll("img.changeImage, input.changeImage[type=image]");
		for (var j = 0; j < swaps.length; j++) stateSwap(swaps[j], swaps[j]);
		// Any other element of class "changeImage" names the picture it swaps by a class
		// "image_" followed by the picture's id (the shop's buy and cart buttons lie over theirs).
		var named = document.querySelectorAll(".changeImage:not(img):not(a):not(input[type=image])");
		for (var n = 0; n < named.length; n++) {
			var match = /(?:^|\s)image_(\S+)/.exec(named[n].className);
			var target = match ? document.getElementById(match[1]) : null;
			if (target && target.tagName === "IMG") stateSwap(target, named[n]);
		}
		var links = document.querySelectorAll("a.changeImage");
		for (var k = 0; k < links.length; k++) {
			var pictures = links[k].querySelectorAll("img");
			for (var m = 0; m < pictures.length; m++) stateSwap(pictures[m], links[k]);
		}
	});
})();
