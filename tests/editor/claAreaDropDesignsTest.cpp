// A Blog, a Guestbook or a template area dropped onto a column of a shipped design lands in a row of
// its own: the columns beside it keep their places side by side.
#include "claDesignSite.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claTools.h"

#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// The page laid out as the canvas centres it, the template page's width wide.
void Layout(claProject& project, claPage& page) {
  claPage* templatePage = project.GetTemplatePage(page.Dyn().GetInt(u"TemplatePage"));
  const qint64 width = (templatePage ? templatePage->Dyn() : page.Dyn()).GetInt(u"Width");
  page.DrawContentX = 0;
  page.DrawContentY = 0;
  page.DrawContentWidth = width;
  page.DrawContentHeight = page.GetPageHeight();
  QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  claGraphics g(painter, 1.0);
  page.Update(g, 0, 0, width, 1, false);
}

// Where each area of the page lies across, and which areas share its row, by area id.
struct Place {
  qint64 x = 0, width = 0;
  QList<qint64> row;
  bool operator==(const Place& other) const = default;
};
std::map<qint64, Place> Places(claPage& page) {
  std::map<qint64, Place> places;
  for (size_t i = 1; i < page.Area.size(); ++i) {
    const claPageArea& a = *page.Area[i];
    Place place{a.DrawX, a.DrawWidth, {}};
    for (size_t j = 1; j < page.Area.size(); ++j)
      if (page.Area[j]->DrawY == a.DrawY) place.row << page.Area[j]->Dyn().GetInt(u"Id");
    places[a.Dyn().GetInt(u"Id")] = place;
  }
  return places;
}

// A tool as the palette makes it for `page`: as wide as the page.
template <class Tool>
std::unique_ptr<claToolPageArea> PageWide(claProject&, claPage& page) {
  auto tool = std::make_unique<Tool>();
  tool->Width = page.Dyn().GetInt(u"Width");
  tool->Height = 100;
  return tool;
}

}  // namespace

TEST(AreaDropInDesigns, ADroppedAreaLeavesTheColumnsBesideItInPlace) {
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  struct Tool {
    const char* name;
    // Made for the design's page, as the palette makes it (page-wide, or the template's size).
    std::function<std::unique_ptr<claToolPageArea>(claProject&, claPage&)> make;
  };
  const Tool tools[] = {
      {"Blog", PageWide<claToolPageAreaBlog>},
      {"Guestbook", PageWide<claToolPageAreaGuestbook>},
      {"the narrowest template area",
       [](claProject& project, claPage&) {
         claPageArea* narrowest = nullptr;
         for (size_t i = 1; i < project.TemplateArea.size(); ++i) {
           claPageArea* t = project.TemplateArea[i].get();
           if (t && (!narrowest || t->Dyn().GetInt(u"Width") < narrowest->Dyn().GetInt(u"Width"))) narrowest = t;
         }
         return std::make_unique<claToolPageArea>(narrowest);
       }},
  };
  int columnDrops = 0;
  for (const QString& file : files) {
    for (const Tool& kind : tools) {
      std::unique_ptr<claProject> project = claReadDesign(designs.filePath(file));
      ASSERT_TRUE(project) << file.toStdString();
      claPage& page = *project->Page[1];
      Layout(*project, page);
      const std::map<qint64, Place> before = Places(page);
      // Every area that shares its row is a column; the upper and the lower half of each.
      for (const auto& [id, place] : before) {
        if (place.row.size() < 2) continue;
        size_t index = 1;
        while (page.Area[index]->Dyn().GetInt(u"Id") != id) ++index;
        const claPageArea& column = *page.Area[index];
        for (const qint64 y : {column.DrawY + 2, column.DrawY + column.DrawHeight - 2}) {
          SCOPED_TRACE(file.toStdString() + ", " + kind.name + " onto area " + std::to_string(id) + " at y " +
                       std::to_string(y - column.DrawY));
          std::unique_ptr<claToolPageArea> tool = kind.make(*project, page);
          std::unique_ptr<QMimeData> drag = tool->callAction();
          ASSERT_TRUE(drag);
          page.CallDragOver(int(column.DrawX + column.DrawWidth / 2), int(y), drag.get(), 0);
          const size_t areas = page.Area.size();
          page.CallDropObject(drag.get(), 0);
          ASSERT_EQ(page.Area.size(), areas + 1) << "nothing was dropped";
          ++columnDrops;
          Layout(*project, page);
          std::map<qint64, Place> after = Places(page);
          qint64 added = 0;
          for (const auto& [afterId, afterPlace] : after)
            if (!before.count(afterId)) added = afterId;
          ASSERT_NE(added, 0);
          EXPECT_EQ(after[added].row, QList<qint64>{added}) << "the new area shares a row";
          after.erase(added);
          for (const auto& [otherId, otherPlace] : before) {
            EXPECT_EQ(after[otherId].x, otherPlace.x) << "area " << otherId << " moved sideways";
            EXPECT_EQ(after[otherId].row, otherPlace.row) << "area " << otherId << " changed its row";
          }
          for (size_t i = 1; i < page.Area.size(); ++i)
            if (page.Area[i]->Dyn().GetInt(u"Id") == added) {
              page.Area.erase(page.Area.begin() + qint64(i));
              break;
            }
          Layout(*project, page);
          Host().DragItem().DragEnded();
        }
      }
    }
  }
  // Each design has a row of columns (Meadow three), each dropped onto in both halves by each tool.
  EXPECT_GE(columnDrops, 2 * 3 * int(std::size(tools))) << "too few rows of columns to drop onto";
}
