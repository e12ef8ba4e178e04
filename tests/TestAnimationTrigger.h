#pragma once

// An item type that starts an animation, standing in for the trigger items in placement and hook
// tests: its animation name is its record's "AnimationName" reduced to the identifier characters.
#include "claAnimationTrigger.h"
#include "claDynamicVariables.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <memory>

class TestTriggerItem : public claPageItem, public claAnimationTrigger {
 public:
  QString GetAnimationName() const override { return CleanIdentifier(Dyn().GetString(u"AnimationName")); }

 protected:
  void Event_Construct() override {
    SetType(QStringLiteral("Animation"));
    Dyn().SetDefault(u"AnimationName", QByteArray());
  }
};

// Puts an item of type T with the stored animation name `name` into space `space` of `area`.
template <class T = TestTriggerItem>
T* PlaceItem(claProject& project, claPageArea& area, const QString& name, size_t space = 0) {
  while (area.Space.size() <= space) area.Space.push_back(std::make_unique<claSpace>(&area));
  auto item = claPageItem::New<T>(&project, std::make_unique<claDynamicVariables>(&project), project.GetId());
  item->Dyn().Assign(u"AnimationName", name);
  T* raw = item.get();
  area.Space[space]->Item.push_back(std::move(item));
  return raw;
}

#include "claPage.h"

#include <QStringList>
#include <initializer_list>

// A page "index" of the project with one empty area, for animation tests.
inline claPageArea* AddAnimationPage(claProject& project, claPage** page = nullptr) {
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* p = project.Page.back().get();
  p->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString()));
  if (page) *page = p;
  return p->Area.back().get();
}

// An object of `area` that a step can name: an item with the HTML id `htmlId`; its object id.
inline qint64 PlaceObject(claProject& project, claPageArea& area, const QString& htmlId) {
  TestTriggerItem* item = PlaceItem(project, area, QString());
  item->Dyn().Assign(u"HtmlId", htmlId);
  return item->Dyn().GetInt(u"Id");
}

// An option string (or any TAB-joined fields) from its fields.
inline QString TabJoined(std::initializer_list<const char*> fields) {
  QStringList out;
  for (const char* f : fields) out << QString::fromUtf8(f);
  return out.join(u'\t');
}
