/*
 * Runs the style's own dialog on a press, collects the touched groups in mFontChanged and answers
 * whether the user confirmed.
 */
#include "claPropertyEditButtonFont.h"

#include "claException.h"
#include "claFont.h"

claPropertyEditButtonFont::claPropertyEditButtonFont(claDynamicVariables* record, const QString& caption,
                                                     claFont* style, claProject* project,
                                                     const QString& buttonCaption)
    : claPropertyEditButton(record, caption, buttonCaption, project, QString()), mFont(style) {
  if (!style) throw claNilObjectException(QStringLiteral("A text style row needs its style."));
}

bool claPropertyEditButtonFont::Action() {
  // Emptied first, so groups from an earlier run do not mix with this one.
  mFontChanged.clear();
  const bool confirmed = mFont->PropertyButtonAction(&mFontChanged);
  // Comes before the base class reports the edit, and after a cancelled run too.
  Event_Action();
  return confirmed;
}
