#pragma once

#include <QLabel>
#include <QString>

class QMainWindow;

// A note in a window's status line that stays until it is cleared (the autosave's "the copy was
// not written ... Reason: ..."): word-wrapped, so that a long note takes more lines and the status
// line grows by them rather than cutting the note before its reason, as a status message's one
// line does. One note a window; a new one replaces the text. Main thread.
class claStatusNote : public QLabel {
  Q_OBJECT
 public:
  // Shows `text` in `window`'s status line; answers the note.
  static claStatusNote* Show(QMainWindow& window, const QString& text);
  // Removes the note when it shows `text` (any note when `text` is empty).
  static void Clear(QMainWindow& window, const QString& text = {});
  // The note `window` shows; none when it shows none.
  static claStatusNote* Of(const QMainWindow& window);

  bool hasHeightForWidth() const override { return true; }

 private:
  explicit claStatusNote(QWidget* parent);
};
