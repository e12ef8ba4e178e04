#include "claItemFactory.h"

#include "claDynamicVariables.h"
#include "claItemAnimation.h"
#include "claItemButton.h"
#include "claItemCart.h"
#include "claItemCode.h"
#include "claItem3d.h"
#include "claItemCounter.h"
#include "claItemForm.h"
#include "claItemFrame.h"
#include "claItemGallery.h"
#include "claItemGroup.h"
#include "claItemLinkShape.h"
#include "claItemMedia.h"
#include "claItemMenu.h"
#include "claItemNotSupported.h"
#include "claItemPath.h"
#include "claItemPicture.h"
#include "claItemProduct.h"
#include "claItemSearch.h"
#include "claItemShape.h"
#include "claItemSocialMarketing.h"
#include "claItemText.h"

#include <array>

namespace {
using Creator = std::unique_ptr<claPageItem> (*)(claProject*, std::unique_ptr<claDynamicVariables>);

struct Entry {
  const char* name;
  Creator create;  // none while the type's class does not exist in this build
};

template <class T>
std::unique_ptr<claPageItem> Make(claProject* project, std::unique_ptr<claDynamicVariables> store) {
  return claPageItem::New<T>(project, std::move(store), 0);
}

// Each item type adds its creator here when its class arrives.
const std::array<Entry, 20> kTypes = {{
    {"Shape", &Make<claItemShape>},
    {"Text", &Make<claItemText>},
    {"Picture", &Make<claItemPicture>},
    {"Frame", &Make<claItemFrame>},
    {"Menu", &Make<claItemMenu>},
    {"Media", &Make<claItemMedia>},
    {"Code", &Make<claItemCode>},
    {"Counter", &Make<claItemCounter>},
    {"Gallery", &Make<claItemGallery>},
    {"Form", &Make<claItemForm>},
    {"Path", &Make<claItemPath>},
    {"Product", &Make<claItemProduct>},
    {"Cart", &Make<claItemCart>},
    {"Group", &Make<claItemGroup>},
    {"Search", &Make<claItemSearch>},
    {"SocialMarketing", &Make<claItemSocialMarketing>},
    {"Animation", &Make<claItemAnimation>},
    {"LinkShape", &Make<claItemLinkShape>},
    {"Button", &Make<claItemButton>},
    {"3d", &Make<claItem3d>},
}};

const Entry* Find(const QString& name) {
  for (const Entry& e : kTypes)
    if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}
}  // namespace

QStringList claItemFactory::Types() {
  QStringList names;
  for (const Entry& e : kTypes)
    if (e.create) names << QString::fromLatin1(e.name);
  return names;
}

QString claItemFactory::KnownType(const QString& name) {
  const Entry* e = Find(name);
  return e ? QString::fromLatin1(e->name) : QString();
}

std::unique_ptr<claPageItem> claItemFactory::Create(const QString& name, claProject* project,
                                                    std::unique_ptr<claDynamicVariables> store) {
  if (const Entry* e = Find(name)) {
    if (e->create) return e->create(project, std::move(store));
    return claItemNotSupported::NewPending(project, std::move(store), QString::fromLatin1(e->name));
  }
  auto item = claPageItem::New<claItemNotSupported>(project, std::move(store), 0);
  item->Dyn().Assign(u"Type", name);
  return item;
}
