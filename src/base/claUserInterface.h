#pragma once

#include <QString>
#include <functional>
#include <QStringList>
#include <QUrl>

// Message boxes of the program, reached through the host. This base answers without a display:
// it logs what it would show and takes the default button (a question's cancel), so code below
// the windows runs the same in tools, tests and workers. The windowed program installs one that
// shows real boxes; tests install one that records and answers.
class claUserInterface {
 public:
  virtual ~claUserInterface() = default;
  virtual void ShowError(const QString& text);
  // A plain note with one OK button, for news that is no error; returns when it has been closed.
  virtual void ShowMessage(const QString& text);
  // The application-modal error box: stop icon, `message` with `explanation` below it and one
  // button captioned `buttonCaption`; returns when it has been closed.
  virtual void ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                                const QString& buttonCaption);
  virtual void Beep();
  // A modal question with the caution icon: `message`, `explanation` below it, an action button and
  // a cancel button, which is the default (Return cancels). True when the action button was pressed.
  virtual bool ShowQuestion(const QString& message, const QString& explanation, const QString& actionCaption,
                            const QString& cancelCaption);
  // A modal question with the caution icon and three buttons: the action (the default), an
  // alternate action and cancel. Nobody can answer here: Cancel. A line of the explanation that is
  // one word (a key's fingerprint, a digest) is shown whole on one line: the user compares it.
  enum class Choice { Action, Alternate, Cancel };
  virtual Choice ShowChoice(const QString& message, const QString& explanation, const QString& actionCaption,
                            const QString& alternateCaption, const QString& cancelCaption);
  // A modal question with the caution icon and a button for each of `captions`: the first is the
  // default, the last cancels (Escape). Answers the index of the button pressed. Nobody can answer
  // here: the last.
  virtual int ShowButtons(const QString& message, const QString& explanation, const QStringList& captions);

  // The save dialog of an export's target: starts in `startFolder` (when it exists) with
  // `suggestedName`; the chosen path, or empty. Nobody can choose here: empty.
  virtual QString ChooseSaveFile(const QString& startFolder, const QString& suggestedName);
  // The same dialog for a website's export, which also offers to export again into an existing
  // folder that `earlierExport` says holds an earlier export of the site (typing its name would
  // otherwise only open it). The base asks ChooseSaveFile.
  virtual QString ChooseExportFolder(const QString& startFolder, const QString& suggestedName,
                                     const std::function<bool(const QString& folder)>& earlierExport);
  // The open dialog of one file of `fileTypes` (the program's type names, ";"-separated), and the
  // folder chooser; the chosen path, or empty. Nobody can choose here: empty.
  virtual QString ChooseOpenFile(const QString& fileTypes);
  virtual QString ChooseFolder();
  // Opens the address in the system's browser or file manager; here it is only logged.
  virtual void OpenUrl(const QUrl& url);

  // The program error dialog: stop icon, message and explanation, the report that Send would upload,
  // and three buttons. Send is the default button; this base answers Ignore all the same, since a
  // report must never leave the computer without somebody having pressed Send.
  enum class ProgramErrorAnswer { Send, Copy, Ignore };
  struct ProgramErrorDialog {
    QString Message;
    QString Explanation;
    QString Report;
    QString SendCaption;
    QString CopyCaption;
    QString IgnoreCaption;
  };
  virtual ProgramErrorAnswer ShowProgramError(const ProgramErrorDialog& dialog);
};
