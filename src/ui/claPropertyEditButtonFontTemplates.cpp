/*
 * Opens the registry's template dialog on a press; the registry's answer tells the base button
 * whether to report an edit.
 */
#include "claPropertyEditButtonFontTemplates.h"

#include "claException.h"
#include "claFontTemplates.h"

// The base row gets no project and no check box key, as the registry alone serves the button.
claPropertyEditButtonFontTemplates::claPropertyEditButtonFontTemplates(claDynamicVariables* record,
                                                                       const QString& caption,
                                                                       claFontTemplates* registry,
                                                                       const QString& buttonCaption)
    : claPropertyEditButton(record, caption, buttonCaption, nullptr, QString()),
      mFontTemplates(registry) {
  // Action relies on this check and calls the registry unguarded.
  if (!registry) throw claNilObjectException(QStringLiteral("A font templates row needs its registry."));
}

bool claPropertyEditButtonFontTemplates::Action() { return mFontTemplates->PropertyButtonAction(); }
