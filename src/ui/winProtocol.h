#pragma once

#include <QWidget>

class QPlainTextEdit;

// The protocol log: a window with the lines the program writes while the debug preference is on.
// One per run, made at the first line and kept (closing only hides it). Main thread only.
class winProtocol : public QWidget {
  Q_OBJECT
 public:
  // The log window; made (not shown) when `create` and there is none yet, else null when none.
  static winProtocol* Instance(bool create);
  // Appends `line` after the lines before it and shows the window.
  void Append(const QString& line);
  QString Text() const;

 private:
  winProtocol();
  QPlainTextEdit* txtProtocol;
};
