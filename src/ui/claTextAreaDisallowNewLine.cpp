#include "claTextAreaDisallowNewLine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>

claTextAreaDisallowNewLine::claTextAreaDisallowNewLine(QWidget* parent) : claTextAreaSelectAll(parent) {
  setAcceptRichText(false);
  setTabChangesFocus(true);
}

QString claTextAreaDisallowNewLine::WithoutLineEnds(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : out)
    if (c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029)) c = u' ';
  return out;
}

void claTextAreaDisallowNewLine::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QApplication::beep();
    event->accept();
    return;
  }
  claTextAreaSelectAll::keyPressEvent(event);
}

void claTextAreaDisallowNewLine::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  insertPlainText(WithoutLineEnds(source->text()));
}
