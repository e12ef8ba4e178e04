/* The cookie notice. The page defines, before this script: cookiesWarningMessage (HTML-escaped
   text), cookiesWarningClass, cookiesWarningPaddingTop, cookiesWarningPosition (0 top, 1 bottom),
   cookiesWarningButtonOk and cookiesWarningButtonInfo (markup made by the site build) and cookieId.
   The notice shows until the visitor presses the button with the id "cookiesWarningOk"; the answer
   is kept for a year in a cookie of this site. The page's markup gives the button as a span; it
   becomes a real button here, so that Tab reaches it and Enter and Space press it, and the notice
   is a region named by its own text, so that a screen reader can find it among the landmarks. */
(function () {
	"use strict";
	var cookieName = "cookiesWarning" + String(window.cookieId || "").replace(/[^0-9A-Za-z]/g, "");
	function accepted() {
		return document.cookie.split(";").some(function (c) { return c.trim().indexOf(cookieName + "=ok") === 0; });
	}
	// The same element as a button: its attributes and content moved over, in its place.
	function asButton(element) {
		if (!element || element.tagName === "BUTTON") return element;
		var button = document.createElement("button");
		button.type = "button";
		for (var i = 0; i < element.attributes.length; i++)
			button.setAttribute(element.attributes[i].name, element.attributes[i].value);
		while (element.firstChild) button.appendChild(element.firstChild);
		element.parentNode.replaceChild(button, element);
		return button;
	}
	function show() {
		if (accepted() || document.getElementById("cookiesWarning")) return;
		var notice = document.createElement("div");
		notice.id = "cookiesWarning";
		notice.className = "cookiesWarning " + (window.cookiesWarningClass || "");
		notice.className += window.cookiesWarningPosition === 0 ? " cookiesWarningTop" : " cookiesWarningBottom";
		notice.setAttribute("role", "region");
		notice.setAttribute("aria-labelledby", "cookiesWarningText");
		var text = document.createElement("div");
		text.className = "cookiesWarningText";
		text.id = "cookiesWarningText";
		text.innerHTML = window.cookiesWarningMessage || "";
		notice.appendChild(text);
		var buttons = document.createElement("div");
		buttons.className = "cookiesWarningButtons";
		buttons.style.paddingBottom = (Number(window.cookiesWarningPaddingTop) || 0) + "px";
		buttons.innerHTML = (window.cookiesWarningButtonOk || "") + (window.cookiesWarningButtonInfo || "");
		notice.appendChild(buttons);
		document.body.appendChild(notice);
		var ok = asButton(document.getElementById("cookiesWarningOk"));
		if (ok) ok.addEventListener("click", function () {
			var expires = new Date(Date.now() + 365 * 24 * 3600 * 1000).toUTCString();
			document.cookie = cookieName + "=ok; expires=" + expires + "; path=/; SameSite=Lax";
			notice.parentNode.removeChild(notice);
		});
	}
	if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", show);
	else show();
})();
