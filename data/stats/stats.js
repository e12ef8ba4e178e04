/* Counts the visit of this page: sends its address to count.php beside this script. */
(function () {
	"use strict";
	var script = document.currentScript;
	if (!script || !script.src || !/^https?:$/.test(window.location.protocol)) return;
	var address = script.src.replace(/[?#].*$/, "").replace(/[^\/]*$/, "") + "count.php";
	var body = "page=" + encodeURIComponent(window.location.pathname);
	try {
		var request = new XMLHttpRequest();
		request.open("POST", address, true);
		request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
		request.send(body);
	} catch (e) {
		/* The statistics never stand in the way of the page. */
	}
})();
