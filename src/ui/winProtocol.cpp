#include "winProtocol.h"

#include "claTextAreaSelectAll.h"

#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>

namespace {
QPointer<winProtocol> gInstance;
}  // namespace

winProtocol* winProtocol::Instance(bool create) {
  if (!gInstance && create) {
    gInstance = new winProtocol();
    gInstance->show();
  }
  return gInstance.data();
}

winProtocol::winProtocol() {
  setObjectName(QStringLiteral("winProtocol"));
  SetClosesOnEscape(true);
  // The same word in every language: the log is for whoever reads debug output.
  setWindowTitle(QStringLiteral("Protocol"));
  setMinimumSize(64, 64);
  txtProtocol = new claTextAreaSelectAll(this);
  txtProtocol->setObjectName(QStringLiteral("txtProtocol"));
  txtProtocol->setReadOnly(true);
  txtProtocol->setAcceptRichText(false);
  txtProtocol->setLineWrapMode(QTextEdit::WidgetWidth);
  txtProtocol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtProtocol->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(txtProtocol);
  resize(kWidth, kHeight);
  // Its own File > Close item (the shortcut): the menu bar lives in another window here.
  AddFileCloseItem();
}

void winProtocol::Append(const QString& line) {
  // Inserted as plain text at the end: QTextEdit::append would read a line that looks like markup
  // as HTML.
  QTextCursor cursor(txtProtocol->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(line + QLatin1Char('\n'), QTextCharFormat());
  QScrollBar* bar = txtProtocol->verticalScrollBar();
  bar->setValue(bar->maximum());
}

QString winProtocol::Text() const { return txtProtocol->Text(); }
