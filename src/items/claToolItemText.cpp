/*
 * Makes text items directly as claItemText with a fresh record, not through the item factory, and
 * wraps them in the same shared holder that Park builds.
 */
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

claToolItemText::claToolItemText() : claToolItem("Text", "picToolIconText", "TextToolText", kWidth, kHeight) {}

// Gives the icon without constructing an entry; Picture keeps it after the first load.
QImage claToolItemText::picToolIconText() { return Picture(QStringLiteral("picToolIconText")); }

std::any claToolItemText::MakeObject() {
  // No project yet: nothing written into the new item is journalled.
  std::unique_ptr<claPageItem> item =
      claPageItem::New<claItemText>(nullptr, std::make_unique<claDynamicVariables>(), 0);
  return claParkedItem(std::make_shared<std::unique_ptr<claPageItem>>(std::move(item)));
}
