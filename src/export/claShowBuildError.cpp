#include "claShowBuildError.h"

#include "claBuildErrorReport.h"
#include "claCreateWebsite.h"
#include "claHost.h"

claShowBuildError::claShowBuildError(claCreateWebsite* website, const QString& message, const QString& explanation,
                                     bool showInfoLink)
    : Message(message), Parent(website), Explanation(explanation), ShowInfoLink(showInfoLink) {
  Run();
}

void claShowBuildError::Event_RunInMainThread() {
  claBuildErrorReport report;
  report.message = Message;
  report.explanation = Explanation;
  report.showInfoLink = ShowInfoLink;
  try {
    Host().ShowBuildError(report, nullptr);
  } catch (...) {
    // The waiting build thread resumes with the failure; the run must not go on as if answered.
    if (Parent) Parent->CancelBuild = true;
    throw;
  }
  if (Parent) Parent->CancelBuild = true;
}
