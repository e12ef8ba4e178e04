/* Videos of exported pages.
   Background videos (class names beginning "videoBackground") play muted, loop and inline, with their poster shown
   until the first frame is there; browsers only start videos by themselves when they are muted.
   A video that should be heard (class "videoNotMuted") starts muted as well and gets its sound at
   the visitor's first gesture on the page (a click, a key, a touch), which browsers require.
   A player of class "clickToStop" starts at a click on its picture and stops at the next; clicks on
   the browser's own controls (the bar at the bottom of a video, the whole of an audio player) are
   left to them. */
(function () {
	"use strict";
	var gestureEvents = ["pointerdown", "keydown", "touchstart"];
	function start(video) {
		var playing = video.play();
		if (playing && typeof playing.catch === "function") playing.catch(function () {});
	}
	function isBackground(video) {
		return Array.prototype.some.call(video.classList, function (name) {
			return name.indexOf("videoBackground") === 0 && name.indexOf("videoBackgroundContainer") !== 0;
		});
	}
	function prepare(video) {
		video.muted = true;
		video.defaultMuted = true;
		video.setAttribute("muted", "");
		video.setAttribute("playsinline", "");
		video.playsInline = true;
		if (isBackground(video)) video.loop = true;
		start(video);
	}
	function unmuteOnGesture() {
		var videos = document.querySelectorAll("video.videoNotMuted");
		if (!videos.length) return;
		function unmute() {
			for (var i = 0; i < videos.length; i++) {
				videos[i].muted = false;
				start(videos[i]);
			}
			gestureEvents.forEach(function (name) { document.removeEventListener(name, unmute, true); });
		}
		gestureEvents.forEach(function (name) { document.addEventListener(name, unmute, true); });
	}
	var controlBarHeight = 40;
	function onControls(player, event) {
		if (!player.controls) return false;
		if (player.tagName === "AUDIO") return true;
		var box = player.getBoundingClientRect();
		return event.clientY > box.bottom - controlBarHeight;
	}
	function clickToStop(player) {
		player.addEventListener("click", function (event) {
			if (onControls(player, event)) return;
			// The browser would toggle a video with controls itself as well.
			event.preventDefault();
			if (player.paused || player.ended) start(player);
			else player.pause();
		});
	}
	function init() {
		var players = document.querySelectorAll("video.clickToStop, audio.clickToStop");
		for (var p = 0; p < players.length; p++) clickToStop(players[p]);
		var videos = document.querySelectorAll("video");
		for (var i = 0; i < videos.length; i++)
			if (isBackground(videos[i]) || videos[i].classList.contains("videoNotMuted")) prepare(videos[i]);
		unmuteOnGesture();
	}
	if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", init);
	else init();
})();
