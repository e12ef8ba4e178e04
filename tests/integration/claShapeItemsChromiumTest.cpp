// The page of shapes, link areas and buttons in a visitor's browser: every figure where and as
// large as the editor shows it, drawn as the editor paints it, and valid for the Nu Html Checker.
#include "claBrowserProbe.h"
#include "claButton.h"
#include "claItemButton.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claGraphics.h"
#include "claHtmlChecker.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claShapeFixture.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claTestTools.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>

namespace {
using Fixtures = claSiteFixtures;

// The outer box of each item and the box of the element that draws it, by item id.
QString BoxScript(const std::vector<qint64>& ids) {
  // The compact JSON text is also a JavaScript array literal, so ids 7 and 9 enter the script's
  // loop as [7,9].
  QJsonArray list;
  for (qint64 id : ids) list.append(id);
  // The first matching element inside an item is tagged with data-probe so that box() can find it
  // by a selector. An item without one reports null, which Near rejects.
  return QStringLiteral(
             "const out = {};\n"
             "for (const id of %1) {\n"
             "  const item = document.querySelector('.pageItem' + id);\n"
             "  const inner = item && item.querySelector('svg, img, div[class^=\"rectangle\"], div[class^=\"line\"], "
             "[class^=\"buttonWrapper\"] > *');\n"
             "  if (inner) inner.setAttribute('data-probe', id);\n"
             "  out[id] = {outer: box('.pageItem' + id), inner: inner ? box('[data-probe=\"' + id + '\"]') : null};\n"
             "}\n"
             "return out;\n")
      .arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

// A null or missing box turns into an empty object here, has no "visible" and so never matches.
bool Near(const QJsonValue& box, qint64 x, qint64 y, qint64 w, qint64 h) {
  const QJsonObject b = box.toObject();
  const auto near = [&](const char* key, qint64 expected) {
    // One pixel either way absorbs rounding: 100 accepts 99 to 101. The default of -1e9 keeps an
    // absent key from passing as 0 where 0 is expected.
    return std::abs(b.value(QLatin1String(key)).toDouble(-1e9) - double(expected)) <= 1.0;
  };
  return b.value(QStringLiteral("visible")).toBool() && near("x", x) && near("y", y) && near("width", w) &&
         near("height", h);
}

std::string Describe(const QJsonValue& box) {
  return QString::fromUtf8(QJsonDocument(box.toObject()).toJson(QJsonDocument::Compact)).toStdString();
}

// Of the pixels that differ from the background in either picture, the share within 32 levels in
// every channel; -1 when neither shows anything.
double Agreement(const QImage& a, QPoint atA, QRgb backgroundA, const QImage& b, QPoint atB, QRgb backgroundB,
                 QSize size) {
  // Both rectangles must lie wholly inside their images, as pixel() has no valid answer outside
  // them.
  int shown = 0, agree = 0;
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const QRgb pa = a.pixel(atA.x() + x, atA.y() + y), pb = b.pixel(atB.x() + x, atB.y() + y);
      // The mask drops alpha. Counting bare background would hide faults: with 200 of 10,000
      // pixels shown and 100 of them agreeing, the share is 0.5, not 0.99.
      if ((pa & 0xFFFFFF) == (backgroundA & 0xFFFFFF) && (pb & 0xFFFFFF) == (backgroundB & 0xFFFFFF)) continue;
      ++shown;
      if (std::abs(qRed(pa) - qRed(pb)) <= 32 && std::abs(qGreen(pa) - qGreen(pb)) <= 32 &&
          std::abs(qBlue(pa) - qBlue(pb)) <= 32)
        ++agree;
    }
  }
  // The caller asks for at least 0.95, so a figure missing from both pictures fails instead of
  // counting as a perfect match.
  return shown == 0 ? -1.0 : double(agree) / double(shown);
}
}  // namespace

