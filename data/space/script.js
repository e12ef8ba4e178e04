/* Slide-show areas of an exported page (jQuery, linked before this script).

   The page export writes each slide-show area as:
     <div class="pageArea… spaceItem multiSpaceAnimationType_<kind> [multiSpaceHideControls] [diashowSpeed_<n>]">
       [background video container]
       <div class="pageAreaContent…">
         <div class="space… space spaceNo_0">…</div>
         <div class="space… space spaceNo_1" style="display:none;">…</div> …
         <img … class="… spaceNavigationRight …">   the back button, at the left edge
         <img … class="… spaceNavigationLeft …">    the forward button, at the right edge
         <div class="multiSpacePages" …>
           <div class="multiSpacePagesItem spaceNo_0 multiSpacePagesItemSelected" style="border-color:C; background-color:C;"></div> …
         </div>
       </div>
     </div>
   <kind> is slideLeft, slideUp, slideRight, slideDown or fade; anything else changes slides at once.
   diashowSpeed_<n>: the show moves on by itself every n seconds (at least one); a click on a button
   or a dot starts the period again. Forward from the last slide comes back to the first, back from
   the first goes to the last, and a dot shows its slide. The selected dot takes the fill colour
   that the first dot was written with. */
(function ($) {
	"use strict";

	var DURATION = 600;
	var KINDS = { slideLeft: 1, slideUp: 1, slideRight: 1, slideDown: 1, fade: 1 };

	// The text after `prefix` in one of the element's classes, or null.
	function classValue(element, prefix) {
		var classes = (element.getAttribute("class") || "").split(/\s+/);
		for (var i = 0; i < classes.length; i++)
			if (classes[i].indexOf(prefix) === 0) return classes[i].substring(prefix.length);
		return null;
	}

	function SlideShow(area) {
		var $area = $(area);
		var $layers = $area.children("div");
		var $spaces = $layers.children(".space");
		if ($spaces.length === 0) return;
		var $content = $spaces.first().parent();
		var $back = $content.children("img.spaceNavigationRight");
		var $forward = $content.children("img.spaceNavigationLeft");
		var $dots = $content.children(".multiSpacePages").children(".multiSpacePagesItem");
		var kind = classValue(area, "multiSpaceAnimationType_");
		if (!KINDS.hasOwnProperty(kind)) kind = "";

		var numbers = [];
		$spaces.each(function () { numbers.push(classValue(this, "spaceNo_")); });
		var current = 0;
		$spaces.each(function (i) { if (this.style.display !== "none") { current = i; return false; } });

		var $selected = $dots.filter(".multiSpacePagesItemSelected").first();
		var fill = $selected.length ? $selected.css("background-color") : "";
		if (!fill && $dots.length) fill = $dots.first().css("border-top-color");

		function selectDot(index) {
			$dots.removeClass("multiSpacePagesItemSelected").css("background-color", "");
			$dots.filter(function () { return classValue(this, "spaceNo_") === numbers[index]; })
				.addClass("multiSpacePagesItemSelected").css("background-color", fill);
		}

		function finish($space) {
			$space.css({ left: "", top: "", opacity: "" });
		}

		// Shows slide `target`; direction 1 moves on, -1 moves back (it decides where a slide
		// comes in from).
		function show(target, direction) {
			if (target === current || target < 0 || target >= $spaces.length) return;
			$spaces.stop(true, true);
			var $from = $spaces.eq(current);
			var $to = $spaces.eq(target);
			current = target;
			selectDot(target);
			var width = $content.innerWidth() || $from.outerWidth();
			var height = $content.innerHeight() || $from.outerHeight();
			var property = null;
			var distance = 0;
			if (kind === "slideLeft" || kind === "slideRight") {
				property = "left";
				distance = (kind === "slideLeft" ? width : -width) * direction;
			} else if (kind === "slideUp" || kind === "slideDown") {
				property = "top";
				distance = (kind === "slideUp" ? height : -height) * direction;
			}
			if (property) {
				var overflow = $content[0].style.overflow;
				$content.css("overflow", "hidden");
				var start = {}, outgoing = {}, home = {};
				start[property] = distance;
				outgoing[property] = -distance;
				home[property] = 0;
				$to.css(start).show();
				$from.animate(outgoing, DURATION, function () { $from.hide(); finish($from); });
				$to.animate(home, DURATION, function () { finish($to); $content.css("overflow", overflow); });
			} else if (kind === "fade") {
				$from.fadeOut(DURATION, function () { finish($from); });
				$to.fadeIn(DURATION, function () { finish($to); });
			} else {
				$from.hide();
				$to.show();
			}
		}

		function step(direction) {
			var count = $spaces.length;
			show((current + direction + count) % count, direction);
		}

		var speed = classValue(area, "diashowSpeed_");
		var timer = null;
		function restartTimer() {
			if (speed === null || $spaces.length < 2) return;
			var seconds = parseFloat(speed);
			if (!(seconds >= 1)) seconds = 1;
			if (timer !== null) window.clearInterval(timer);
			timer = window.setInterval(function () { step(1); }, seconds * 1000);
		}

		$back.on("click", function (event) { event.preventDefault(); step(-1); restartTimer(); });
		$forward.on("click", function (event) { event.preventDefault(); step(1); restartTimer(); });
		$dots.on("click", function (event) {
			event.preventDefault();
			var number = classValue(this, "spaceNo_");
			var target = $.inArray(number, numbers);
			if (target < 0) return;
			show(target, target > current ? 1 : -1);
			restartTimer();
		});
		restartTimer();
	}

	$(function () {
		$(".spaceItem").each(function () { SlideShow(this); });
	});
})(jQuery);
