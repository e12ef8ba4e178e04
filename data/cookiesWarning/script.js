/* The cookie notice. The page defines, before this script: cookiesWarningMessage (HTML-escaped
   text), cookiesWarningClass, cookiesWarningPaddingTop, cookiesWarningPosition (0 top, 1 bottom),
   cookiesWarningButtonOk and cookiesWarningButtonInfo (markup made by the site build) and cookieId.
   The notice shows until the visitor presses the button with the id "cookiesWarningOk"; the answer
   is kept for a year in a cookie of this site. */
(function () {
	"use strict";
	var cookieName = "cookiesWarning" + String(window.cookieId || "").replace(/[^0-9A-Za-z]/g, "");
	function accepted() {
		return document.cookie.split(";").some(function (c) { return c.trim().indexOf(cookieName + "=ok") === 0; });
	}
	function show() {
		if (accepted() || document.getElementById("cookiesWarning")) return;
		var notice = document.createElement("div");
		notice.id = "cookiesWarning";
		notice.className = "cookiesWarning " + (window.cookiesWarningClass || "");
		notice.className += window.cookiesWarningPosition === 0 ? " cookiesWarningTop" : " cookiesWarningBottom";
		var text = document.createElement("div");
		text.className = "cookiesWarningText";
		text.innerHTML = window.cookiesWarningMessage || "";
		notice.appendChild(text);
		var buttons = document.createElement("div");
		buttons.className = "cookiesWarningButtons";
		buttons.style.paddingBottom = (Number(window.cookiesWarningPaddingTop) || 0) + "px";
		buttons.innerHTML = (window.cookiesWarningButtonOk || "") + (window.cookiesWarningButtonInfo || "");
		notice.appendChild(buttons);
		document.body.appendChild(notice);
		var ok = document.getElementById("cookiesWarningOk");
		if (ok) ok.addEventListener("click", function () {
			var expires = new Date(Date.now() + 365 * 24 * 3600 * 1000).toUTCString();
			document.cookie = cookieName + "=ok; expires=" + expires + "; path=/; SameSite=Lax";
			notice.parentNode.removeChild(notice);
		});
	}
	if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", show);
	else show();
})();
