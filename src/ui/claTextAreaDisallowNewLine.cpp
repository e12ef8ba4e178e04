#include "claTextAreaDisallowNewLine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

claTextAreaDisallowNewLine::claTextAreaDisallowNewLine(QWidget* parent) : claTextAreaSelectAll(parent) {
  setAcceptRichText(false);
  setTabChangesFocus(true);
  connect(this, &QTextEdit::textChanged, this, [this] {
    if (mCleaning) return;
    CleanLineEnds();
    Q_EMIT TextChange();
  });
}

void claTextAreaDisallowNewLine::CleanLineEnds() {
  // Each line end is one character of the document (a block break or a line separator) and
  // becomes one blank, so the positions of the selection stay valid.
  const QString lineSeparator(QChar::LineSeparator);
  if (document()->blockCount() < 2 && !document()->toRawText().contains(lineSeparator)) return;
  const QTextCursor selection = textCursor();
  const int anchor = selection.anchor();
  const int position = selection.position();
  mCleaning = true;
  QTextCursor cursor(document());
  cursor.joinPreviousEditBlock();
  for (QTextBlock block = document()->firstBlock(); block.isValid() && block.next().isValid();) {
    cursor.setPosition(block.position() + block.length() - 1);
    cursor.setPosition(block.position() + block.length(), QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral(" "));
    block = cursor.block();
  }
  for (QTextCursor found = document()->find(lineSeparator); !found.isNull(); found = document()->find(lineSeparator, found))
    found.insertText(QStringLiteral(" "));
  cursor.endEditBlock();
  QTextCursor restored(document());
  restored.setPosition(std::min(anchor, document()->characterCount() - 1));
  restored.setPosition(std::min(position, document()->characterCount() - 1), QTextCursor::KeepAnchor);
  setTextCursor(restored);
  mCleaning = false;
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
