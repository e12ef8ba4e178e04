/*
 * Answers at once and without a display: what a box would show goes to the Qt log, and the value
 * returned is the one that declines, such as false, Cancel, Ignore or an empty path. Nothing waits
 * and no state is kept between calls. Errors and unanswered questions are logged as warnings,
 * plain notes and addresses as info; noquote keeps the texts from being quoted and escaped.
 */
#include "claUserInterface.h"

#include <QDebug>

void claUserInterface::ShowError(const QString& text) { qWarning().noquote() << "Error:" << text; }

void claUserInterface::ShowMessage(const QString& text) { qInfo().noquote() << text; }

void claUserInterface::ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                                        const QString&) {
  qWarning().noquote() << title + QStringLiteral(": ") + message + QLatin1Char(' ') + explanation;
}

void claUserInterface::Beep() {}

bool claUserInterface::ShowQuestion(const QString& message, const QString& explanation, const QString&,
                                    const QString&) {
  // Nobody can answer: the cancel button is the default, and the default is what stands.
  qWarning().noquote() << "Question answered with cancel:" << message + QLatin1Char(' ') + explanation;
  return false;
}

claUserInterface::Choice claUserInterface::ShowChoice(const QString& message, const QString& explanation,
                                                      const QString&, const QString&, const QString&) {
  qWarning().noquote() << "Question answered with cancel:" << message + QLatin1Char(' ') + explanation;
  return Choice::Cancel;
}

// The index of the last caption, the one that cancels: three captions give 2. An empty list gives
// -1, which is no index into it.
int claUserInterface::ShowButtons(const QString& message, const QString& explanation, const QStringList& captions) {
  qWarning().noquote() << "Question answered with cancel:" << message + QLatin1Char(' ') + explanation;
  return int(captions.size()) - 1;
}

// Only the message and the report reach the log; the explanation and the captions are left out.
claUserInterface::ProgramErrorAnswer claUserInterface::ShowProgramError(const ProgramErrorDialog& dialog) {
  qWarning().noquote() << "Program error:" << dialog.Message + QLatin1Char('\n') + dialog.Report;
  return ProgramErrorAnswer::Ignore;
}

QString claUserInterface::ChooseSaveFile(const QString& startFolder, const QString& suggestedName) {
  qWarning().noquote() << "Save dialog answered with cancel:" << startFolder << suggestedName;
  return {};
}

QString claUserInterface::ChooseOpenFile(const QString& fileTypes) {
  qWarning().noquote() << "Open dialog answered with cancel:" << fileTypes;
  return {};
}

QString claUserInterface::ChooseFolder() {
  qWarning().noquote() << "Folder chooser answered with cancel";
  return {};
}

void claUserInterface::OpenUrl(const QUrl& url) { qInfo().noquote() << "Would open" << url.toString(); }

// The call is virtual, so a subclass that overrides only ChooseSaveFile answers this dialog too.
// The check for an earlier export is not asked.
QString claUserInterface::ChooseExportFolder(const QString& startFolder, const QString& suggestedName,
                                             const std::function<bool(const QString&)>&) {
  return ChooseSaveFile(startFolder, suggestedName);
}
