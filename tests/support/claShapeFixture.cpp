/*
 * Fills a project with pages of shapes, link areas and buttons on a regular grid: one page of
 * varied samples, and one with a chosen number of items. Both builders create the pages and the
 * area first, send every item through Add, and then set the item's own variables on the pointer it
 * returns. The area starts at a height of 100 and gets its real height last, once the number of
 * items is known. The project owns everything built, so the returned pointers must not outlive it.
 */
#include "claShapeFixture.h"

#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claShapeTemplates.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

#include <functional>

claPageItem* claShapeFixture::Add(claProject& project, claPageArea& area, const QString& type, qint64 left, qint64 top,
                                  qint64 width, qint64 height) {
  // The items go to space 0, so an area without a space gets one before the push below; an area
  // that has spaces keeps them.
  if (area.Space.empty()) area.Space.push_back(std::make_unique<claSpace>(&area));
  auto item = claItemFactory::Create(type, &project, std::make_unique<claDynamicVariables>(&project));
  claDynamicVariables& d = item->Dyn();
  // Each call takes an id from the project, so the order of the calls decides the ids: a sample
  // inserted in the middle shifts those after it.
  d.Assign(u"Id", project.GetId());
  d.Assign(u"Left", left);
  d.Assign(u"Top", top);
  d.Assign(u"Width", width);
  d.Assign(u"Height", height);
  // Taken before the move empties item. The list holds the object by unique_ptr, so this pointer
  // stays good when the list grows.
  claPageItem* raw = item.get();
  area.Space[0]->Item.push_back(std::move(item));
  return raw;
}

claShapeFixture::Page claShapeFixture::Build(claProject& project, qint64 width) {
  Page p;
  p.page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Shapes"));
  p.target = claSiteFixtures::AddPage(project, 0, QStringLiteral("target"), QStringLiteral("Target"));
  // The default width of 980 gives (980 - 20) / 150 = 6 columns. A very narrow width still gives
  // one, so the divisions by columns below never divide by zero.
  const qint64 columns = std::max<qint64>(1, (width - 20) / 150);
  int cell = 0;
  // Takes the next cell, row by row: with 6 columns, cell 7 is column 1 of row 1, at left 160 and
  // top 120. It reads p.area through a reference at the time of the call, so the area has to be
  // set before the first item.
  const auto next = [&](const QString& type, qint64 w, qint64 h) {
    const qint64 left = 10 + (cell % columns) * 150, top = 10 + (cell / columns) * 110;
    ++cell;
    return Add(project, *p.area, type, left, top, w, h);
  };
  // Enough rows for everything below; the area's height is settled at the end.
  p.area = claSiteFixtures::AddArea(project, *p.page, width, 100);

  using Set = std::function<void(claDynamicVariables&)>;
  const claColor fills[] = {claColor(0xFF, 0x00, 0x80), claColor(0x00, 0x80, 0xFF), claColor(0xFF, 0x80, 0x00),
                            claColor(0x80, 0x00, 0xFF)};
  const std::pair<const char*, Set> shapes[] = {
      {"rectangle", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(0)); }},
      {"rectangle without border", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(0));
         d.Assign(u"HasBorder", false);
       }},
      {"rectangle outline", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(0));
         d.Assign(u"HasFillColor", false);
         d.Assign(u"BorderWidth", qint64(6));
       }},
      {"rounded rectangle", [](claDynamicVariables&) {}},
      {"rounded rectangle outline", [](claDynamicVariables& d) {
         d.Assign(u"HasFillColor", false);
         d.Assign(u"BorderWidth", qint64(4));
       }},
      {"oval", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(2)); }},
      {"oval without border", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(2));
         d.Assign(u"HasBorder", false);
       }},
      {"line", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(3));
         d.Assign(u"BorderWidth", qint64(5));
       }},
  };
  int n = 0;
  for (const auto& [name, set] : shapes) {
    claPageItem* item = next(QStringLiteral("Shape"), 120, 80);
    // The common colours go in before the setter, which could then replace them. n runs on into
    // the template loop: the eight shapes here use 0 to 7, so the first template starts again at
    // fills[0].
    item->Dyn().Assign(u"FillColor", fills[n++ % 4]);
    item->Dyn().Assign(u"BorderColor", claColor(0x20, 0x20, 0x20));
    set(item->Dyn());
    p.shapes.push_back(item);
  }
  for (const claShapeTemplates::Entry& t : claShapeTemplates::Of()->Entries()) {
    claPageItem* item = next(QStringLiteral("Shape"), 100, 90);
    // Shape takes a number for the figures above and a file name for a template.
    item->Dyn().Assign(u"Shape", t.fileName);
    item->Dyn().Assign(u"FillColor", fills[n++ % 4]);
    item->Dyn().Assign(u"BorderColor", claColor(0x20, 0x20, 0x20));
    p.shapes.push_back(item);
  }
  claPageItem* missing = next(QStringLiteral("Shape"), 95, 95);
  missing->Dyn().Assign(u"Shape", QStringLiteral("NoSuchTemplate.svg"));
  missing->Dyn().Assign(u"FillColor", fills[0]);
  p.shapes.push_back(missing);

  const QString link = claSiteFixtures::PageLink(*p.target);
  for (qint64 figure : {0, 1, 2}) {
    // The link is assigned in both cases, so the two items of a pair differ in UseShapeAsLink
    // alone.
    for (bool on : {true, false}) {
      claPageItem* item = next(QStringLiteral("LinkShape"), 120, 90);
      item->Dyn().Assign(u"Shape", figure);
      item->Dyn().Assign(u"UseShapeAsLink", on);
      item->Dyn().Assign(u"Link", link);
      p.linkAreas.push_back(item);
    }
  }
  const std::pair<const char*, Set> buttons[] = {
      {"link", [&](claDynamicVariables& d) { d.Assign(u"Link", link); }},
      {"plain", [](claDynamicVariables& d) {
         d.Assign(u"UseAsLink", false);
         d.Assign(u"ButtonCaption", QStringLiteral("Not a link"));
       }},
      {"markup", [&](claDynamicVariables& d) {
         d.Assign(u"Link", QStringLiteral("3\t1\thttps://example.com/?a=1&b=2\t"));
         d.Assign(u"ButtonCaption", QStringLiteral("<b>Bold</b> &amp; <script>x()</script>"));
       }},
  };
  for (const auto& [name, set] : buttons) {
    claPageItem* item = next(QStringLiteral("Button"), 140, 40);
    set(item->Dyn());
    p.buttons.push_back(item);
  }
  // Rows are rounded up: 19 cells in 6 columns make (19 + 5) / 6 = 4 rows and a height of 460.
  // This has to follow the last call of next, which counts the cells.
  p.area->Dyn().Assign(u"Height", qint64(20 + ((cell + columns - 1) / columns) * 110));
  return p;
}

