/* Exported pages run code when the window has loaded with $(window).load(function(){...}), the
   form older jQuery versions offered. jQuery 3 reads .load(function) as an AJAX call; this restores
   the event form and leaves every other use of .load to jQuery. */
(function ($) {
	"use strict";
	var ajaxLoad = $.fn.load;
	$.fn.load = function (handler) {
		if (typeof handler === "function" && arguments.length === 1) {
			var self = this;
			if (self[0] === window && document.readyState === "complete") {
				window.setTimeout(function () { handler.call(window, $.Event("load")); }, 0);
				return self;
			}
			return self.on("load", handler);
		}
		return ajaxLoad.apply(this, arguments);
	};
})(jQuery);
