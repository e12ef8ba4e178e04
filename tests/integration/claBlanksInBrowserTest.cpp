// Text with runs of blanks, tabs and no-break spaces in every kind of item that shows it as it
// flows (a text item, a button's caption), on an exported page in headless Chromium at a phone's
// and a desktop's width: the page keeps every blank the editor draws and breaks the lines where
// the editor breaks them, so each item has the editor's lines and its frame holds all it shows.
#include "claBrowserProbe.h"
#include "claButton.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claGraphics.h"
#include "claItemButton.h"
#include "claItemGrowth.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claTestTools.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {
using Fixtures = claSiteFixtures;

const QString kRun = QString(14, u' ');
const QChar kFixed(0x00A0);

// The texts, as the user typed them.
struct Typed {
  const char* name;
  QString text;
};
std::vector<Typed> Texts() {
  return {
      {"two blanks between every word",
       QStringLiteral("Ihre  vollständige  Anschrift  mit  Straße  und  Hausnummer  bitte  hier  eintragen")},
      {"long runs inside the text",
       QStringLiteral("Bitte") + kRun + QStringLiteral("senden Sie uns") + QString(9, u' ') + QStringLiteral("eine Nachricht")},
      {"a leading run", QStringLiteral("   Anfang einer Zeile und so weiter fort")},
      {"three blanks between words", QStringLiteral("Jetzt   hier   bestellen   und   sparen   heute")},
      {"tabs between words", QStringLiteral("Name:\tMax\tMustermann\taus\tBerlin und mehr")},
      {"no-break spaces and runs",
       QStringLiteral("10") + kFixed + QStringLiteral("km  bis") + kFixed + QStringLiteral("zum  Ziel  und") + kFixed + kFixed +
           QStringLiteral("zurück  gehen")},
  };
}

// One kind of item that shows a typed text: made in the area, and the lines the editor draws.
struct Kind {
  const char* name;
  std::function<claPageItem*(claProject&, claPageArea&, const QString&, qint64 top)> add;
  std::function<qsizetype(claPageItem&)> editorLines;
};

QImage& Canvas() {
  static QImage image(1600, 1600, QImage::Format_ARGB32_Premultiplied);
  return image;
}

