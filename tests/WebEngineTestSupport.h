#pragma once

#include "support/claWaitFor.h"

#include <QImage>
#include <QTest>
#include <QWidget>
#include <utility>

// Whether tests may show a real web view. The web engine's own code frees some of its objects with
// sizes AddressSanitizer cannot match (it is not built with the sanitizer), so the sanitizer build
// leaves web views out.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kWebViewTests = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kWebViewTests = false;
#else
inline constexpr bool kWebViewTests = true;
#endif
#else
inline constexpr bool kWebViewTests = true;
#endif

// How long a page of the web engine may take to load or answer: its processes start slowly on a
// loaded machine.
inline constexpr claTimeout kPageWait = kPageLoad;

// A picture of `widget` once two grabs in a row show it alike (what a web view paints reaches its
// widget a little later, from another process), or the last grab when it kept changing until the
// deadline; for looking at a run by eye, never for an assertion.
inline QImage GrabWhenStill(QWidget& widget, claTimeout timeout = kWindowShown) {
  QImage before, now;
  WaitFor(
      [&] {
        before = std::exchange(now, widget.grab().toImage());
        return !now.isNull() && now == before;
      },
      timeout, "the widget's picture to stay the same");
  return now;
}
