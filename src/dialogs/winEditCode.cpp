/*
 * Lets the user edit a piece of code in a modal plain-text dialog and returns the text, or nothing
 * without an OK. An instance can be run directly, or Edit can be called, which takes the shared
 * instance, loads it, runs it and then gives it up. mRunning marks the time inside ShowModal and
 * keeps a nested Edit out.
 */
#include "winEditCode.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claTextAreaSelectAll.h"

#include <QFontDatabase>
#include <QTextDocument>
#include <QHBoxLayout>
#include <QVBoxLayout>

// A QPointer turns null by itself when the dialog is destroyed, for example together with its
// parent, so Shared then builds a new one.
QPointer<winEditCode> winEditCode::sShared;

winEditCode::winEditCode(const QString& code, QWidget* parent) : claDialogWindow(parent) {
  setWindowTitle(Multilingual::GetString(QStringLiteral("EditCodeTitle")));
  SetResizeable(true);
  mArea = new claTextAreaSelectAll(this);
  mArea->setObjectName(QStringLiteral("txtCode"));
  mArea->setAcceptRichText(false);
  mArea->setTabChangesFocus(false);
  mArea->setLineWrapMode(QTextEdit::WidgetWidth);
  mArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font(Multilingual::GetString(QStringLiteral("EditCodeEditorFont")));
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(12);
  mArea->setFont(font);
  mArea->AssignText(code);
  // Captioned by the dialog base when it opens.
  mOK = new claDialogButton(this);
  mOK->setObjectName(QStringLiteral("pusOK"));
  mOK->setFixedSize(80, 20);
  mCancel = new claDialogButton(this);
  mCancel->setObjectName(QStringLiteral("pusCancel"));
  mCancel->setFixedSize(108, 20);
  mOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(mCancel);
  buttons->addWidget(mOK);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->addWidget(mArea, 1);
  layout->addLayout(buttons);
  setMinimumSize(500, 400);
  resize(719, 412);
}

void winEditCode::Event_Open() {
  SetActionButton(mOK);
  SetCancelButton(mCancel);
}

std::optional<QString> winEditCode::Run() {
  mRunning = true;
  const claDialogButton* pressed = ShowModal();
  mRunning = false;
  close();
  if (!pressed || pressed != mOK) return std::nullopt;
  return mArea->Text();
}

winEditCode& winEditCode::Shared(QWidget* parent) {
  if (!sShared) sShared = new winEditCode(QString(), parent);
  return *sShared;
}

std::optional<QString> winEditCode::Edit(const QString& code, const QString& title, QWidget* parent) {
  // This test comes before the text is assigned; otherwise a nested call would replace the code
  // the user is still editing.
  if (sShared && sShared->mRunning) return std::nullopt;
  winEditCode& dialog = Shared(parent);
  dialog.setWindowTitle(title.isEmpty() ? Multilingual::GetString(QStringLiteral("EditCodeTitle")) : title);
  dialog.mArea->AssignText(code);
  // Keeps undo from stepping back past the code that was just loaded.
  dialog.mArea->document()->clearUndoRedoStacks();
  const std::optional<QString> edited = dialog.Run();
  // The next use builds a fresh dialog.
  if (sShared == &dialog) {
    sShared = nullptr;
    // Deletion waits for the event loop, so events still pending for the dialog find it alive.
    dialog.deleteLater();
  }
  return edited;
}
