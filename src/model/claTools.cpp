#include "claTools.h"

#include "claHost.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claPageArea.h"

#include <QMimeData>

namespace {
// The size of a new area's palette entry, which becomes the dropped area's "Width" and "Height".
constexpr qint64 kAreaToolWidth = 1000;
constexpr qint64 kAreaToolHeight = 200;
}  // namespace

std::unique_ptr<QMimeData> claTool::callAction() const {
  auto data = std::make_unique<QMimeData>();
  claDragItemStore& store = Host().DragItem();
  claDragItemStore::AddKey(*data, store.AddItem(MakeObject()));
  claDragItemStore::SetDropSize(*data, Width, Height);
  return data;
}

claToolPageArea::claToolPageArea(claPageArea* templateArea)
    : claTool(kAreaToolWidth, kAreaToolHeight), mTemplate(templateArea) {}

std::unique_ptr<claPageArea> claToolPageArea::NewArea() {
  return std::make_unique<claPageArea>(nullptr, nullptr, 0, QString());
}

std::any claToolPageArea::Park(std::unique_ptr<claPageArea> area) {
  return std::make_shared<std::unique_ptr<claPageArea>>(std::move(area));
}

std::any claToolPageArea::MakeObject() const {
  auto area = NewArea();
  if (mTemplate) area->Dyn().Assign(u"TemplateArea", mTemplate->Dyn().GetInt(u"Id"));
  return Park(std::move(area));
}

std::any claToolPageAreaMultiSpace::MakeObject() const {
  auto area = NewArea();
  area->Dyn().Assign(u"MultiSpace", true);
  return Park(std::move(area));
}

std::any claToolPageAreaBlog::MakeObject() const {
  auto area = NewArea();
  area->Dyn().Assign(u"Blog", true);
  return Park(std::move(area));
}

std::any claToolPageAreaNewsletter::MakeObject() const {
  auto area = NewArea();
  area->Dyn().Assign(u"Blog", true);
  area->Dyn().Assign(u"BlogHasNewsletter", true);
  return Park(std::move(area));
}

std::any claToolPageAreaGuestbook::MakeObject() const {
  auto area = NewArea();
  area->Dyn().Assign(u"Guestbook", true);
  return Park(std::move(area));
}