claPage* claShapeFixture::BuildMany(claProject& project, int count) {
  claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Many"));
  claPage* target = claSiteFixtures::AddPage(project, 0, QStringLiteral("target"), QStringLiteral("Target"));
  claPageArea* area = claSiteFixtures::AddArea(project, *page, 1000, 100);
  const QString link = claSiteFixtures::PageLink(*target);
  const auto& templates = claShapeTemplates::Of()->Entries();
  for (int i = 0; i < count; ++i) {
    // Eight items make a row: item 12 lies at left 480, top 100 and takes case 4. The button in
    // the last column starts at 840 and ends at 980, inside the area's 1000.
    const qint64 left = (i % 8) * 120, top = (i / 8) * 100;
    switch (i % 8) {
      case 0:
      case 1:
      case 2:
      case 3: {
        claPageItem* s = Add(project, *area, QStringLiteral("Shape"), left, top, 110, 90);
        s->Dyn().Assign(u"FillColor", claColor(0xFF, 0x00, 0x80));
        s->Dyn().Assign(u"Shape", qint64(i % 8));
        break;
      }
      case 4: {
        claPageItem* s = Add(project, *area, QStringLiteral("Shape"), left, top, 110, 90);
        s->Dyn().Assign(u"FillColor", claColor(0x00, 0x80, 0xFF));
        // The row number picks the template, so successive rows go through the list and start over
        // at its end. Without templates the item keeps its default figure.
        if (!templates.empty()) s->Dyn().Assign(u"Shape", templates[size_t(i / 8) % templates.size()].fileName);
        break;
      }
      case 5:
      case 6: {
        claPageItem* a = Add(project, *area, QStringLiteral("LinkShape"), left, top, 110, 90);
        a->Dyn().Assign(u"Shape", qint64(i % 8 == 5 ? 0 : 2));
        a->Dyn().Assign(u"UseShapeAsLink", true);
        a->Dyn().Assign(u"Link", link);
        break;
      }
      default: {
        claPageItem* b = Add(project, *area, QStringLiteral("Button"), left, top, 140, 40);
        b->Dyn().Assign(u"Link", link);
        break;
      }
    }
  }
  // Rounded up to whole rows: 9 items give (9 + 7) / 8 = 2 rows and a height of 200; a count of 0
  // gives 0.
  area->Dyn().Assign(u"Height", qint64(((count + 7) / 8) * 100));
  return page;
}
