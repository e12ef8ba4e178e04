/*
 * Asks the user, in the middle of a site build, for a property value the build needs, and puts the
 * answer where the build and the project can find it. The constructor stores the request and calls
 * Run; the handler shows the box, checks and normalises a page address, remembers the answer with
 * the website and, for type 0, writes it to the property store. Cancelling or an exception sets
 * CancelBuild, while an accepted answer leaves it alone.
 */
#include "claShowPropertyBuildError.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claBuildErrorDialogGate.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "claUserInterface.h"
#include "winBuildError.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include "claDialogButton.h"
#include "claLabelLink.h"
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
  Run();
}

QString claShowPropertyBuildError::NormalisePageUrl(const QString& value) {
  QString url = value;
  // A typed address without a scheme gets the secure one; a site that only speaks http can be
  // given with its scheme.
  if (!url.startsWith(u"http://", Qt::CaseInsensitive) && !url.startsWith(u"https://", Qt::CaseInsensitive))
    url.prepend(u"https://");
  // One slash is taken off, so an address typed with or without it is stored alike; of two, one
  // stays.
  if (url.endsWith(u'/')) url.chop(1);
  return url;
}

// Judges the normalised form, the same one that is stored later, so a bare host name passes. The
// characters are checked on the typed text first, and a space at either end is refused, not
// trimmed. A path is allowed, a query or fragment with content is not.
bool claShowPropertyBuildError::IsUsablePageUrl(const QString& value) {
  if (value.isEmpty()) return false;
  for (const QChar c : value)
    if (c.isSpace() || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'\\' ||
        c.category() == QChar::Other_Control)
      return false;
  const QUrl url(NormalisePageUrl(value), QUrl::StrictMode);
  return url.isValid() && !url.host().isEmpty() && url.query().isEmpty() && url.fragment().isEmpty();
}

bool claShowPropertyBuildError::IsSecretKey(const QString& key) {
  // Matches anywhere in the key and in any letter case. The answer decides both whether typing is
  // masked and whether the undo journal is bypassed.
  return key.contains(u"Password", Qt::CaseInsensitive);
}

void claShowPropertyBuildError::Event_RunInMainThread() {
  try {
    claBuildErrorDialogGate::WaitForOpenDialog();
    App().UserInterface().Beep();
    winBuildError dialog;
    dialog.staError()->setText(Message);
    dialog.staExplanation()->setText(Multilingual::GetString(QStringLiteral("BuildErrorEnterValue")));
    if (!Explanation.isEmpty()) dialog.staExplanation()->setText(Explanation);
    dialog.staProperty()->setText(PropertyName);
    dialog.staProperty()->show();
    dialog.txtProperty()->show();
    if (IsSecretKey(TheProperty)) dialog.txtProperty()->setEchoMode(QLineEdit::Password);
    const bool isPageUrl = TheProperty.compare(u"PageUrl", Qt::CaseInsensitive) == 0;
    if (isPageUrl) dialog.SetValueCheck(&IsUsablePageUrl);
    dialog.pusCancel()->show();
    dialog.CancelCaption = CancelButtonCaption;
    dialog.txtProperty()->setText(Default);
    dialog.txtProperty()->setPlaceholderText(CueText);
    // An earlier answer for the same key replaces the default set above, so the user corrects it
    // and need not type it again.
    if (Parent && Parent->HasLastBuildErrorData(TheProperty))
      dialog.txtProperty()->setText(Parent->LastBuildErrorData(TheProperty));
    dialog.txtProperty()->setFocus();

    claDialogButton* pressed = dialog.ShowModal();
    // Anything but the action button counts as cancel, and nothing is stored.
    if (pressed != dialog.ActionButton()) {
      if (Parent) Parent->CancelBuild = true;
      dialog.close();
      return;
    }
    QString value = dialog.txtProperty()->text();
    if (isPageUrl) value = NormalisePageUrl(value);
    // Remembered whatever the type, also when no store is given; the store is written only for
    // type 0.
    if (Parent) Parent->SetLastBuildErrorData(TheProperty, value);
    if (Type == 0 && Dyn) {
      claProject* project = Dyn->Project();
      if (IsSecretKey(TheProperty)) {
        // A password in the undo journal would be kept in clear beside the project; it is stored
        // without an undo step.
        Dyn->Assign(TheProperty, value);
        Dyn->SetModified(true);
      } else {
        if (project && project->UndoManager())
          project->UndoManager()->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
        Dyn->SetValue(TheProperty, value);
      }
      // Follows both ways of storing. The division is by a double, so the milliseconds survive:
      // 1500 becomes 1.5 seconds.
      Dyn->Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
    }
    if (Parent && Parent->Project && Parent->Project->Editor) Parent->Project->Editor->CallSetSaveChanges();
    dialog.close();
  } catch (...) {
    // Set before the exception goes on, so whoever receives it finds the build already cancelled.
    if (Parent) Parent->CancelBuild = true;
    throw;
  }
}
