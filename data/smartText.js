/* Smart text: values the site shows wherever its placeholder stood, as spans with the classes
   "smartText" and "smartText" + name. addSmartText(name, kind, start, end, step, time, startMode)
   counts each such span from start to end, by step, one step every `time` seconds:
   startMode 0 starts when the page has loaded, 1 when the span first comes into view.
   kind "decimal" keeps the decimals of step; any other kind shows whole numbers. */
(function () {
	"use strict";
	function run(element, kind, start, end, step, time) {
		var decimals = kind === "decimal" ? ((String(step).split(".")[1] || "").length) : 0;
		var value = start;
		var up = end >= start;
		step = Math.abs(step) * (up ? 1 : -1);
		function show(v) { element.textContent = decimals ? v.toFixed(decimals) : String(Math.round(v)); }
		show(value);
		if (!step || !(time > 0) || value === end) { show(end); return; }
		var timer = window.setInterval(function () {
			value += step;
			if ((up && value >= end) || (!up && value <= end)) { value = end; window.clearInterval(timer); }
			show(value);
		}, time * 1000);
	}
	window.addSmartText = function (name, kind, start, end, step, time, startMode) {
		var from = parseFloat(start), to = parseFloat(end);
		if (isNaN(from)) from = 0;
		if (isNaN(to)) to = from;
		var all = document.getElementsByClassName("smartText" + name);
		for (var i = 0; i < all.length; i++) {
			(function (element) {
				if (!element.classList.contains("smartText")) return;
				if (startMode === 1 && "IntersectionObserver" in window) {
					var observer = new IntersectionObserver(function (entries) {
						if (entries.some(function (e) { return e.isIntersecting; })) {
							observer.disconnect();
							run(element, kind, from, to, Number(step) || 0, Number(time) || 0);
						}
					});
					observer.observe(element);
				} else {
					run(element, kind, from, to, Number(step) || 0, Number(time) || 0);
				}
			})(all[i]);
		}
	};
})();
