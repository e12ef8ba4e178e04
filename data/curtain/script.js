/* A dark layer over the page behind lightboxes and dialogs: showCurtain(onClick), hideCurtain(). */
(function () {
	"use strict";
	window.showCurtain = function (onClick) {
		var curtain = document.getElementById("solvantoCurtain");
		if (!curtain) {
			curtain = document.createElement("div");
			curtain.id = "solvantoCurtain";
			curtain.className = "solvantoCurtain";
			document.body.appendChild(curtain);
		}
		curtain.onclick = typeof onClick === "function" ? onClick : null;
		curtain.style.display = "block";
	};
	window.hideCurtain = function () {
		var curtain = document.getElementById("solvantoCurtain");
		if (curtain) curtain.style.display = "none";
	};
})();
