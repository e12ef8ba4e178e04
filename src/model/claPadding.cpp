#include "claPadding.h"

#include "claDynamicVariables.h"

claPadding::claPadding(claDynamicVariables* store, const QString& prefix, claProject* project, bool changeSize)
    : claItemPart(store, prefix, project), mChangeSize(changeSize) {
  for (QStringView name : {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"})
    store->SetDefault(KeyOf(name), qint64(0));
}
