#pragma once

// A large project of plain records: `pages` pages of `areas` areas holding `items` shape items,
// each with `settings` numeric keys valued by `value(page, item, setting)`. Its size is that of a
// big site, without the cost of texts or pictures, so a benchmark of the project's records sees
// only them.
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <functional>
#include <memory>

inline void AddShapePages(claProject& p, int pages, int areas, int items, int settings,
                          const std::function<qint64(int page, int item, int setting)>& value) {
  for (int pi = 0; pi < pages; ++pi) {
    p.Page.push_back(std::make_unique<claPage>(&p, std::make_unique<claDynamicVariables>(&p), p.GetId(), 0,
                                               QStringLiteral("page%1").arg(pi)));
    claPage& page = *p.Page.back();
    for (int ai = 0; ai < areas; ++ai) {
      page.Area.push_back(std::make_unique<claPageArea>(&p, std::make_unique<claDynamicVariables>(&p), p.GetId(), QString()));
      claSpace& space = *page.Area.back()->Space.front();
      for (int ii = 0; ii < items; ++ii) {
        auto item = claItemFactory::Create(QStringLiteral("Shape"), &p, std::make_unique<claDynamicVariables>(&p));
        item->Dyn().Assign(u"Id", p.GetId());
        for (int k = 0; k < settings; ++k) item->Dyn().Assign(QStringLiteral("Setting%1").arg(k), value(pi, ii, k));
        space.Item.push_back(std::move(item));
      }
      page.Area.back()->SkipToSpace(0);
    }
  }
}
