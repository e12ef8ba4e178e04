#include "claMediaNameChangedWarning.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claProject.h"

QString claMediaNameChangedWarning::Message() const {
  return Multilingual::GetString(QStringLiteral("MediaImportChangedNameWarning"));
}

QString claMediaNameChangedWarning::Explanation() const {
  qint64 limit = 255;
  if (Media && Media->Project()) limit = Media->Project()->Dyn().Lookup(u"MaxFileNameLength", claValue(limit)).ToInt64();
  // A name's stem may be the limit less eight characters: room for the extension and a number.
  return Multilingual::GetString(QStringLiteral("MediaImportChangedNameWarningExplanation"), QString::number(limit - 8));
}
