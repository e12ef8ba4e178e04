/*
 * Runs the embedded fonts part's own Edit when the button is pressed and hands its answer to the
 * base button, which reports an edit on true.
 */
#include "claPropertyEditButtonEmbeddedFonts.h"

#include "claEmbeddedFonts.h"
#include "claException.h"

claPropertyEditButtonEmbeddedFonts::claPropertyEditButtonEmbeddedFonts(claDynamicVariables* record,
                                                                       const QString& caption,
                                                                       const QString& buttonCaption,
                                                                       claProject* project, claEmbeddedFonts* part)
    : claPropertyEditButton(record, caption, buttonCaption, project, QString()), mPart(part) {
  // Refusing null here is what lets Action use mPart without a check.
  if (!part) throw claNilObjectException(QStringLiteral("A web fonts row needs the project's embedded fonts."));
}

bool claPropertyEditButtonEmbeddedFonts::Action() { return mPart->Edit(); }
