// What a text's measure is a function of, for the measure memo: its settings (the key of its
// runs among them), the project's text templates, the fonts and the rule that breaks the lines.
#include "claItemText.h"

#include "claDynamicVariables.h"
#include "claFontTemplates.h"
#include "claLineBreaks.h"
#include "claProject.h"
#include "claStyledText.h"

namespace {
// Whether a run of the key shows a picture of the library as its list mark ("t~type~padding~id"
// with an id): the picture's size is read from the library, which is no part of the key.
bool ShowsListPicture(QStringView key) {
  for (qsizetype at = key.indexOf(u"|t~"); at >= 0; at = key.indexOf(u"|t~", at + 3)) {
    const qsizetype end = key.indexOf(u'|', at + 3);
    const QStringView field = key.mid(at + 3, end < 0 ? -1 : end - at - 3);
    const qsizetype last = field.lastIndexOf(u'~');
    if (last >= 0 && field.mid(last + 1).toLongLong() != 0) return true;
  }
  return false;
}
}  // namespace

claMeasureMemo::Keep claItemText::Event_MeasureInputs(claMeasureMemo::Inputs& inputs) {
  // A text being edited is measured from its live runs, which its key does not hold yet.
  if (Edit || mText->BlinkTimerIfAny() || !Base()) return claMeasureMemo::Keep::None;
  if (ShowsListPicture(Dyn().GetString(u"Text"))) return claMeasureMemo::Keep::None;
  // The rule that breaks the lines: a measure taken by another rule is not this one's.
  inputs.Add(qint64(claLineBreaks::kRule));
  inputs.Add(QByteArrayView(Base()->FontTemplates().ContentDigest()));
  inputs.AddFonts();
  return claMeasureMemo::Keep::Durable;
}
