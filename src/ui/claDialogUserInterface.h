#pragma once

#include "claUserInterface.h"

#include <atomic>

// The program's message boxes as real windows (QMessageBox), installed by the application.
class claDialogUserInterface : public claUserInterface {
 public:
  void ShowError(const QString& text) override;
  void ShowMessage(const QString& text) override;
  void ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                        const QString& buttonCaption) override;
  void Beep() override;
  Choice ShowChoice(const QString& message, const QString& explanation, const QString& actionCaption,
                    const QString& alternateCaption, const QString& cancelCaption) override;
  int ShowButtons(const QString& message, const QString& explanation, const QStringList& captions) override;
  bool ShowQuestion(const QString& message, const QString& explanation, const QString& actionCaption,
                    const QString& cancelCaption) override;
  ProgramErrorAnswer ShowProgramError(const ProgramErrorDialog& dialog) override;
  QString ChooseSaveFile(const QString& startFolder, const QString& suggestedName) override;
  QString ChooseExportFolder(const QString& startFolder, const QString& suggestedName,
                             const std::function<bool(const QString& folder)>& earlierExport) override;
  QString ChooseOpenFile(const QString& fileTypes) override;
  QString ChooseFolder() override;
  void OpenUrl(const QUrl& url) override;
  // From now on no box or chooser is shown (the desktop session ends the program and nobody is
  // left to answer): each is answered as the base answers it, with what it said in the log.
  void SetUnattended() { mUnattended = true; }
  bool Unattended() const { return mUnattended.load(); }

 private:
  std::atomic<bool> mUnattended{false};
};
