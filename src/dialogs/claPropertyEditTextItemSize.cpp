#include "claPropertyEditTextItemSize.h"

#include "claDynamicVariables.h"

#include <cmath>

claPropertyEditTextItemSize::claPropertyEditTextItemSize(claDynamicVariables* record, const QString& caption,
                                                         const QString& key, claProject* project)
    : claPropertyEditText(record, caption, key, TypeInteger, project, QString(), false) {}

void claPropertyEditTextItemSize::Action() { mRemembered = ReadValue(Text(), qint64(0)).ToInt64(); }

void claPropertyEditTextItemSize::ValueChanged() {
  const double factor = AspectFactor(mRemembered, ReadValue(Text(), qint64(0)).ToInt64());
  if (factor <= 0 || !ReadValue(QStringLiteral("KeepAspectRatio"), false).ToBoolean()) return;
  const QString other = Text().compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Height")
                                                                                         : QStringLiteral("Width");
  // Journaled in the step the row opened: one undo gives back both dimensions.
  Dyn()->SetValue(other, qint64(std::llround(double(ReadValue(other, qint64(0)).ToInt64()) * factor)));
}

double claPropertyEditTextItemSize::AspectFactor(qint64 remembered, qint64 entered) {
  // From a remembered size of 0 or less there is no ratio, and a size of 0 or less would leave
  // the other dimension at 0 or below: neither scales.
  if (remembered <= 0 || entered <= 0) return 0;
  return double(entered) / double(remembered);
}
