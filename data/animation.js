/*
 * Animations of Solvanto pages. The page script calls:
 *   animation(htmlId, kind, delaySeconds, options, done)  one step on the element with that id
 *   hideObject($element)                                   keeps an element hidden until it is shown
 *   animationRunning[functionName]                         the run guard of each page function
 *   addCameIntoViewEvent($element, handler) / removeCameIntoViewEvent($element)
 *   addCameOutOfViewEvent($element, handler) / removeCameOutOfViewEvent($element)
 * and listens to the window events "scrollUp" and "scrollDown", raised here. A link to "#" and a
 * trigger's element id starts that trigger's animation on arrival and when clicked within the page.
 * Kinds: 0 show, 1 hide, 2 fade in, 3 fade out, 4 drive in, 5 drive out, 6 scale up, 7 scale down,
 * 8 puff in, 9 puff out, 10 wipe in, 11 wipe out, 12 bounce, 13 pulsate, 14 shake, 15 move,
 * 16 open a link, 17 transform. Option values arrive as strings.
 */
var animationRunning = {};

(function ($) {
  "use strict";

  var easings = {
    ease: "ease",
    linear: "linear",
    easeInExpo: "cubic-bezier(0.95, 0.05, 0.795, 0.035)",
    easeOutExpo: "cubic-bezier(0.19, 1, 0.22, 1)",
    easeOutBack: "cubic-bezier(0.175, 0.885, 0.32, 1.275)"
  };

  function number(value, fallback) {
    var n = parseFloat(value);
    return isFinite(n) ? n : fallback;
  }

  // The offset, turn and look that moves and transforms leave on an element, so that later steps
  // start from there.
  function state(el) {
    if (!el.solvantoAnimation) el.solvantoAnimation = { x: 0, y: 0, deg: 0, filter: "", opacity: "" };
    return el.solvantoAnimation;
  }

  function baseTransform(el) {
    var s = state(el);
    return "translate(" + s.x + "px, " + s.y + "px) rotate(" + s.deg + "deg)";
  }

  function show(el) {
    el.style.visibility = "visible";
    el.style.opacity = state(el).opacity;
  }

  function hide(el) {
    el.style.visibility = "hidden";
  }

  function turn(rotation) {
    if (rotation === "left") return -360;
    if (rotation === "right") return 360;
    return 0;
  }

  // Plays keyframes on the element; calls finish once, also where the browser cannot animate.
  function play(el, frames, duration, easing, finish) {
    var called = false;
    function end() {
      if (called) return;
      called = true;
      finish();
    }
    if (typeof el.animate !== "function" || duration <= 0) {
      end();
      return;
    }
    var player = el.animate(frames, { duration: duration, easing: easing || "ease", fill: "none" });
    player.onfinish = end;
    player.oncancel = end;
  }

  function driveOffset(el, direction) {
    var rect = el.getBoundingClientRect();
    var width = window.innerWidth || document.documentElement.clientWidth;
    var height = window.innerHeight || document.documentElement.clientHeight;
    if (direction === "right") return { x: width - rect.left, y: 0 };
    if (direction === "up") return { x: 0, y: -rect.bottom };
    if (direction === "down") return { x: 0, y: height - rect.top };
    return { x: -rect.right, y: 0 };
  }

  function wipeClip(origin) {
    switch (origin) {
      case "right": return "inset(0 0 0 100%)";
      case "center": return "inset(0 50% 0 50%)";
      case "top": return "inset(0 0 100% 0)";
      case "bottom": return "inset(100% 0 0 0)";
      case "middle": return "inset(50% 0 50% 0)";
      case "centerMiddle": return "inset(50% 50% 50% 50%)";
      default: return "inset(0 100% 0 0)";
    }
  }

  function playSound(address) {
    if (!address || typeof Audio === "undefined") return;
    try {
      var sound = new Audio(address);
      var started = sound.play();
      if (started && typeof started.catch === "function") started.catch(function () {});
    } catch (e) {}
  }

  function run(el, kind, options, done) {
    var duration = number(options.duration, 2) * 1000;
    var easing = easings[options.easing] || "ease";
    var base = baseTransform(el);
    var s = state(el);
    var times = Math.max(1, Math.round(number(options.times, 4)));
    var fade = options.fade === "yes";
    var rotation = turn(options.rotation);
    var frames;
    switch (kind) {
      case 0:
        show(el);
        done();
        return;
      case 1:
        hide(el);
        done();
        return;
      case 2:
        show(el);
        play(el, [{ opacity: 0 }, { opacity: 1 }], duration, easing, done);
        return;
      case 3:
        play(el, [{ opacity: 1 }, { opacity: 0 }], duration, easing, function () { hide(el); done(); });
        return;
      case 4:
      case 5: {
        var offset = driveOffset(el, options.direction);
        var away = { transform: base + " translate(" + offset.x + "px, " + offset.y + "px) rotate(" + rotation + "deg)" };
        var home = { transform: base };
        if (fade) { away.opacity = 0; home.opacity = 1; }
        if (kind === 4) {
          show(el);
          play(el, [away, home], duration, easing, done);
        } else {
          play(el, [home, away], duration, easing, function () { hide(el); done(); });
        }
        return;
      }
      case 6:
      case 7:
      case 8:
      case 9: {
        var puff = kind >= 8;
        var small = { transform: base + " scale(" + (puff ? 2 : 0) + ") rotate(" + rotation + "deg)" };
        var full = { transform: base + " scale(1)" };
        if (fade || puff) { small.opacity = 0; full.opacity = 1; }
        if (kind === 6 || kind === 8) {
          show(el);
          play(el, [small, full], duration, easing, done);
        } else {
          play(el, [full, small], duration, easing, function () { hide(el); done(); });
        }
        return;
      }
      case 10:
        show(el);
        play(el, [{ clipPath: wipeClip(options.origin) }, { clipPath: "inset(0 0 0 0)" }], duration, "ease", done);
        return;
      case 11:
        play(el, [{ clipPath: "inset(0 0 0 0)" }, { clipPath: wipeClip(options.origin) }], duration, "ease",
             function () { hide(el); done(); });
        return;
      case 12:
      case 14:
        frames = [{ transform: base }];
        for (var i = 0; i < times; i++) {
          var amount = 20 * (1 - i / times);
          frames.push({ transform: base + (kind === 12 ? " translateY(" + -amount + "px)" : " translateX(" + amount + "px)") });
          frames.push({ transform: base + (kind === 12 ? "" : " translateX(" + -amount + "px)") });
        }
        frames.push({ transform: base });
        play(el, frames, duration, "linear", done);
        return;
      case 13:
        frames = [];
        for (var j = 0; j < times; j++) frames.push({ opacity: 1 }, { opacity: 0.2 });
        frames.push({ opacity: 1 });
        play(el, frames, duration, "linear", done);
        return;
      case 15: {
        var from = base;
        s.x += number(options.left, 0);
        s.y += number(options.top, 0);
        s.deg += number(options.degree, 0);
        el.style.transform = baseTransform(el);
        play(el, [{ transform: from }, { transform: el.style.transform }], duration, easing, done);
        return;
      }
      case 17: {
        var before = { opacity: el.style.opacity === "" ? 1 : number(el.style.opacity, 1),
                       filter: s.filter || "none", transform: el.style.transform || base };
        s.opacity = String(number(options.opacity, 100) / 100);
        s.filter = "blur(" + number(options.blur, 0) + "px) grayscale(" + number(options.grayscale, 0) + "%)";
        var after = { opacity: Number(s.opacity), filter: s.filter,
                      transform: base + " scale(" + number(options.scale, 100) / 100 + ")" };
        el.style.opacity = s.opacity;
        el.style.filter = s.filter;
        el.style.transform = after.transform;
        play(el, [before, after], duration, easing, done);
        return;
      }
      default:
        done();
    }
  }

  window.animation = function (htmlId, kind, delay, options, done) {
    options = options || {};
    var finish = typeof done === "function" ? done : function () {};
    setTimeout(function () {
      playSound(options.sound);
      if (kind === 16) {
        if (options.address) {
          if (options.newWindow) window.open(options.address, "_blank");
          else window.location.href = options.address;
        }
        finish();
        return;
      }
      var el = htmlId ? document.getElementById(htmlId) : null;
      if (!el) {
        finish();
        return;
      }
      run(el, kind, options, finish);
    }, Math.max(0, number(delay, 0)) * 1000);
  };

  window.hideObject = function ($element) {
    $element.each(function () { hide(this); });
  };

  // Coming into and going out of view: the handlers are jQuery events of the element, raised when
  // the element's visibility in the window changes (and once at the start for its first state).
  var watched = [];

  function inView(el) {
    var rect = el.getBoundingClientRect();
    var width = window.innerWidth || document.documentElement.clientWidth;
    var height = window.innerHeight || document.documentElement.clientHeight;
    return rect.bottom > 0 && rect.right > 0 && rect.top < height && rect.left < width;
  }

  function check() {
    for (var i = 0; i < watched.length; i++) {
      var w = watched[i];
      var now = inView(w.el);
      if (now === w.visible) continue;
      w.visible = now;
      $(w.el).trigger(now ? "solvantoCameIntoView" : "solvantoCameOutOfView");
    }
  }

  function watch(el) {
    for (var i = 0; i < watched.length; i++) if (watched[i].el === el) return;
    watched.push({ el: el, visible: null });
  }

  function listen(eventName) {
    return function ($element, handler) {
      $element.each(function () { watch(this); });
      $element.on(eventName, handler);
      setTimeout(check, 0);
    };
  }

  window.addCameIntoViewEvent = listen("solvantoCameIntoView");
  window.addCameOutOfViewEvent = listen("solvantoCameOutOfView");
  window.removeCameIntoViewEvent = function ($element) { $element.off("solvantoCameIntoView"); };
  window.removeCameOutOfViewEvent = function ($element) { $element.off("solvantoCameOutOfView"); };

  var lastScroll = window.pageYOffset || 0;
  $(window).on("scroll", function () {
    var top = window.pageYOffset || document.documentElement.scrollTop || 0;
    if (top < lastScroll) $(window).trigger("scrollUp");
    else if (top > lastScroll) $(window).trigger("scrollDown");
    lastScroll = top;
    check();
  });
  $(window).on("resize", check);

  // A link to an animation ends in "#" and the trigger's element id: arriving by it, or clicking
  // it within the page, starts that animation. The function's name is the id with "-" as "$".
  function startNamed(hash) {
    var name;
    try { name = decodeURIComponent((hash || "").replace(/^#/, "")); } catch (e) { return false; }
    if (!/^[A-Za-z0-9_-]+$/.test(name)) return false;
    var el = document.getElementById(name);
    if (!el || !$(el).hasClass("animationDiv")) return false;
    var run = window["animation" + name.replace(/-/g, "$")];
    if (typeof run !== "function") return false;
    run();
    return true;
  }

  $(window).on("load", function () { startNamed(window.location.hash); });
  $(document).on("click", "a[href*='#']", function () {
    var link = this;
    if (link.protocol !== window.location.protocol || link.host !== window.location.host ||
        link.pathname !== window.location.pathname || link.search !== window.location.search) return;
    startNamed(link.hash);
  });
})(jQuery);