claPageItem* AddText(claProject& project, claPageArea& area, const QString& text, qint64 left, qint64 top, qint64 width) {
  auto store = std::make_unique<claDynamicVariables>(&project);
  store->Assign(u"Text", QString(text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~18|z~8|t~0~20~0|\\")).toUtf8());
  auto item = claPageItem::New<claItemText>(&project, std::move(store), project.GetId());
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"Left", left);
  d.Assign(u"Top", top);
  d.Assign(u"Width", width);
  d.Assign(u"Height", qint64(30));
  claPageItem* raw = item.get();
  area.Space[0]->Item.push_back(std::move(item));
  return raw;
}

claPageItem* AddButton(claProject& project, claPageArea& area, const QString& text, qint64 top) {
  claPageItem* item = Fixtures::AddTypedItem(project, area, QStringLiteral("Button"), 1040, top, 140, 40);
  item->Dyn().Assign(u"ButtonCaption", text);
  return item;
}

qsizetype TextLines(claPageItem& item) {
  QPainter painter(&Canvas());
  claGraphics g(painter, 1.0);
  item.Draw(g, 0, 0, false);
  return qsizetype(static_cast<claItemText&>(item).Text().LaidLines.size());
}

// Text items of several widths side by side, so that lines end at every kind of place in a run.
template <qint64 left, qint64 width>
claPageItem* AddTextOf(claProject& project, claPageArea& area, const QString& text, qint64 top) {
  return AddText(project, area, text, left, top, width);
}

const Kind kKinds[] = {
    {"text item 170 px", &AddTextOf<20, 170>, &TextLines},
    {"text item 215 px", &AddTextOf<200, 215>, &TextLines},
    {"text item 260 px", &AddTextOf<425, 260>, &TextLines},
    {"text item 333 px", &AddTextOf<695, 333>, &TextLines},
    {"button", &AddButton, [](claPageItem& item) { return static_cast<claItemButton&>(item).CaptionLines().size(); }},
};

// For each item: its frame, the lines of text it shows (rects whose tops differ), how far down its
// text and its drawn boxes reach.
QString MeasureScript(const QList<qint64>& ids) {
  return claSiteFixtures::EachItemScript(ids, QStringLiteral(R"JS(
  const tops = [];
  let textBottom = r.top, textTop = Infinity, boxBottom = r.top, textRight = r.left;
  const walker = document.createTreeWalker(item, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const range = document.createRange();
    range.selectNodeContents(n);
    for (const x of range.getClientRects()) {
      if (x.width <= 0 || x.height <= 0) continue;
      if (!tops.some(t => Math.abs(t - x.top) < 2)) tops.push(x.top);
      textBottom = Math.max(textBottom, x.bottom);
      textTop = Math.min(textTop, x.top);
      textRight = Math.max(textRight, x.right);
    }
  }
  for (const e of item.querySelectorAll('*')) {
    const x = e.getBoundingClientRect();
    if (x.width > 0 && x.height > 0) boxBottom = Math.max(boxBottom, x.bottom);
  }
  out.push({found: true, height: r.height, width: r.width, lines: tops.length, text: textBottom - r.top,
            textRight: textRight - r.left, boxes: boxBottom - r.top});)JS"));
}
}  // namespace

// Regression: a text item whose words stood two blanks apart had 5 lines in Chromium where the
// editor drew 4, each wrapped line indented by a kept blank and the last 23 px under the frame; a
// button's caption with runs of blanks was one line running out of the button in the editor and
// three lines in Chromium, the last under the next area. Every kind of item that shows flowing
// text, with every kind of blank, at a phone's and a desktop's width: the page shows the editor's
// lines, and the frame holds every line and box.
TEST(BlanksInBrowser, EveryItemKindShowsTheEditorsLinesInsideItsFrame) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  claProject project;
  claPage* page = Fixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Blanks"));
  claPageArea* area = Fixtures::AddArea(project, *page, 1200, 3000);
  struct Placed {
    const Kind* kind;
    std::string name;
    claPageItem* item;
  };
  std::vector<Placed> placed;
  qint64 top = 20;
  for (const Typed& t : Texts()) {
    for (const Kind& kind : kKinds) placed.push_back({&kind, std::string(kind.name) + ", " + t.name, kind.add(project, *area, t.text, top)});
    top += 260;
  }
  area->Dyn().Assign(u"Height", top);
  claItemGrowth::FitAll(project);

  const claExportedPages out = claExportPages(project, temp.path() + QStringLiteral("/site"), {page});
  ASSERT_EQ(out.files.size(), 1);
  QList<qint64> ids;
  for (const Placed& p : placed) ids << p.item->Dyn().GetInt(u"Id");
  claBrowserProbe probe;
  for (const int viewport : {375, 1440}) {
    SCOPED_TRACE("window " + std::to_string(viewport) + " px wide");
    claBrowserProbe::Options o;
    o.width = viewport;
    o.height = 900;
    o.script = MeasureScript(ids);
    const QString shots = qEnvironmentVariable("SOLVANTO_TEST_SCREENSHOTS");
    o.screenshot = !shots.isEmpty();
    const claBrowserProbe::Result r = probe.OpenFile(out.files.front(), o);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    // With SOLVANTO_TEST_SCREENSHOTS set, the page goes there for a person to look at.
    if (!shots.isEmpty() && QDir().mkpath(shots))
      r.screenshot.save(shots + QStringLiteral("/blanks-%1.png").arg(viewport));
    const QJsonArray measured = r.value.toArray();
    ASSERT_EQ(measured.size(), qsizetype(placed.size()));
    size_t wrapped = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
      const Placed& p = placed[i];
      SCOPED_TRACE(p.name);
      const QJsonObject v = measured[qsizetype(i)].toObject();
      ASSERT_TRUE(v.value(QStringLiteral("found")).toBool());
      const double height = double(p.item->Dyn().GetInt(u"Height")), width = double(p.item->Dyn().GetInt(u"Width"));
      EXPECT_EQ(v.value(QStringLiteral("lines")).toInt(), p.kind->editorLines(*p.item)) << "the editor's lines";
      wrapped += v.value(QStringLiteral("lines")).toInt() > 1;
      EXPECT_NEAR(v.value(QStringLiteral("height")).toDouble(), height, 0.5) << "the frame is the editor's";
      EXPECT_LE(v.value(QStringLiteral("text")).toDouble(), height + 0.5) << "no text under the frame";
      EXPECT_LE(v.value(QStringLiteral("boxes")).toDouble(), height + 0.5) << "no box under the frame";
      EXPECT_LE(v.value(QStringLiteral("textRight")).toDouble(), width + 0.5) << "no text beside the frame";
    }
    EXPECT_GE(wrapped * 4, placed.size() * 3) << "most texts wrap, at many places of their runs";
  }
}
