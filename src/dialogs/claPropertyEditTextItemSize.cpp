#include "claPropertyEditTextItemSize.h"

#include "claDynamicVariables.h"

#include <cmath>

claPropertyEditTextItemSize::claPropertyEditTextItemSize(claDynamicVariables* record, const QString& caption,
                                                         const QString& key, claProject* project)
    : claPropertyEditText(record, caption, key, TypeInteger, project, QString(), false) {}

void claPropertyEditTextItemSize::Action() { mRemembered = ReadValue(Text(), qint64(0)).ToInt64(); }

void claPropertyEditTextItemSize::ValueChanged() {
  // From a remembered 0 there is no factor: the other dimension keeps its size.
  if (mRemembered == 0 || !ReadValue(QStringLiteral("KeepAspectRatio"), false).ToBoolean()) return;
  const QString other = Text().compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Height")
                                                                                         : QStringLiteral("Width");
  const double factor = double(ReadValue(Text(), qint64(0)).ToInt64()) / double(mRemembered);
  Dyn()->Assign(other, qint64(std::llround(double(ReadValue(other, qint64(0)).ToInt64()) * factor)));
}
