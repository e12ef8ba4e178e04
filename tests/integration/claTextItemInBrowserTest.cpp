// Text items on an exported page in a visitor's browser: each stands where the editor placed it,
// as HTML and as a rendered picture, and the page and its styles pass the checker.
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claTestTools.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
using Fixtures = claSiteFixtures;

// Builds the item around a store that already holds its text, then sets its place and size in
// pixels. The raw pointer is taken before the move, which hands ownership to the area's first
// space, so it is valid only while the item stays there.
claItemText* AddText(claProject& project, claPageArea& area, qint64 left, qint64 top, qint64 width, qint64 height,
                     const QString& runs) {
  auto store = std::make_unique<claDynamicVariables>(&project);
  store->Assign(u"Text", runs.toUtf8());
  auto item = claPageItem::New<claItemText>(&project, std::move(store), project.GetId());
  item->Dyn().Assign(u"Left", left);
  item->Dyn().Assign(u"Top", top);
  item->Dyn().Assign(u"Width", width);
  item->Dyn().Assign(u"Height", height);
  claItemText* raw = item.get();
  area.Space[0]->Item.push_back(std::move(item));
  return raw;
}

// Appends the format record to the text. `arg` applies to the literal alone, so a percent sign in
// the text is left as it is. Size 24 gives `s~24`, and the single closing backslash lets two runs
// be joined with a plain `+`.
QString TextRun(const QString& text, int size) {
  return text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~%1|z~8|t~0~20~0|\\").arg(size);
}

bool Near(const QJsonValue& box, const Fixtures::Box& model) {
  const QJsonObject b = box.toObject();
  const auto near = [&](const char* key, qint64 expected) {
    return std::abs(b.value(QLatin1String(key)).toDouble(-1e9) - double(expected)) <= 1.0;
  };
  return b.value(QStringLiteral("visible")).toBool() && near("x", model.x) && near("y", model.y) &&
         near("width", model.width) && near("height", model.height);
}
}  // namespace

TEST(TextItemInBrowser, BoxesEqualTheModelAndThePagePassesTheChecker) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  claProject project;
  claPage* page = Fixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Texts"));
  claPageArea* area = Fixtures::AddArea(project, *page, 980, 400);
  claItemText* html = AddText(project, *area, 20, 30, 400, 150,
                              TextRun(QStringLiteral("A heading & more\r"), 24) + TextRun(QStringLiteral("A paragraph below it."), 14));
  claItemText* picture = AddText(project, *area, 480, 40, 300, 120, TextRun(QStringLiteral("Drawn as a picture"), 18));
  picture->Dyn().Assign(u"RenderAsPicture", true);
  // Taken once both items hold their final values, since these boxes are what the browser's are
  // compared with.
  const Fixtures::Geometry g = Fixtures::Layout(*page);

  const claExportedPages out = claExportPages(project, temp.path() + QStringLiteral("/site"), {page});
  ASSERT_EQ(out.files.size(), 1);
  EXPECT_TRUE(out.website->Errors().isEmpty()) << out.website->Errors().join(u'\n').toStdString();

  claBrowserProbe probe;
  claBrowserProbe::Options options;
  // The window is as wide as the layout says, so positions measured in it can be compared with the
  // model's.
  options.width = int(g.windowWidth);
  // The item ids complete the class selectors, `box` being a helper the script expects from the
  // probe. Without a rendered picture `image` is null, which later reads as size 0 and fails the
  // expectations instead of throwing in the script.
  options.script = QStringLiteral(
      "const img = document.querySelector('img[src*=\"renderedText\"]');\n"
      "return {html: box('.pageItem%1'), picture: box('.pageItem%2'), text: document.body.textContent,\n"
      "        image: img ? {w: img.naturalWidth, h: img.naturalHeight, box: box('img[src*=\"renderedText\"]')} : null};")
                       .arg(html->Dyn().GetInt(u"Id"))
                       .arg(picture->Dyn().GetInt(u"Id"));
  const claBrowserProbe::Result r = probe.OpenFile(out.files[0], options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();
  const QJsonObject found = r.value.toObject();
  for (claItemText* item : {html, picture}) {
    const qint64 id = item->Dyn().GetInt(u"Id");
    const QJsonValue seen = found.value(item == html ? QStringLiteral("html") : QStringLiteral("picture"));
    EXPECT_TRUE(Near(seen, g.Item(id)->box)) << "item " << id;
  }
  // `textContent` gives decoded text, so an ampersand escaped twice would show up here as `&amp;`.
  EXPECT_TRUE(found.value(QStringLiteral("text")).toString().contains(QStringLiteral("A heading & more")));
  const QJsonObject image = found.value(QStringLiteral("image")).toObject();
  // The picture loaded, drawn at the box's size times the density the project builds for.
  const int density = project.IsRetina() ? 2 : 1;
  EXPECT_EQ(image.value(QStringLiteral("w")).toInt(), 300 * density);
  EXPECT_EQ(image.value(QStringLiteral("h")).toInt(), 120 * density);
  // The position comes from the layout but the size is the one given to `AddText`: a density of 2
  // makes the file 600 by 240, yet it must still be shown at 300 by 120.
  EXPECT_TRUE(Near(image.value(QStringLiteral("box")), Fixtures::Box{g.Item(picture->Dyn().GetInt(u"Id"))->box.x,
                                                                       g.Item(picture->Dyn().GetInt(u"Id"))->box.y, 300, 120}));

  // The skip leaves the test at once, so it comes after the browser expectations, which then count
  // even without a checker.
  QString why;
  if (!claHtmlChecker::Available(&why)) {
    GTEST_SKIP() << why.toStdString();
  }
  const QList<claHtmlChecker::Message> pageErrors = claHtmlChecker::Errors(claHtmlChecker::Check({out.files[0]}));
  EXPECT_TRUE(pageErrors.isEmpty()) << claHtmlChecker::Text(pageErrors).toStdString();
  const QList<claHtmlChecker::Message> cssErrors = claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}));
  EXPECT_TRUE(cssErrors.isEmpty()) << claHtmlChecker::Text(cssErrors).toStdString();
}
