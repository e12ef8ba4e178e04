#pragma once

#include "claMainThreadExecutor.h"

#include "claBuildErrorReport.h"

#include <QString>

class claCreateWebsite;
class claDynamicVariables;

// A build-error report about a missing or wrong setting: the user types the value on the main
// thread while the reporting build thread waits. OK stores it (and remembers it for the rest of the
// run); any other way of closing cancels the build run, and Answer tells which way it was, for a
// caller whose cancel button goes on ("Ignore"). Constructing the object shows the report.
class claShowPropertyBuildError : public claMainThreadExecutor {
 public:
  claShowPropertyBuildError(claCreateWebsite* website, const QString& message, claDynamicVariables* store,
                            const QString& key, const QString& caption, qint64 type, const QString& defaultValue,
                            const QString& cueText, const QString& cancelCaption, const QString& explanation);

  qint64 Type = 0;
  QString PropertyName;  // the field's label
  QString TheProperty;   // the key
  claDynamicVariables* Dyn = nullptr;  // not owned
  QString Message;
  claCreateWebsite* Parent = nullptr;  // not owned
  QString Default;
  QString CueText;
  QString CancelButtonCaption;
  QString Explanation;
  // How the user left the report; Declined until it was shown.
  claBuildErrorAnswer Answer = claBuildErrorAnswer::Declined;

  // "PageUrl" as a full address: a scheme in front when it has none, one trailing "/" removed.
  static QString NormalisePageUrl(const QString& value);
  // Whether a typed site address can be used: a web address with a host, nothing in it that a
  // page would have to escape.
  static bool IsUsablePageUrl(const QString& value);
  // Keys whose values are secrets: typed masked, and kept out of the undo journal.
  static bool IsSecretKey(const QString& key);

  // The report that asks for the setting `key`: its field checks the value as the setting needs,
  // and holds what the user typed for it earlier in the run of `website`, else `defaultValue`.
  static claBuildErrorReport Report(const claCreateWebsite* website, const QString& message, const QString& key,
                                    const QString& caption, const QString& defaultValue, const QString& cueText,
                                    const QString& cancelCaption, const QString& explanation);
  // Takes a confirmed `value` for `key`: completed as the setting needs, remembered for the run,
  // and with `type` 0 stored (a secret without an undo step; anything else inside a new undo step
  // when `openStep`, else inside the one open); the document is marked changed.
  static void Apply(claCreateWebsite* website, claDynamicVariables* store, const QString& key, qint64 type,
                    QString value, bool openStep);

 protected:
  void Event_RunInMainThread() override;
};
