#pragma once

#include <QString>

class QDir;

// The window needs a display. Without one (DISPLAY unset, or a server that cannot be reached) Qt's
// platform cannot start, and Qt ends the process with an abort and a core dump after several lines
// about plugins. While a claDisplayWatch lives (made just before the application object, dropped
// right after it), that end is one line instead, naming the commands that need no display, and
// the status 1; the platform's own messages of the start are held back and, when the start
// succeeds, passed on as they came. Main thread, before any other thread logs.
class claDisplayWatch {
 public:
  claDisplayWatch();
  ~claDisplayWatch();
  claDisplayWatch(const claDisplayWatch&) = delete;
  claDisplayWatch& operator=(const claDisplayWatch&) = delete;

  static constexpr int kNoDisplay = 1;
  // The line printed on standard error: in the user's language (the locale's) once a watch was
  // made beside the program's data folder, else in English.
  static QString Line();
  // The line as the table of the user's language in `multilingualFolder` words it.
  static QString LineIn(const QDir& multilingualFolder);
};
