#pragma once

#include <Qt>
#include <QtGlobal>
#include <functional>

// What pointer editing on the canvas reads from outside the document: the modifier keys held right
// now (not those an event recorded: a drag asks at every step whether Shift or Control is down)
// and the user's snapping preferences. The application installs its preferences; tests play the
// keys through the source.
struct claPointerInput {
  struct Snapping {
    bool snapIn = true;      // snapping is on (the Control key reverses it)
    qint64 precision = 6;    // the reach of every target, in pixels
    bool templates = true;   // the guides of an area's templates count too
  };
  static Qt::KeyboardModifiers KeyboardModifiers();
  static Snapping SnappingPreferences();

  static inline std::function<Qt::KeyboardModifiers()> KeyboardModifierSource;
  static inline std::function<Snapping()> SnappingSource;
};
