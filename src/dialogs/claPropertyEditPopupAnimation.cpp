#include "claPropertyEditPopupAnimation.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

namespace {
void Collect(const std::vector<std::unique_ptr<claPageItem>>& items, QStringList& names) {
  for (size_t i = 1; i < items.size(); ++i) {
    claPageItem& item = *items[i];
    if (item.Type().compare(QLatin1String("Animation"), Qt::CaseInsensitive) == 0) {
      const QString name = claPageItem::CleanIdentifier(item.Dyn().Lookup(u"AnimationName", claValue()).ToString());
      if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    if (auto* children = item.GroupItems()) Collect(*children, names);
  }
}

void CollectArea(claPageArea& area, QStringList& names) {
  for (const auto& space : area.Space) Collect(space->Item, names);
}
}  // namespace

claPropertyEditPopupAnimation::claPropertyEditPopupAnimation(claDynamicVariables* record, const QString& caption,
                                                             const QString& key, claProject* project,
                                                             const QString& checkBoxKey)
    : claPropertyEditPopup(record, caption, key, project, checkBoxKey, false) {
  FillRows();
}

QStringList claPropertyEditPopupAnimation::AnimationNames(claPage* page) {
  QStringList names;
  if (!page) return names;
  for (size_t i = 1; i < page->Area.size(); ++i) {
    claPageArea& area = *page->Area[i];
    CollectArea(area, names);
    claPageArea* t = area.GetTemplateArea();
    if (t != &area) CollectArea(*t, names);
  }
  return names;
}

void claPropertyEditPopupAnimation::FillRows() {
  Menu().clear();
  AddRow(claValue(QByteArray()), Multilingual::GetString(QStringLiteral("AnimationPropertyHoverPopupNone")));
  claPage* page = Base() && Base()->Editor ? Base()->Editor->Page() : nullptr;
  const QStringList names = AnimationNames(page);
  if (names.isEmpty())
    AddRow(claValue(QByteArray()), Multilingual::GetString(QStringLiteral("AnimationPropertyHoverPopupNoAnimationOnPage")),
           QImage(), false);
  for (const QString& name : names) AddRow(claValue(name), name);
}

void claPropertyEditPopupAnimation::OpenMenu() { FillRows(); }

bool claPropertyEditPopupAnimation::PopupAction(const claValue& value) {
  const QString text = value.ToString();
  return claPageItem::CleanIdentifier(text) != text;  // refuse what the script could not name
}
