#include "claDialogUserInterface.h"

#include "claControlServices.h"
#include "claExportFolderDialog.h"
#include "claFileTypes.h"
#include "winProgramError.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace {
// A message is no window of the program's own: closing it must not end the program when no other
// window is up. A file named at the start that does not open leaves none while its message shows,
// and the start window comes once the message was read.
void KeepProgramOnClose(QMessageBox& box) { box.setAttribute(Qt::WA_QuitOnClose, false); }

// A box shows its texts as given: a server's words in a message ("<b>", "<img src=...>") are
// never read as markup. `informativeRich`: the explanation is markup made here, escaped.
void PlainTexts(QMessageBox& box, bool informativeRich = false) {
  box.setTextFormat(Qt::PlainText);
  if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
    informative->setTextFormat(informativeRich ? Qt::RichText : Qt::PlainText);
}

bool OneWord(const QString& line) {
  return !line.isEmpty() && std::none_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSpace(); });
}

// The explanation with each line that is one word kept unbroken, where the box's line breaking
// would split a fingerprint at a "/" of its base64. Rich text only where such a line is, so that
// every other text shows exactly as given.
QString UnbrokenWords(const QString& text) {
  const QStringList lines = text.split(u'\n');
  if (std::none_of(lines.cbegin(), lines.cend(), OneWord)) return text;
  QString html = QStringLiteral("<qt>");
  QStringList plain;
  const auto flush = [&] {
    if (plain.isEmpty()) return;
    html += QStringLiteral("<div>") + plain.join(QStringLiteral("<br>")) + QStringLiteral("</div>");
    plain.clear();
  };
  for (const QString& line : lines) {
    if (!OneWord(line)) {
      plain << line.toHtmlEscaped();
      continue;
    }
    flush();
    html += QStringLiteral("<div style=\"white-space:nowrap\">") + line.toHtmlEscaped() + QStringLiteral("</div>");
  }
  flush();
  return html + QStringLiteral("</qt>");
}
}  // namespace

void claDialogUserInterface::ShowError(const QString& text) {
  if (Unattended()) return claUserInterface::ShowError(text);
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
  KeepProgramOnClose(box);
  PlainTexts(box);
  box.exec();
}

void claDialogUserInterface::ShowMessage(const QString& text) {
  if (Unattended()) return claUserInterface::ShowMessage(text);
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
  KeepProgramOnClose(box);
  PlainTexts(box);
  box.exec();
}

void claDialogUserInterface::Beep() { QApplication::beep(); }

void claDialogUserInterface::ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                                        const QString& buttonCaption) {
  if (Unattended()) return claUserInterface::ShowErrorMessage(title, message, explanation, buttonCaption);
  QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::NoButton);
  KeepProgramOnClose(box);
  box.setInformativeText(explanation);
  PlainTexts(box);
  box.setDefaultButton(box.addButton(buttonCaption, QMessageBox::AcceptRole));
  box.exec();
}

bool claDialogUserInterface::ShowQuestion(const QString& message, const QString& explanation, const QString& actionCaption,
                                    const QString& cancelCaption) {
  if (Unattended()) return claUserInterface::ShowQuestion(message, explanation, actionCaption, cancelCaption);
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), message, QMessageBox::NoButton);
  KeepProgramOnClose(box);
  box.setInformativeText(explanation);
  PlainTexts(box);
  QPushButton* action = box.addButton(actionCaption, QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(cancelCaption, QMessageBox::RejectRole);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == action;
}

namespace {
// The caution box of a question with buttons of its own: `explanation` below the message, its
// one-word lines whole.
void SetUpCaution(QMessageBox& box, const QString& explanation) {
  KeepProgramOnClose(box);
  const QString shown = UnbrokenWords(explanation);
  box.setInformativeText(shown);
  PlainTexts(box, shown != explanation);
}
}  // namespace

claUserInterface::Choice claDialogUserInterface::ShowChoice(const QString& message, const QString& explanation,
                                                            const QString& actionCaption, const QString& alternateCaption,
                                                            const QString& cancelCaption) {
  if (Unattended()) return claUserInterface::ShowChoice(message, explanation, actionCaption, alternateCaption, cancelCaption);
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), message, QMessageBox::NoButton);
  SetUpCaution(box, explanation);
  QPushButton* action = box.addButton(actionCaption, QMessageBox::AcceptRole);
  QPushButton* alternate = box.addButton(alternateCaption, QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(cancelCaption, QMessageBox::RejectRole);
  box.setDefaultButton(action);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == action) return Choice::Action;
  if (box.clickedButton() == alternate) return Choice::Alternate;
  return Choice::Cancel;
}

int claDialogUserInterface::ShowButtons(const QString& message, const QString& explanation,
                                        const QStringList& captions) {
  if (Unattended()) return claUserInterface::ShowButtons(message, explanation, captions);
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), message, QMessageBox::NoButton);
  SetUpCaution(box, explanation);
  QList<QAbstractButton*> buttons;
  for (qsizetype i = 0; i < captions.size(); ++i)
    buttons << box.addButton(captions[i], i + 1 == captions.size() ? QMessageBox::RejectRole : QMessageBox::ActionRole);
  if (buttons.isEmpty()) return -1;
  box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
  box.setEscapeButton(buttons.last());
  box.exec();
  const qsizetype pressed = buttons.indexOf(box.clickedButton());
  return pressed >= 0 ? int(pressed) : int(buttons.size()) - 1;
}

claUserInterface::ProgramErrorAnswer claDialogUserInterface::ShowProgramError(const ProgramErrorDialog& dialog) {
  if (Unattended()) return claUserInterface::ShowProgramError(dialog);
  return winProgramError::Ask(dialog);
}

QString claDialogUserInterface::ChooseSaveFile(const QString& startFolder, const QString& suggestedName) {
  if (Unattended()) return claUserInterface::ChooseSaveFile(startFolder, suggestedName);
  const QString start = QDir(claControlServices::StartFolder(startFolder, false)).filePath(suggestedName);
  // The export asks its own question about a folder that holds files; the dialog's question about
  // replacing a file would come first and say something else.
  return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), start, QString(), nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

QString claDialogUserInterface::ChooseExportFolder(const QString& startFolder, const QString& suggestedName,
                                                  const std::function<bool(const QString&)>& earlierExport) {
  if (Unattended()) return claUserInterface::ChooseExportFolder(startFolder, suggestedName, earlierExport);
  const QString start = QDir(claControlServices::StartFolder(startFolder, false)).filePath(suggestedName);
  claExportFolderDialog dialog(QApplication::activeWindow(), start, earlierExport);
  return dialog.exec() == QDialog::Accepted ? dialog.Chosen() : QString();
}

QString claDialogUserInterface::ChooseOpenFile(const QString& fileTypes) {
  if (Unattended()) return claUserInterface::ChooseOpenFile(fileTypes);
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                      claFileTypes::NameFilter(fileTypes));
}

QString claDialogUserInterface::ChooseFolder() {
  if (Unattended()) return claUserInterface::ChooseFolder();
  return QFileDialog::getExistingDirectory(QApplication::activeWindow());
}

void claDialogUserInterface::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }
