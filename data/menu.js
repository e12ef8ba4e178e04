/* Drop-down menus. A first-level entry box carries the id "menuItem<item>_<n>"; the boxes of its
   sub-level carry that id followed by "_<m>", stand in the "navigationMenuPart" right after the
   entry's box and start hidden (inline display:none; menu.css keeps them laid out but clear, so
   that the keyboard can reach them). menu.css already opens a level while the pointer or the
   keyboard focus is on its entry or in the level, so that every page stays reachable without this
   script; the script adds what CSS cannot:
   - the pointer may cross the gap between an entry and its level: a level closes a short while
     after the pointer left the entries;
   - the keyboard of a menu: arrow keys move between the entries of a level and open and close
     levels, Home and End go to the first and last entry, Escape closes the level and goes back to
     its entry (aria-expanded tells screen readers whether a level is open);
   - touch screens: the first tap on an entry that opens a level opens it, the second follows it. */
(function () {
	"use strict";
	var ENTRY = /^menuItem\d+_\d+(_\d+)*$/;
	var closeTimer = null;
	var closed = null;      // the entry whose level the visitor closed with the keyboard
	var tapped = null;      // the entry a finger is on, and whether its level showed before
	var tappedWasOpen = false;

	function parentId(id) { return id.substring(0, id.lastIndexOf("_")); }
	function isSubLevel(id) { return /^menuItem\d+_\d+(_\d+)+$/.test(id); }
	function boxOf(element) {
		for (var e = element; e && e.nodeType === 1; e = e.parentNode)
			if (e.id && ENTRY.test(e.id) && e.closest("div.navigationMenu")) return e;
		return null;
	}
	function entriesOf(part) {
		var list = [];
		if (!part) return list;
		for (var c = part.firstElementChild; c; c = c.nextElementSibling)
			if (c.id && ENTRY.test(c.id)) list.push(c);
		return list;
	}
	// The entries of the level an entry opens: they stand in the part right after its box.
	function levelOf(box) {
		var next = box.nextElementSibling;
		return next && next.classList.contains("navigationMenuPart") ? entriesOf(next) : [];
	}
	function focusable(box) { return box.querySelector("a, span[tabindex]"); }
	function isOpen(box) {
		var level = levelOf(box);
		if (!level.length) return false;
		var style = getComputedStyle(level[0]);
		return style.display !== "none" && style.opacity !== "0";
	}
	// A level's box shown, hidden, or (null) left to the style sheet; the display is set as well for
	// a page whose menu.css did not load.
	function setShown(box, shown) {
		if (shown === null) {
			box.style.removeProperty("opacity");
			box.style.removeProperty("pointer-events");
			box.style.setProperty("display", "none");
		} else {
			var priority = "important";
			box.style.setProperty("display", shown ? "block" : "none", shown ? "" : priority);
			box.style.setProperty("opacity", shown ? "1" : "0", priority);
			box.style.setProperty("pointer-events", shown ? "auto" : "none", priority);
		}
	}
	function chainOf(id) {
		var chain = [];
		while (/^menuItem\d+_\d+/.test(id)) {
			chain.push(id);
			var up = parentId(id);
			if (!/_\d+$/.test(up) || up.indexOf("_") < 0) break;
			id = up;
		}
		return chain;
	}
	function menuBoxes() { return document.querySelectorAll("div.navigationMenu div[id^=\"menuItem\"]"); }
	// Shows the levels of the entries in `chain` and leaves the others to the style sheet (which
	// opens them while the pointer or the focus is in them); a level the visitor closed stays
	// hidden over the style sheet.
	function show(chain) {
		var boxes = menuBoxes();
		for (var i = 0; i < boxes.length; i++) {
			var box = boxes[i];
			if (!isSubLevel(box.id)) continue;
			var parent = parentId(box.id);
			setShown(box, parent === closed ? false : chain.indexOf(parent) >= 0 ? true : null);
		}
		for (var j = 0; j < boxes.length; j++) {
			var link = focusable(boxes[j]);
			if (link && link.hasAttribute("aria-haspopup")) link.setAttribute("aria-expanded", isOpen(boxes[j]) ? "true" : "false");
		}
	}
	function focusEntry(box) {
		var link = box && focusable(box);
		if (link) link.focus();
	}
	// Whether the entries of a level stand in a row (then Left and Right move between them).
	function inRow(entries) {
		if (entries.length < 2) return false;
		return Math.abs(entries[0].getBoundingClientRect().top - entries[1].getBoundingClientRect().top) < 1;
	}
	function open(box) {
		closed = null;
		show(chainOf(box.id));
		focusEntry(levelOf(box)[0]);
	}
	function closeLevelOf(box) {
		closed = box.id;
		show(chainOf(box.id));
		focusEntry(box);
	}

	function init() {
		var boxes = menuBoxes();
		for (var i = 0; i < boxes.length; i++) {
			var link = focusable(boxes[i]);
			if (link && levelOf(boxes[i]).length) {
				link.setAttribute("aria-haspopup", "true");
				link.setAttribute("aria-expanded", "false");
			}
		}
	}
	if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", init);
	else init();

	document.addEventListener("mouseover", function (event) {
		var box = boxOf(event.target);
		if (box) {
			if (closeTimer) { clearTimeout(closeTimer); closeTimer = null; }
			closed = null;
			show(chainOf(box.id));
		} else if (!closeTimer) {
			closeTimer = setTimeout(function () { closeTimer = null; show([]); }, 250);
		}
	});

	document.addEventListener("focusin", function (event) {
		var box = boxOf(event.target);
		if (!box) {
			closed = null;
			show([]);
			return;
		}
		if (closed && box.id !== closed) closed = null;
		show(chainOf(box.id));
	});

	document.addEventListener("keydown", function (event) {
		var box = boxOf(event.target);
		if (!box || event.altKey || event.ctrlKey || event.metaKey) return;
		var siblings = entriesOf(box.parentElement);
		var index = siblings.indexOf(box);
		var row = inRow(siblings);
		var level = levelOf(box);
		var sub = isSubLevel(box.id);
		var parent = sub ? document.getElementById(parentId(box.id)) : null;
		var key = event.key;
		var handled = true;
		if (key === (row ? "ArrowRight" : "ArrowDown")) focusEntry(siblings[(index + 1) % siblings.length]);
		else if (key === (row ? "ArrowLeft" : "ArrowUp")) focusEntry(siblings[(index + siblings.length - 1) % siblings.length]);
		else if (key === (row ? "ArrowDown" : "ArrowRight") && level.length) open(box);
		else if ((key === (row ? "ArrowUp" : "ArrowLeft") || key === "Escape") && parent) closeLevelOf(parent);
		else if (key === "Escape" && level.length && isOpen(box)) closeLevelOf(box);
		else if (key === "Home") focusEntry(siblings[0]);
		else if (key === "End") focusEntry(siblings[siblings.length - 1]);
		else if ((key === "Enter" || key === " ") && level.length && event.target.tagName !== "A") open(box);
		else handled = false;
		if (handled) event.preventDefault();
	});

	// A finger on an entry whose level is not open yet: its click opens the level instead.
	document.addEventListener("pointerdown", function (event) {
		var box = event.pointerType === "touch" ? boxOf(event.target) : null;
		tapped = box && levelOf(box).length ? box : null;
		tappedWasOpen = tapped ? isOpen(tapped) : false;
	});
	document.addEventListener("click", function (event) {
		var box = boxOf(event.target);
		if (!box || box !== tapped) return;
		tapped = null;
		if (tappedWasOpen) return;
		event.preventDefault();
		closed = null;
		if (closeTimer) { clearTimeout(closeTimer); closeTimer = null; }
		show(chainOf(box.id));
	});
})();
