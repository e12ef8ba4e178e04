// The text editor page's script. It runs in the program's own script world: the page itself may run
// no script (its security policy forbids it), so nothing in an edited or pasted text can reach the
// channel to the program. Values come from the program as call arguments, never as script text.
(function () {
  'use strict';
  if (location.protocol !== 'solvanto-editor:' || location.host !== 'textedit' || location.pathname !== '/index.html')
    return;
  var editor = document.getElementById('textEditor');
  if (!editor || typeof QWebChannel === 'undefined' || typeof qt === 'undefined') return;

  var bridge = null;
  var debugMode = false;
  var lastHeight = -1;
  // Pasted pictures bigger than this are dropped; the text model holds no pictures anyway.
  var BLOCKS = { P: 1, H1: 1, H2: 1, H3: 1, H4: 1, H5: 1, H6: 1, LI: 1, DIV: 1 };

  function send(command, payload) {
    if (bridge) bridge.send(command, payload === undefined || payload === null ? '' : String(payload));
  }
  function log(text) { if (debugMode) send('toProtocol', text); }

  // --- Reading the runs back --------------------------------------------------------------------

  function styledSpanOf(node) {
    for (var n = node.nodeType === 1 ? node : node.parentNode; n && n !== editor; n = n.parentNode)
      if (n.nodeType === 1 && n.hasAttribute('data-size')) return n;
    return null;
  }
  function blockOf(node) {
    for (var n = node.parentNode; n && n !== editor; n = n.parentNode)
      if (n.nodeType === 1 && BLOCKS[n.tagName] && !(n.classList && n.classList.contains('liDiv'))) return n;
    return editor;
  }
  function int(v) { var n = parseInt(v, 10); return isNaN(n) ? 0 : n; }
  function yes(v) { return v === 'true'; }
  function three(n) { n = Math.max(0, Math.min(255, n)); return ('00' + n).slice(-3); }
  function rgb(code) {
    var h = String(code || '').replace(/^#/, '');
    if (!/^[0-9a-fA-F]{6}/.test(h)) return '000000000';
    return three(parseInt(h.substr(0, 2), 16)) + three(parseInt(h.substr(2, 2), 16)) + three(parseInt(h.substr(4, 2), 16));
  }
  function clean(text) { return String(text || '').replace(/[|\\~]/g, ''); }
  function linkField(link) {
    return String(link || '').replace(/\|/g, '%7C').replace(/\\/g, '%5C').replace(/~/g, '%7E');
  }
  // A "<" that would begin one of the escapes is escaped itself first (the letters in any case, as
  // the program reads them), so that a text holding the escapes comes back as it was written.
  function escapeText(text) {
    return text.replace(/<(?=\$%special-[i\/<]%\$>)/giu, '<$%special-<%$>')
               .replace(/\|/g, '<$%special-i%$>').replace(/\\/g, '<$%special-/%$>')
               .replace(/\r/g, '#chr13#').replace(/\t/g, '#chr9#');
  }
  function fieldsOf(span) {
    var d = span ? span.dataset : {};
    var f = '';
    if (yes(d.alignmentenabled)) f += 'de~1|';
    f += 'd~' + (int(d.alignment) + 1) + '|';
    if (yes(d.fontenabled)) f += 'fe~1|';
    f += 'f~' + clean(d.font) + '|';
    f += 'x~' + int(d.templatefont) + '|';
    if (yes(d.colorenabled)) f += 'ce~1|';
    f += 'c~' + rgb(d.color) + '|';
    if (yes(d.sizeenabled)) f += 'se~1|';
    f += 's~' + int(d.size) + '|';
    if (yes(d.styleenabled)) f += 'be~1|';
    if (yes(d.bold)) f += 'b|';
    if (yes(d.italic)) f += 'i|';
    if (yes(d.underline)) f += 'u|';
    if (yes(d.strike)) f += 'l|';
    if (yes(d.linespaceenabled)) f += 'ze~1|';
    f += 'z~' + int(d.linespace) + '|';
    f += 't~' + int(d.texttype) + '~' + int(d.listpadding) + '~' + int(d.listpictureid) + '|';
    if (yes(d.linkenabled)) f += 'q~' + linkField(d.link) + '|';
    return f;
  }
  // The format of the text's first run, for text typed where no run is left.
  var defaultSpan = null;
  function firstSpan() { return editor.querySelector('[data-size]') || defaultSpan; }

  function runs() {
    var out = [];
    var lastBlock = null;
    var lastSpan = firstSpan();
    function emit(node, chars) {
      var block = blockOf(node);
      var span = styledSpanOf(node) || lastSpan;
      if (lastBlock !== null && block !== lastBlock && out.length && out[out.length - 1].text.slice(-1) !== '\r')
        out[out.length - 1].text += '\r';
      lastBlock = block;
      lastSpan = span;
      var fields = fieldsOf(span);
      var last = out[out.length - 1];
      if (last && last.fields === fields && last.text.slice(-1) !== '\r') last.text += chars;
      else out.push({ text: chars, fields: fields });
    }
    var walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
      if (n.nodeType === 3) {
        if (n.data.length) emit(n, n.data.replace(/\u00a0/g, ' '));
      } else if (n.tagName === 'BR') {
        emit(n, '\r');
      }
    }
    var text = '';
    for (var i = 0; i < out.length; ++i) text += escapeText(out[i].text) + '|' + out[i].fields + '\\';
    return text;
  }

  // --- The selection ----------------------------------------------------------------------------

  function selChange() {
    var sel = window.getSelection();
    if (!sel.rangeCount || !editor.contains(sel.anchorNode)) return;
    var span = styledSpanOf(sel.anchorNode) || firstSpan();
    var d = span ? span.dataset : {};
    var color = rgb(d.color);
    var hex = '#' + [0, 3, 6].map(function (i) { return ('0' + parseInt(color.substr(i, 3), 10).toString(16)).slice(-2); }).join('');
    send('selChange', JSON.stringify({
      FontEnabled: yes(d.fontenabled), ColorEnabled: yes(d.colorenabled), SizeEnabled: yes(d.sizeenabled),
      LineSpaceEnabled: yes(d.linespaceenabled), AlignmentEnabled: yes(d.alignmentenabled),
      StyleEnabled: yes(d.styleenabled), Font: String(d.font || ''), Color: hex, Size: int(d.size),
      Bold: yes(d.bold), Italic: yes(d.italic), Underline: yes(d.underline), LineSpace: int(d.linespace),
      Strike: yes(d.strike), Alignment: int(d.alignment), TemplateFont: int(d.templatefont),
      LinkEnabled: yes(d.linkenabled), Link: String(d.link || ''), TextType: int(d.texttype),
      ListPadding: int(d.listpadding), ListPictureId: int(d.listpictureid)
    }));
  }

  // The text nodes of the selection, each alone in a span of its own, so that its format can change.
  function isolate(t) {
    var s = t.parentNode;
    if (!s || !s.hasAttribute || !s.hasAttribute('data-size')) {
      var base = styledSpanOf(t) || firstSpan();
      var n = base ? base.cloneNode(false) : document.createElement('span');
      t.parentNode.insertBefore(n, t);
      n.appendChild(t);
      return n;
    }
    if (s.childNodes.length === 1) return s;
    var mine = s.cloneNode(false);
    var after = s.cloneNode(false);
    while (t.nextSibling) after.appendChild(t.nextSibling);
    s.parentNode.insertBefore(mine, s.nextSibling);
    mine.appendChild(t);
    if (after.childNodes.length) s.parentNode.insertBefore(after, mine.nextSibling);
    if (!s.childNodes.length) s.parentNode.removeChild(s);
    return mine;
  }
  function selectedTextNodes(range) {
    if (range.startContainer.nodeType === 3 && range.startOffset > 0 && range.startOffset < range.startContainer.length) {
      var rest = range.startContainer.splitText(range.startOffset);
      range.setStart(rest, 0);
    }
    if (range.endContainer.nodeType === 3 && range.endOffset > 0 && range.endOffset < range.endContainer.length)
      range.endContainer.splitText(range.endOffset);
    var nodes = [];
    var walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
      if (!n.length || !range.intersectsNode(n)) continue;
      // Nodes that only touch the selection at one of its ends hold none of it.
      if (n === range.startContainer && range.startOffset >= n.length) continue;
      if (n === range.endContainer && range.endOffset === 0) continue;
      nodes.push(n);
    }
    return nodes;
  }
  function families(list) {
    return String(list).split('#chr13#').filter(function (f) { return f.length; })
      .map(function (f) { return JSON.stringify(f); }).join(',');
  }
  function decorate(span) {
    var d = span.dataset;
    span.style.fontWeight = yes(d.bold) ? 'bold' : 'normal';
    span.style.fontStyle = yes(d.italic) ? 'italic' : 'normal';
    var deco = [];
    if (yes(d.underline)) deco.push('underline');
    if (yes(d.strike)) deco.push('line-through');
    span.style.textDecoration = deco.length ? deco.join(' ') : 'none';
    if (d.size) span.style.fontSize = int(d.size) + 'px';
    if (/^#?[0-9a-fA-F]{6}$/.test(d.color || '')) span.style.color = '#' + d.color.replace(/^#/, '');
    if (d.font) span.style.fontFamily = families(d.font);
    span.classList.toggle('link', yes(d.linkenabled));
  }
  var CHARACTER = {
    FontEnabled: 'fontenabled', Font: 'font', StyleEnabled: 'styleenabled', Bold: 'bold', Italic: 'italic',
    Underline: 'underline', Strike: 'strike', SizeEnabled: 'sizeenabled', Size: 'size', ColorEnabled: 'colorenabled',
    Color: 'color', TemplateFont: 'templatefont', LinkEnabled: 'linkenabled', Link: 'link'
  };
  var PARAGRAPH = {
    AlignmentEnabled: 'alignmentenabled', Alignment: 'alignment', LineSpaceEnabled: 'linespaceenabled',
    LineSpace: 'linespace', TextType: 'texttype', ListPadding: 'listpadding', ListPictureId: 'listpictureid'
  };
  function setSelFont(values) {
    if (!values || typeof values !== 'object') return;
    var sel = window.getSelection();
    if (!sel.rangeCount || !editor.contains(sel.anchorNode)) return;
    var range = sel.getRangeAt(0);
    var spans = [];
    if (!range.collapsed) {
      var nodes = selectedTextNodes(range);
      for (var i = 0; i < nodes.length; ++i) spans.push(isolate(nodes[i]));
      for (var j = 0; j < spans.length; ++j) {
        for (var k in CHARACTER)
          if (Object.prototype.hasOwnProperty.call(values, k)) spans[j].dataset[CHARACTER[k]] = String(values[k]);
        decorate(spans[j]);
      }
      if (nodes.length) {
        var r = document.createRange();
        r.setStart(nodes[0], 0);
        r.setEnd(nodes[nodes.length - 1], nodes[nodes.length - 1].length);
        sel.removeAllRanges();
        sel.addRange(r);
      }
    }
    // Paragraph values reach every run of the paragraphs the selection touches.
    var blocks = [];
    var all = editor.querySelectorAll('[data-size]');
    for (var b = 0; b < all.length; ++b)
      if (range.intersectsNode(all[b]) || all[b].contains(sel.anchorNode)) {
        var block = blockOf(all[b].firstChild || all[b]);
        if (blocks.indexOf(block) < 0) blocks.push(block);
      }
    for (var p = 0; p < blocks.length; ++p) {
      var inBlock = blocks[p] === editor ? all : blocks[p].querySelectorAll('[data-size]');
      for (var q = 0; q < inBlock.length; ++q)
        for (var key in PARAGRAPH)
          if (Object.prototype.hasOwnProperty.call(values, key)) inBlock[q].dataset[PARAGRAPH[key]] = String(values[key]);
      if (Object.prototype.hasOwnProperty.call(values, 'Alignment'))
        blocks[p].style.textAlign = ['left', 'center', 'right', 'justify'][int(values.Alignment)] || '';
    }
    send('textChange', '');
    selChange();
    reportHeight();
  }

  // --- Pasting: only plain structure and text come in -----------------------------------------

  var KEEP = { P: 'p', DIV: 'p', BR: 'br', H1: 'h1', H2: 'h2', H3: 'h3', H4: 'h4', H5: 'h5', H6: 'h6',
               UL: 'ul', OL: 'ol', LI: 'li' };
  var DROP = { SCRIPT: 1, STYLE: 1, IFRAME: 1, FRAME: 1, FRAMESET: 1, OBJECT: 1, EMBED: 1, APPLET: 1, SVG: 1,
               MATH: 1, TEMPLATE: 1, NOSCRIPT: 1, IMG: 1, PICTURE: 1, VIDEO: 1, AUDIO: 1, CANVAS: 1, FORM: 1,
               INPUT: 1, BUTTON: 1, SELECT: 1, TEXTAREA: 1, LINK: 1, META: 1, BASE: 1, HEAD: 1, TITLE: 1 };
  // Rebuilds pasted markup from an inert document: the allowed elements without any attribute
  // (no handlers, styles, links or sources), the text of everything else.
  function cleanNode(from, to) {
    for (var n = from.firstChild; n; n = n.nextSibling) {
      if (n.nodeType === 3) {
        to.appendChild(document.createTextNode(n.data));
      } else if (n.nodeType === 1) {
        var tag = n.tagName.toUpperCase();
        if (DROP[tag]) continue;
        if (KEEP[tag]) {
          var e = document.createElement(KEEP[tag]);
          to.appendChild(e);
          cleanNode(n, e);
        } else {
          cleanNode(n, to);
        }
      }
    }
  }
  function cleanHtml(html) {
    var doc = new DOMParser().parseFromString(String(html), 'text/html');
    var holder = document.createElement('div');
    cleanNode(doc.body, holder);
    return holder.innerHTML;
  }
  editor.addEventListener('paste', function (event) {
    var data = event.clipboardData;
    if (!data) return;
    event.preventDefault();
    var html = data.getData('text/html');
    if (html) document.execCommand('insertHTML', false, cleanHtml(html));
    else document.execCommand('insertText', false, data.getData('text/plain'));
  });
  editor.addEventListener('drop', function (event) { event.preventDefault(); });

  // --- Height, changes -------------------------------------------------------------------------

  function reportHeight() {
    var h = Math.ceil(editor.getBoundingClientRect().height);
    if (h === lastHeight) return;
    lastHeight = h;
    send('heightChange', String(h));
  }
  editor.addEventListener('input', function () { send('textChange', ''); reportHeight(); });
  document.addEventListener('selectionchange', selChange);
  if (typeof ResizeObserver !== 'undefined') new ResizeObserver(reportHeight).observe(editor);

  // --- The shown part ---------------------------------------------------------------------------

  // The view covers only the part of the text item that the canvas shows. The page is laid out at
  // the item's size and scrolled to that part: `clip` is where the program wants it, `scrolled`
  // where the page went when it was last put there.
  var clip = { x: 0, y: 0 };
  var scrolled = { x: 0, y: 0 };
  function applyClip() {
    window.scrollTo(clip.x, clip.y);
    scrolled.x = Math.round(window.scrollX);
    scrolled.y = Math.round(window.scrollY);
  }
  // The view may take its new size after the new offset came; the offset holds for the new size.
  window.addEventListener('resize', applyClip);
  window.addEventListener('scroll', function () {
    var x = Math.round(window.scrollX), y = Math.round(window.scrollY);
    if (x === scrolled.x && y === scrolled.y) return;
    // The engine scrolled by itself, to bring the caret or the selection into view: the program
    // scrolls the canvas after it and sends the part that shows then.
    clip.x = scrolled.x = x;
    clip.y = scrolled.y = y;
    send('scrollChange', x + ',' + y);
  });

  // --- What the program calls -------------------------------------------------------------------

  function selectAll() {
    var r = document.createRange();
    r.selectNodeContents(editor);
    var sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  }
  var api = {
    setHtml: function (html, isDefault) {
      // Our own markup, parsed inert and moved in: nothing in it runs.
      var doc = new DOMParser().parseFromString('<body>' + String(html) + '</body>', 'text/html');
      var scripts = doc.querySelectorAll('script,iframe,object,embed,frame,img');
      for (var i = 0; i < scripts.length; ++i) scripts[i].remove();
      editor.textContent = '';
      while (doc.body.firstChild) editor.appendChild(document.adoptNode(doc.body.firstChild));
      var first = editor.querySelector('[data-size]');
      defaultSpan = first ? first.cloneNode(false) : null;
      editor.focus({ preventScroll: true });
      if (isDefault) selectAll();
      lastHeight = -1;
      reportHeight();
    },
    getHtml: function () { send('getHtml', runs()); },
    insertPlainText: function (text) {
      editor.focus({ preventScroll: true });
      document.execCommand('insertText', false, String(text));
    },
    // The picture covers the part of the item that the window shows, from (x, y) of the item on.
    updateBackground: function (url, x, y) {
      if (!/^solvanto-editor:\/\/textedit\/background\.png\?\d+$/.test(String(url))) return;
      document.body.style.backgroundImage = 'url("' + url + '")';
      document.body.style.backgroundPosition = Math.max(0, int(x)) + 'px ' + Math.max(0, int(y)) + 'px';
    },
    setSelFont: setSelFont,
    // The item is width x height; the view shows its part from (x, y) on.
    setClip: function (x, y, width, height) {
      document.body.style.width = Math.max(1, int(width)) + 'px';
      document.body.style.minHeight = Math.max(1, int(height)) + 'px';
      clip.x = Math.max(0, int(x));
      clip.y = Math.max(0, int(y));
      applyClip();
    },
    focusEditor: function () { editor.focus({ preventScroll: true }); },
    setDebugMode: function (on) { debugMode = on === true; },
    // For the program's tests: selects characters [start, end) of the plain text.
    selectCharacters: function (start, end) {
      var walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
      var r = document.createRange(), pos = 0, started = false;
      for (var n = walker.nextNode(); n; n = walker.nextNode()) {
        var len = n.length;
        if (!started && start <= pos + len) { r.setStart(n, start - pos); started = true; }
        if (started && end <= pos + len) { r.setEnd(n, end - pos); break; }
        pos += len;
      }
      var sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(r);
    }
  };
  // The text item's Select All arrives as the fixed script "$('#textEditor').selectText();".
  window.$ = function (selector) {
    return { selectText: function () { if (selector === '#textEditor') selectAll(); } };
  };

  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.bridge;
    bridge.call.connect(function (name, args) {
      if (!Object.prototype.hasOwnProperty.call(api, name)) { log('unknown call ' + name); return; }
      api[name].apply(null, Array.isArray(args) ? args : []);
    });
    bridge.pageReady();
  });
})();
