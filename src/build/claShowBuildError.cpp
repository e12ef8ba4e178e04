/*
 * Tells the user that a site build has failed, in a modal box, and then cancels the build. The
 * constructor does the whole job: it stores the texts and calls Run, and the handler builds the
 * box from them.
 */
#include "claShowBuildError.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claBuildErrorDialogGate.h"
#include "claCreateWebsite.h"
#include "claUserInterface.h"
#include "winBuildError.h"

#include <QLabel>
#include "claDialogButton.h"
#include "claLabelLink.h"

claShowBuildError::claShowBuildError(claCreateWebsite* website, const QString& message, const QString& explanation,
                                     bool showInfoLink)
    : Message(message), Parent(website), Explanation(explanation), ShowInfoLink(showInfoLink) {
  // Comes after the members are set, since the handler reads them.
  Run();
}

void claShowBuildError::Event_RunInMainThread() {
  try {
    claBuildErrorDialogGate::WaitForOpenDialog();
    App().UserInterface().Beep();
    winBuildError dialog;
    dialog.staError()->setText(Message);
    dialog.staExplanation()->setText(Multilingual::GetString(QStringLiteral("BuildErrorError")));
    if (!Explanation.isEmpty()) dialog.staExplanation()->setText(Explanation);
    if (ShowInfoLink) dialog.staInfoLink()->show();
    dialog.pusOK()->setEnabled(true);
    dialog.ShowModal();
    dialog.close();
  } catch (...) {
    // The waiting build thread resumes with the failure; the run must not go on as if answered.
    if (Parent) Parent->CancelBuild = true;
    throw;
  }
  // The button pressed is not looked at: every way out of the box cancels the build. The website
  // may be null.
  if (Parent) Parent->CancelBuild = true;
}
