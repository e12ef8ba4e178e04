/*
 * Asks the user for one missing or wrong setting and takes over the answer. Constructing the
 * object runs Event_RunInMainThread, which builds the dialog's data with Report, shows it and
 * passes a given value to Apply. Report and Apply are static and accept a null website, so a
 * caller with several settings can use them without this dialog. The value checks and the
 * completion of addresses belong together: what IsUsablePageUrl accepts is what NormalisePageUrl
 * later completes.
 */
#include "claShowPropertyBuildError.h"

#include "Multilingual.h"
#include "claBuildErrorReport.h"
#include "claHost.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claLink.h"
#include "claCanvasView.h"
#include "claCaptcha.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QDateTime>
#include <QUrl>

claShowPropertyBuildError::claShowPropertyBuildError(claCreateWebsite* website, const QString& message,
                                                     claDynamicVariables* store, const QString& key,
                                                     const QString& caption, qint64 type,
                                                     const QString& defaultValue, const QString& cueText,
                                                     const QString& cancelCaption, const QString& explanation)
    : Type(type),
      PropertyName(caption),
      TheProperty(key),
      Dyn(store),
      Message(message),
      Parent(website),
      Default(defaultValue),
      CueText(cueText),
      CancelButtonCaption(cancelCaption),
      Explanation(explanation) {
  // Last, because the report is built from the members initialised above.
  Run();
}

QString claShowPropertyBuildError::NormalisePageUrl(const QString& value) {
  QString url = claLink::WithOwnScheme(value);
  // A typed address without a scheme gets the secure one; a site that only speaks http can be
  // given with its scheme.
  if (!url.startsWith(u"http://", Qt::CaseInsensitive) && !url.startsWith(u"https://", Qt::CaseInsensitive))
    url.prepend(u"https://");
  if (url.endsWith(u'/')) url.chop(1);
  return url;
}

// The characters are checked in the value as typed, but the address is parsed in its completed
// form: without a scheme, QUrl would read "example.org" as a path and find no host. So
// "example.org/shop" can pass, while "example.org/?a=1" is refused for its query.
bool claShowPropertyBuildError::IsUsablePageUrl(const QString& value) {
  if (value.isEmpty()) return false;
  for (const QChar c : value)
    if (c.isSpace() || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'\\' ||
        c.category() == QChar::Other_Control)
      return false;
  // Strict mode makes QUrl reject malformed input that its default mode would try to repair.
  const QUrl url(NormalisePageUrl(value), QUrl::StrictMode);
  return url.isValid() && !url.host().isEmpty() && url.query().isEmpty() && url.fragment().isEmpty();
}

// Matches anywhere in the key and ignores case, so a new setting's name alone decides:
// "MailPassword" would be masked and kept out of the undo journal.
bool claShowPropertyBuildError::IsSecretKey(const QString& key) {
  return key.contains(u"Password", Qt::CaseInsensitive) || key.contains(u"PrivateKey", Qt::CaseInsensitive);
}

namespace {
bool IsCaptchaKey(const QString& key) {
  return key.compare(QString::fromUtf16(claCaptcha::kReCaptchaPublicKey), Qt::CaseInsensitive) == 0 ||
         key.compare(QString::fromUtf16(claCaptcha::kReCaptchaPrivateKey), Qt::CaseInsensitive) == 0;
}
}  // namespace

claBuildErrorReport claShowPropertyBuildError::Report(const claCreateWebsite* website, const QString& message,
                                                      const QString& key, const QString& caption,
                                                      const QString& defaultValue, const QString& cueText,
                                                      const QString& cancelCaption, const QString& explanation) {
  claBuildErrorReport report;
  report.message = message;
  report.explanation = explanation;
  report.asksValue = true;
  report.caption = caption;
  report.secret = IsSecretKey(key);
  if (key.compare(u"PageUrl", Qt::CaseInsensitive) == 0) {
    // The check sees the typed text, before Apply completes it, so it has to accept an address
    // without a scheme.
    report.valueCheck = &IsUsablePageUrl;
    if (website && website->Publish) report.title = Multilingual::GetString(QStringLiteral("PublishPageUrlTitle"));
  }
  // A site key goes into the page and the scripts' PHP strings as it stands: only what the
  // service issues is taken.
  if (IsCaptchaKey(key)) report.valueCheck = &claCaptcha::IsValidKey;
  // An earlier answer wins over the default even when it is empty, since its presence is tested
  // and not its content.
  report.cancelCaption = cancelCaption;
  // What the user typed for the same setting earlier in this run comes back.
  report.defaultValue = website && website->HasLastBuildErrorData(key) ? website->LastBuildErrorData(key) : defaultValue;
  report.cueText = cueText;
  return report;
}

void claShowPropertyBuildError::Apply(claCreateWebsite* website, claDynamicVariables* store, const QString& key,
                                      qint64 type, QString value, bool openStep) {
  // Completed and trimmed before it is remembered, so that a later report, and the store, get the
  // same final form.
  if (key.compare(u"PageUrl", Qt::CaseInsensitive) == 0) value = NormalisePageUrl(value);
  if (IsCaptchaKey(key)) value = value.trimmed();
  if (website) website->SetLastBuildErrorData(key, value);
  // With any other type, or without a store, the value is only remembered by the run and the
  // document's settings stay as they were.
  if (type == 0 && store) {
    claProject* project = claProject::Of(*store);
    if (IsSecretKey(key)) {
      // A password in the undo journal would be kept in clear beside the project; it is stored
      // without an undo step.
      store->Assign(key, value);
      store->SetModified(true);
    } else {
      // The step is closed before the value is set, so the change falls into a new one. A caller
      // storing several values closes it once itself and passes false.
      if (openStep && project && project->UndoManager())
        project->UndoManager()->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
      store->SetValue(key, value);
    }
    // claDate counts seconds, hence the division: 1700000000500 ms becomes 1700000000.5.
    store->Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
  }
  // The editor is told whatever the type, even if nothing was stored; a project without an editor
  // is skipped.
  if (website && website->Project && website->Project->Editor) website->Project->Editor->CallSetSaveChanges();
}

void claShowPropertyBuildError::Event_RunInMainThread() {
  try {
    const claBuildErrorReport report =
        Report(Parent, Message, TheProperty, PropertyName, Default, CueText, CancelButtonCaption, Explanation);
    QString value;
    Answer = Host().ShowBuildError(report, &value);
    // Answer is kept before this test, so a caller can still tell the ways of closing apart after
    // the run was flagged as cancelled.
    if (Answer != claBuildErrorAnswer::Given) {
      if (Parent) Parent->CancelBuild = true;
      return;
    }
    Apply(Parent, Dyn, TheProperty, Type, value, true);
  } catch (...) {
    // Covers failures while storing as well as while showing: the run is flagged before the
    // exception goes on.
    if (Parent) Parent->CancelBuild = true;
    throw;
  }
}
