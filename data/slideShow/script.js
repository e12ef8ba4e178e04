/* Slide show. The links of class "slideShow" name their area ("area_<id of the area>"); a click on
   one shows its picture ("href", at "displayWidth_<w>" x "displayHeight_<h>") centred in that area
   instead of following it, with the description (the alt text of the link's thumbnail) at its foot
   when the link has "showDescription". "diaShowSpeed_<n>" advances to the next link of the same
   area every n seconds (0: never), as a ring. */
(function () {
	"use strict";
	function classValue(element, prefix) {
		var names = element.className.split(/\s+/);
		for (var i = 0; i < names.length; i++)
			if (names[i].indexOf(prefix) === 0) return names[i].substring(prefix.length);
		return "";
	}

	var shows = {};

	function show(area, links, index) {
		var state = shows[area.id];
		var anchor = links[index];
		state.index = index;
		var width = parseInt(classValue(anchor, "displayWidth_"), 10) || 0;
		var height = parseInt(classValue(anchor, "displayHeight_"), 10) || 0;
		var image = area.querySelector("img");
		var description = area.querySelector("div");
		var thumb = anchor.querySelector("img");
		var text = thumb ? (thumb.getAttribute("alt") || "") : "";
		var left = (area.clientWidth - width) / 2, top = (area.clientHeight - height) / 2;
		image.src = anchor.getAttribute("href");
		image.alt = "";
		image.style.width = width + "px";
		image.style.height = height + "px";
		image.style.left = left + "px";
		image.style.top = top + "px";
		if (description) {
			description.textContent = text;
			description.style.width = Math.max(0, width - 20) + "px";
			description.style.left = left + "px";
			description.style.bottom = top + "px";
			description.style.display = text === "" ? "none" : "";
		}
		area.setAttribute("data-slide", String(index + 1));
		schedule(area, links);
	}

	function schedule(area, links) {
		var state = shows[area.id];
		if (state.timer) window.clearTimeout(state.timer);
		state.timer = 0;
		var speed = parseInt(classValue(links[0], "diaShowSpeed_"), 10) || 0;
		if (speed > 0 && links.length > 1)
			state.timer = window.setTimeout(function () { show(area, links, (state.index + 1) % links.length); }, speed * 1000);
	}

	function start() {
		var all = document.querySelectorAll("a.slideShow");
		var byArea = {};
		for (var i = 0; i < all.length; i++) {
			var id = classValue(all[i], "area_");
			(byArea[id] = byArea[id] || []).push(all[i]);
		}
		Object.keys(byArea).forEach(function (id) {
			var area = document.getElementById(id);
			var links = byArea[id];
			if (!area) return;
			shows[id] = {index: 0, timer: 0};
			area.setAttribute("data-slide", "1");
			links.forEach(function (link, index) {
				link.addEventListener("click", function (event) {
					if (event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey) return;
					event.preventDefault();
					show(area, links, index);
				});
			});
			schedule(area, links);
		});
	}
	if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
	else start();
})();
