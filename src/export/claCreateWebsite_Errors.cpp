// Build errors: reported on the main thread while the build waits.
#include "claCreateWebsite.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claPageTurns.h"
#include "claProject.h"
#include "claShowBuildError.h"
#include "claShowPropertyBuildError.h"

void claCreateWebsite::BuildError(const QString& message, const QString& explanation, bool showInfoLink) {
  // A cancelled run shows nothing more: at most one dialog per run.
  if (CancelBuild) return;
  // The question stops the run, and the pages exported meanwhile would be written after it.
  claPageTurns::OnlyOneAfterTheOther();
  mShowBuildError = std::make_unique<claShowBuildError>(this, message, explanation, showInfoLink);
}

void claCreateWebsite::BuildError(const QString& message, claDynamicVariables* store, const QString& key,
                                  const QString& caption, qint64 type, const QString& defaultValue,
                                  const QString& cueText, const QString& cancelCaption, const QString& explanation) {
  if (CancelBuild) return;
  if (CollectMissingValues && cancelCaption.isEmpty()) {
    // The sheet lists the values in the order the pages meet them.
    if (claPageTurns::AtCommit([=, this] {
          BuildError(message, store, key, caption, type, defaultValue, cueText, cancelCaption, explanation);
        }))
      return;
    QMutexLocker lock(&mErrorsMutex);
    for (const MissingValue& known : mMissingValues)
      if (known.store == store && known.key.compare(key, Qt::CaseInsensitive) == 0) return;
    mMissingValues.push_back({message, store, key, caption, type, defaultValue, cueText, explanation});
    return;
  }
  // The answer goes into the model, which the pages exported meanwhile read.
  claPageTurns::OnlyOneAfterTheOther();
  mShowPropertyBuildError = std::make_unique<claShowPropertyBuildError>(
      this, message, store, key, caption, type, defaultValue, cueText, cancelCaption, explanation);
  // The answer dates the store it went into: the pages' dates are taken again.
  mPageDates.clear();
}

void claCreateWebsite::RequiresAdminPassword() {
  claDynamicVariables& d = Project->Dyn();
  if (!d.GetString(u"AdminPassword").isEmpty()) return;
  BuildError(Multilingual::GetString(QStringLiteral("ProjectMissingAdminPasswordError")), &d,
             QStringLiteral("AdminPassword"), Multilingual::GetString(QStringLiteral("ProjectPropertyAdminPassword")), 0,
             QString(), QString(), QString(), QString());
}

void claCreateWebsite::ReportError(const QString& text) {
  // In the order of the pages: a page's errors join the list when it is committed.
  if (claPageTurns::AtCommit([this, text] { ReportError(text); })) return;
  QMutexLocker lock(&mErrorsMutex);
  mErrors << text;
}

std::vector<claCreateWebsite::MissingValue> claCreateWebsite::MissingValues() const {
  QMutexLocker lock(&mErrorsMutex);
  return mMissingValues;
}

QStringList claCreateWebsite::Errors() const {
  QMutexLocker lock(&mErrorsMutex);
  return mErrors;
}

void claCreateWebsite::ReportWarning(const QString& text) {
  if (claPageTurns::AtCommit([this, text] { ReportWarning(text); })) return;
  QMutexLocker lock(&mErrorsMutex);
  mWarnings << text;
}

QStringList claCreateWebsite::Warnings() const {
  QMutexLocker lock(&mErrorsMutex);
  return mWarnings;
}
