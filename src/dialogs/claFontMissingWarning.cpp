/*
 * Supplies the translated message and explanation for the missing-font icon, looked up anew at
 * each call.
 */
#include "claFontMissingWarning.h"

#include "Multilingual.h"

QString claFontMissingWarning::Message() const { return Multilingual::GetString(QStringLiteral("FontStyleMissingFont")); }

QString claFontMissingWarning::Explanation() const {
  return Multilingual::GetString(QStringLiteral("FontStyleMissingFontExplanation"));
}
