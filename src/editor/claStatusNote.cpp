/*
 * Puts a wrapping label into a main window's status bar and finds it again by searching the bar's
 * direct children, so no pointer to it has to be stored.
 */
#include "claStatusNote.h"

#include <QMainWindow>
#include <QStatusBar>

claStatusNote::claStatusNote(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("staStatusNote"));
  setTextFormat(Qt::PlainText);  // a path or a reason is no markup
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setContentsMargins(4, 2, 4, 2);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

claStatusNote* claStatusNote::Of(const QMainWindow& window) {
  // Searched for rather than asked for with statusBar(), which would create a bar in a window that
  // has none.
  QStatusBar* line = window.findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
  return line ? line->findChild<claStatusNote*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

claStatusNote* claStatusNote::Show(QMainWindow& window, const QString& text) {
  QStatusBar* line = window.statusBar();
  claStatusNote* note = Of(window);
  if (!note) {
    note = new claStatusNote(line);
    line->addWidget(note, 1);
  }
  note->setText(text);
  note->show();
  line->show();
  return note;
}

void claStatusNote::Clear(QMainWindow& window, const QString& text) {
  claStatusNote* note = Of(window);
  // A caller can take back its own message this way: once another text has replaced it, the
  // comparison fails and the newer note stays.
  if (!note || (!text.isEmpty() && note->text() != text)) return;
  window.statusBar()->removeWidget(note);
  note->deleteLater();
}
