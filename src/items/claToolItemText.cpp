#include "claToolItemText.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemText.h"

#include <QMutex>

namespace {
constexpr qint64 kWidth = 350;
constexpr qint64 kHeight = 200;
}  // namespace

claToolItemText::claToolItemText() : claTool(kWidth, kHeight) {
  Icon = picToolIconText();
  HelpTag = Multilingual::GetString(QStringLiteral("TextToolText"));
}

QImage claToolItemText::picToolIconText() {
  static QMutex mutex;
  static QImage icon;
  QMutexLocker lock(&mutex);
  if (icon.isNull()) icon = QImage(Host().DataFolder().filePath(QStringLiteral("pictures/picToolIconText.png")));
  return icon;
}

std::any claToolItemText::MakeObject() const {
  // No project yet: nothing written into the new item is journalled.
  std::unique_ptr<claPageItem> item =
      claPageItem::New<claItemText>(nullptr, std::make_unique<claDynamicVariables>(), 0);
  return claParkedItem(std::make_shared<std::unique_ptr<claPageItem>>(std::move(item)));
}
