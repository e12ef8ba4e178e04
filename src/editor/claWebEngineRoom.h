#pragma once

#include <QString>
#include <QtGlobal>

// The web engine (Chromium, behind every web view: the preview, the text editor, the web-based
// editor, help and news) ends the whole process when the system refuses it a thread, and takes the
// documents open in it along. It gets work only while the system leaves it the tasks it needs:
// every web view is made only after Enough said yes. Main thread.
class claWebEngineRoom {
 public:
  // Tasks (threads and processes) that the engine starts for the first view of the process and its
  // first page, and for each later one (its page's renderer): about 34 and 15 were counted, with
  // room for the threads its pools add while pages load.
  static constexpr qint64 kFirstViewTasks = 48;
  static constexpr qint64 kLaterViewTasks = 24;

  // Whether a web view may be made now, with `besides` tasks more that other work (a build) takes
  // while it starts. When not, `reason` (if given) gets the words for the user: how many the
  // system leaves, how many are needed, that nothing was changed and what to do.
  static bool Enough(qint64 besides = 0, QString* reason = nullptr);
  // The tasks a view made now needs (the first view of the process needs more).
  static qint64 Needed();
  // A view was made: the engine's own threads run from now on.
  static void ViewMade();
};
