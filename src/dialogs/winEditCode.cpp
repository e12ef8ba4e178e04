#include "winEditCode.h"

#include "Multilingual.h"
#include "claCodeTextArea.h"
#include "claDialogButton.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

winEditCode::winEditCode(const QString& code, QWidget* parent) : claDialogWindow(parent) {
  setWindowTitle(Multilingual::GetString(QStringLiteral("CodePropertyHtmlCode")));
  SetResizeable(true);
  mArea = new claCodeTextArea(this);
  mArea->setObjectName(QStringLiteral("txtCode"));
  mArea->setAcceptRichText(false);
  mArea->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  mArea->setLineWrapMode(QTextEdit::NoWrap);
  mArea->AssignText(code);
  // Captioned by the dialog base when it opens.
  mOK = new claDialogButton(this);
  mCancel = new claDialogButton(this);
  mOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(mCancel);
  buttons->addWidget(mOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mArea, 1);
  layout->addLayout(buttons);
  resize(640, 420);
}

void winEditCode::Event_Open() {
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

std::optional<QString> winEditCode::Run() {
  const claDialogButton* pressed = ShowModal();
  close();
  if (!pressed || pressed != mOK) return std::nullopt;
  return mArea->Text();
}
