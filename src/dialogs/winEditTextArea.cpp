#include "winEditTextArea.h"

#include "Multilingual.h"
#include "claDialogButton.h"

#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextDocument>

winEditTextArea::winEditTextArea(QWidget* parent) : claDialogWindow(parent) {
  setObjectName(QStringLiteral("winEditTextArea"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetResizeable(true);
  setMinimumSize(360, 220);
  mText = new QPlainTextEdit(this);
  mText->setObjectName(QStringLiteral("txtText"));
  mCancel = new claDialogButton(this);
  mCancel->setObjectName(QStringLiteral("pusCancel"));
  mOK = new claDialogButton(this);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setDefault(true);
  resize(484, 300);
}

winEditTextArea::~winEditTextArea() = default;

void winEditTextArea::Event_Open() {
  setWindowTitle(Multilingual::GetString(QStringLiteral("EditTextAreaTitle")));
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

void winEditTextArea::resizeEvent(QResizeEvent* event) {
  const int w = event->size().width();
  const int h = event->size().height();
  mText->setGeometry(20, 14, w - 40, h - 66);
  mCancel->setGeometry(w - 220, h - 40, 108, 20);
  mOK->setGeometry(w - 100, h - 40, 80, 20);
  claDialogWindow::resizeEvent(event);
}

void winEditTextArea::SetText(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  mText->setPlainText(shown);
}

QString winEditTextArea::Text() const {
  // The document's own characters: toPlainText would turn every non-breaking space of the text
  // into a plain one, and the confirmed dialog would store that change unseen.
  QString text = mText->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}
