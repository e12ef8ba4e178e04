#include "winProtocol.h"

#include "Multilingual.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<winProtocol> gInstance;
}  // namespace

winProtocol* winProtocol::Instance(bool create) {
  if (!gInstance && create) gInstance = new winProtocol();
  return gInstance.data();
}

winProtocol::winProtocol() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("winProtocol"));
  setWindowTitle(Multilingual::GetString(QStringLiteral("ProtocolWindowTitle")));
  // Lives for the run: closing the window hides it, the next line shows it again with all before.
  setAttribute(Qt::WA_DeleteOnClose, false);
  txtProtocol = new QPlainTextEdit(this);
  txtProtocol->setObjectName(QStringLiteral("txtProtocol"));
  txtProtocol->setReadOnly(true);
  txtProtocol->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(txtProtocol);
  resize(600, 400);
}

void winProtocol::Append(const QString& line) {
  txtProtocol->appendPlainText(line);
  if (!isVisible()) show();
}

QString winProtocol::Text() const { return txtProtocol->toPlainText(); }