TEST(ShapeItemsInBrowser, EveryFigureStandsAndLooksAsInTheEditor) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  claProject project;
  const claShapeFixture::Page p = claShapeFixture::Build(project);
  const Fixtures::Geometry g = Fixtures::Layout(*p.page);
  const claExportedPages out = claExportPages(project, temp.path(), {p.page});
  ASSERT_EQ(out.files.size(), 1);

  std::vector<qint64> ids;
  // Slots in the item list may be null, so each loop over it tests for that.
  for (const auto& item : p.area->Space[0]->Item)
    if (item) ids.push_back(item->Dyn().GetInt(u"Id"));
  // The window has to reach below the lowest item, since the screenshot is read down to each
  // shape's lower edge: an item at y 500, 60 high, gives a window of 600.
  qint64 bottom = 0;
  for (const Fixtures::ItemBox& item : g.items) bottom = std::max(bottom, item.box.y + item.box.height);

  claBrowserProbe probe;
  claBrowserProbe::Options options;
  options.width = int(g.windowWidth);
  options.height = int(bottom + 40);
  options.script = BoxScript(ids);
  options.screenshot = true;
  const claBrowserProbe::Result r = probe.OpenFile(out.files[0], options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  const QJsonObject boxes = r.value.toObject();

  // The editor's painting of the area, over the page's own background as the browser shows it.
  const Fixtures::ItemBox* first = g.Item(ids.front());
  ASSERT_TRUE(first);
  // Sampled five pixels left of and above the first item, a spot that must lie inside the window
  // and be bare of other figures.
  const QRgb background = r.screenshot.pixel(int(first->box.x) - 5, int(first->box.y) - 5);
  QImage editor(int(p.area->Dyn().GetInt(u"Width")), int(p.area->Dyn().GetInt(u"Height")),
                QImage::Format_ARGB32_Premultiplied);
  // Starting from the browser's own background lets soft edges blend with the same colour and lets
  // untouched pixels drop out of the comparison.
  editor.fill(background);
  {
    // The inner scope ends the painter before the image is read. Items of every type are painted,
    // so a neighbour overlapping a shape appears in both pictures.
    claGraphics painter(editor, 1.0);
    for (const auto& item : p.area->Space[0]->Item)
      if (item) item->Draw(painter, 0, 0, false);
  }

  for (const auto& item : p.area->Space[0]->Item) {
    if (!item) continue;
    const claDynamicVariables& d = item->Dyn();
    const qint64 id = d.GetInt(u"Id");
    SCOPED_TRACE(QStringLiteral("item %1 (%2 %3)").arg(id).arg(item->Type(), d.Lookup(u"Shape", claValue()).ToString()).toStdString());
    const Fixtures::ItemBox* model = g.Item(id);
    ASSERT_TRUE(model);
    const Fixtures::Box& b = model->box;
    const QJsonObject seen = boxes.value(QString::number(id)).toObject();
    EXPECT_TRUE(Near(seen.value(QStringLiteral("outer")), b.x, b.y, b.width, b.height))
        << Describe(seen.value(QStringLiteral("outer")));
    // The drawing element is expected to fill the item's box, except in the two cases below.
    qint64 w = b.width, h = b.height;
    if (item->Type() == QLatin1String("Button")) {
      // The box is its own size, or as tall as the caption's lines need where they wrap.
      const auto& button = static_cast<const claItemButton&>(*item);
      w = d.GetInt(u"ButtonWidth");
      h = button.Button().HeightFor(button.CaptionLines().size());
    } else if (item->Type() == QLatin1String("Shape") && d.Lookup(u"Shape", claValue()) == claValue(qint64(3))) {
      // This shape is drawn only as thick as its border, from the top of its box: a 200 by 40 item
      // with BorderWidth 3 expects 200 by 3.
      h = d.GetInt(u"BorderWidth");
    }
    EXPECT_TRUE(Near(seen.value(QStringLiteral("inner")), b.x, b.y, w, h)) << Describe(seen.value(QStringLiteral("inner")));

    if (item->Type() != QLatin1String("Shape")) continue;
    // The screenshot is indexed in page coordinates and the editor's image in area coordinates:
    // with the area at (100, 50), a shape at Left 20, Top 10 is read at (120, 60) and (20, 10).
    const double agreement =
        Agreement(r.screenshot, QPoint(int(b.x), int(b.y)), background, editor,
                  QPoint(int(d.GetInt(u"Left")), int(d.GetInt(u"Top"))), background, QSize(int(b.width), int(b.height)));
    EXPECT_GE(agreement, 0.95);
    if (agreement < 0.95) {
      // These crops go into the temporary folder and vanish with it unless the block after the
      // loop keeps it.
      r.screenshot.copy(int(b.x), int(b.y), int(b.width), int(b.height)).save(temp.filePath(QStringLiteral("browser%1.png").arg(id)));
      editor.copy(int(d.GetInt(u"Left")), int(d.GetInt(u"Top")), int(b.width), int(b.height))
          .save(temp.filePath(QStringLiteral("editor%1.png").arg(id)));
    }
  }
  // Reached only when no ASSERT has returned earlier. The added failure merely prints the folder's
  // path, as the test has failed already.
  if (HasFailure() && qEnvironmentVariableIsSet("SOLVANTO_KEEP_OUTPUT")) {
    temp.setAutoRemove(false);
    r.screenshot.save(temp.filePath(QStringLiteral("browser.png")));
    editor.save(temp.filePath(QStringLiteral("editor.png")));
    ADD_FAILURE() << "kept " << temp.path().toStdString();
  }
}

TEST(ShapeItemsInBrowser, ThePageAndItsStylesheetPassTheNuChecker) {
  SOLVANTO_REQUIRE_CHECKER();
  QTemporaryDir temp;
  claProject project;
  const claShapeFixture::Page p = claShapeFixture::Build(project);
  const claExportedPages out = claExportPages(project, temp.path(), {p.page});
  // Stops here because an export without files would leave the checker no page to find errors in.
  ASSERT_EQ(out.files.size(), 1);
  const auto html = claHtmlChecker::Errors(claHtmlChecker::Check(out.files));
  EXPECT_TRUE(html.isEmpty()) << claHtmlChecker::Text(html).toStdString();
  const auto css = claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}));
  EXPECT_TRUE(css.isEmpty()) << claHtmlChecker::Text(css).toStdString();
}
