/* Site search: the fields of class "search" search the site's index files and list the pages
 * found as links, below the field or in an overlay over the page.
 *
 * A field box "search<Id>" holds "search<Id>Icon", "search<Id>Field" and "search<Id>Delete"; the
 * list below it is "search<Id>Results". Its settings are classes of the box: "linkClass_<class>"
 * (the result links' class), "maxSearchResults_<n>" (0: no limit), and for the overlay
 * "overlayClass_<class>" and "resultsFieldWidth_<px>".
 *
 * "indexes/indexList.php" beside this script names the index files, one a line (a script on a
 * server, a plain list in a preview); each line of an index is "/" + the page's address from the
 * site root, TAB, its title, TAB, its text in lower case. Index text is page content: it is only
 * ever put into the page as text, never as markup, and it is decoded in the page's own character
 * set, which the build wrote the index in. A search is a plain substring test of each typed word;
 * what the visitor types is never made into a pattern or a request. */
(function () {
  "use strict";

  var script = document.currentScript;
  var here = script && script.src ? script.src : document.baseURI;
  var indexFolder = new URL("indexes/", here);
  var siteRoot = new URL("../../", here);
  var records = null;
  var waiting = [];

  function load(url, done) {
    var request = new XMLHttpRequest();
    request.open("GET", url, true);
    request.overrideMimeType("text/plain; charset=" + (document.characterSet || "UTF-8"));
    request.onload = function () {
      done(request.status === 0 || (request.status >= 200 && request.status < 300) ? request.responseText : "");
    };
    request.onerror = function () { done(""); };
    request.send();
  }

  function parse(text, into) {
    var lines = text.split(/\r\n|\r|\n/);
    for (var i = 0; i < lines.length; i++) {
      var fields = lines[i].split("\t");
      if (fields.length < 2 || fields[0].charAt(0) !== "/") continue;
      into.push({ address: fields[0].substring(1), title: fields[1], text: fields.length > 2 ? fields[2] : "" });
    }
  }

  function withRecords(use) {
    if (records) { use(records); return; }
    waiting.push(use);
    if (waiting.length > 1) return;
    load(new URL("indexList.php", indexFolder).href, function (list) {
      var names = list.split(/\r\n|\r|\n/).filter(function (name) { return /^[A-Za-z0-9_-]+\.txt$/.test(name); });
      var found = [];
      var left = names.length;
      var finish = function () {
        records = found;
        var calls = waiting;
        waiting = [];
        calls.forEach(function (call) { call(records); });
      };
      if (left === 0) { finish(); return; }
      names.forEach(function (name) {
        load(new URL(name, indexFolder).href, function (text) {
          parse(text, found);
          if (--left === 0) finish();
        });
      });
    });
  }

  // Addresses are relative to the site root; a site that writes absolute ones keeps them.
  function pageUrl(address) {
    return new URL(address, siteRoot).href;
  }

  function find(all, query, limit) {
    var words = query.toLowerCase().split(/\s+/).filter(function (w) { return w.length > 0; });
    if (words.length === 0) return [];
    var hits = [];
    for (var i = 0; i < all.length; i++) {
      var r = all[i];
      var haystack = r.title.toLowerCase() + " " + r.text;
      var every = words.every(function (w) { return haystack.indexOf(w) >= 0; });
      if (every) {
        hits.push(r);
        if (limit > 0 && hits.length >= limit) break;
      }
    }
    return hits;
  }

  function setting(box, name) {
    var prefix = name + "_";
    for (var i = 0; i < box.classList.length; i++) {
      var c = box.classList[i];
      if (c.indexOf(prefix) === 0) return c.substring(prefix.length);
    }
    return "";
  }

  function fill(list, hits, linkClass) {
    while (list.firstChild) list.removeChild(list.firstChild);
    hits.forEach(function (r) {
      var a = document.createElement("a");
      a.href = pageUrl(r.address);
      if (linkClass) a.className = linkClass;
      a.textContent = r.title || r.address;
      list.appendChild(a);
    });
  }

  function setUp(box) {
    var id = box.id;
    var field = document.getElementById(id + "Field");
    var remove = document.getElementById(id + "Delete");
    if (!field) return;
    var linkClass = setting(box, "linkClass");
    var limit = parseInt(setting(box, "maxSearchResults"), 10) || 0;
    var overlayClass = setting(box, "overlayClass");
    var width = parseInt(setting(box, "resultsFieldWidth"), 10) || 400;
    var below = document.getElementById(id + "Results");
    var overlay = null, overlayList = null;
    var asked = 0;

    function closeOverlay() {
      if (overlay) { overlay.parentNode.removeChild(overlay); overlay = null; }
      if (overlayList) { overlayList.parentNode.removeChild(overlayList); overlayList = null; }
    }
    function openOverlay() {
      if (overlay) return;
      overlay = document.createElement("div");
      overlay.className = "searchOverlay " + overlayClass;
      overlay.id = id + "Overlay";
      overlay.addEventListener("click", closeOverlay);
      overlayList = document.createElement("div");
      overlayList.className = "searchOverlayResults";
      overlayList.id = id + "OverlayResults";
      overlayList.style.width = width + "px";
      document.body.appendChild(overlay);
      document.body.appendChild(overlayList);
    }

    function show() {
      var query = field.value.trim();
      box.classList.toggle("searchHasText", field.value.length > 0);
      var ticket = ++asked;
      if (query.length === 0) {
        if (below) fill(below, [], linkClass);
        closeOverlay();
        return;
      }
      withRecords(function (all) {
        if (ticket !== asked) return;
        var hits = find(all, query, limit);
        if (overlayClass) {
          openOverlay();
          fill(overlayList, hits, linkClass);
        } else if (below) {
          fill(below, hits, linkClass);
        }
      });
    }

    field.addEventListener("input", show);
    field.addEventListener("focus", function () { box.classList.add("searchHasFocus"); withRecords(function () {}); });
    field.addEventListener("blur", function () { box.classList.remove("searchHasFocus"); });
    field.addEventListener("keydown", function (event) {
      if (event.key === "Escape") { field.value = ""; show(); }
    });
    if (remove) remove.addEventListener("click", function () { field.value = ""; show(); field.focus(); });
    document.addEventListener("keydown", function (event) { if (event.key === "Escape") closeOverlay(); });
  }

  function start() {
    var boxes = document.querySelectorAll("div.search");
    for (var i = 0; i < boxes.length; i++) if (/^search[0-9]+$/.test(boxes[i].id)) setUp(boxes[i]);
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
