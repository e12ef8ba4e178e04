/*
 * Supplies the translated message and explanation for the double-resolution icon, looked up anew
 * at each call.
 */
#include "claMediaRetinaWarning.h"

#include "Multilingual.h"

QString claMediaRetinaWarning::Message() const {
  return Multilingual::GetString(QStringLiteral("MediaImportRetinaWarning"));
}

QString claMediaRetinaWarning::Explanation() const {
  return Multilingual::GetString(QStringLiteral("MediaImportRetinaWarningExplanation"));
}
