#pragma once

#include "claWindowMenuWindow.h"

class claTextAreaSelectAll;

// The protocol log: a window with the lines the program writes while the debug preference is on.
// There is no log file: the log is this window's text, and closing the window destroys it with
// its lines; the next line makes a new, empty window. At most one exists. Lines are plain text,
// whatever they hold (they come from servers and web pages). Main thread only.
class winProtocol : public claWindowMenuWindow {
  Q_OBJECT
 public:
  // The log window; made and shown when `create` and there is none, else null when none.
  static winProtocol* Instance(bool create);
  // Appends `line` and a line end after the lines before it; earlier text is not rewritten, and
  // the window is not brought to the front.
  void Append(const QString& line);
  QString Text() const;
  claTextAreaSelectAll* txtProtocol = nullptr;

  static constexpr int kWidth = 674;
  static constexpr int kHeight = 456;

 protected:
  bool Event_DontRememberSize() override { return true; }

 private:
  winProtocol();
};
