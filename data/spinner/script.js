/* A spinner in the middle of the window while something loads: showSpinner(), hideSpinner(). */
(function () {
	"use strict";
	var count = 0;
	window.showSpinner = function () {
		count++;
		if (document.getElementById("solvantoSpinner")) return;
		var spinner = document.createElement("div");
		spinner.id = "solvantoSpinner";
		spinner.className = "solvantoSpinner";
		spinner.setAttribute("role", "progressbar");
		document.body.appendChild(spinner);
	};
	window.hideSpinner = function () {
		count = Math.max(0, count - 1);
		if (count > 0) return;
		var spinner = document.getElementById("solvantoSpinner");
		if (spinner) spinner.parentNode.removeChild(spinner);
	};
})();
