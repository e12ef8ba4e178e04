// Shapes, link areas and buttons on an exported page: their markup, CSS and files, what they make
// of hostile or broken settings, and a golden page of every kind.
#include "claGolden.h"
#include "export/BuildFixture.h"

#include "Multilingual.h"
#include "claException.h"
#include "claHtmlFile.h"
#include "claButton.h"
#include "claExportPages.h"
#include "claItemButton.h"
#include "claItemFactory.h"
#include "claItemLinkShape.h"
#include "claItemShape.h"
#include "claLink.h"
#include "claPageArea.h"
#include "claShapeFixture.h"
#include "claShapeTemplates.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QThread>
#include <functional>

namespace {
QString GoldenFolder() { return QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/"); }

// SOLVANTO_UPDATE_GOLDEN=1 writes the reference files instead of comparing.
void ExpectGolden(const QString& name, const QString& actual) {
  claExpectGolden(GoldenFolder() + name, actual);
}

class ShapeExport : public BuildFixture {
 protected:
  claPage* page = nullptr;
  claPage* target = nullptr;
  claPageArea* area = nullptr;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    page = AddPage(1, 0, QStringLiteral("index"));
    target = AddPage(2, 0, QStringLiteral("target"));
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 3, QString()));
    area = page->Area.back().get();
    NewRun(page);
  }
  void NewRun(claPage* on) {
    html.reset();
    file.reset();
    site = Context();
    file = std::make_unique<claTextFile>(site->GetFileOfPage(on), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), on, &project);
  }
  template <class T>
  std::unique_ptr<T> New(qint64 id, qint64 width = 200, qint64 height = 100) {
    auto item = claPageItem::New<T>(&project, std::make_unique<claDynamicVariables>(&project), id);
    item->Dyn().Assign(u"Width", width);
    item->Dyn().Assign(u"Height", height);
    return item;
  }
  // What the item wrote inside its content element.
  QString Content(claPageItem& item) { return ItemContent(item, *html, *site); }
  QString Rule(const QString& cls) const {
    const QString css = site->Style->ExportStyle();
    const qsizetype at = css.indexOf(u'.' + cls + QStringLiteral(" {"));
    return at < 0 ? QString() : css.mid(at, css.indexOf(u'}', at) - at + 1);
  }
};

QString ClassOf(const QString& html, const QString& prefix) {
  return QRegularExpression(QStringLiteral("class=\"(") + prefix + QStringLiteral("[^\" ]*)")).match(html).captured(1);
}
}  // namespace

TEST_F(ShapeExport, EachKindWritesItsMarkupAndCss) {
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> set;
    QString body;  // with @ for the registered class
    QString css;   // the registered block, empty when none
  };
  const QString svgRect = QStringLiteral(
      "<svg width=\"200\" height=\"100\">\n<rect x=\"1.5\" y=\"1.5\" rx=\"13.5\" ry=\"13.5\" width=\"197\" height=\"97\" "
      "style=\"fill:#ff0000; stroke:#000000; stroke-width:3;\" />\n</svg>\n");
  const Case cases[] = {
      {"rectangle: border inside the box", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(0)); },
       QStringLiteral("<div class=\"@\">\n</div>\n"),
       QStringLiteral("width:200px;\n\theight:100px;\n\tbox-sizing:border-box;\n\tbackground-color:#ff0000;\n\t"
                      "border-width:3px;\n\tborder-style:solid;\n\tborder-color:#000000;")},
      {"rectangle, border on with width 0, no fill", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(0));
         d.Assign(u"BorderWidth", qint64(0));
         d.Assign(u"HasFillColor", false);
       },
       QStringLiteral("<div class=\"@\">\n</div>\n"),
       QStringLiteral("width:200px;\n\theight:100px;\n\tbox-sizing:border-box;")},
      {"rounded rectangle", [](claDynamicVariables&) {}, svgRect, {}},
      {"rounded rectangle without border or fill", [](claDynamicVariables& d) {
         d.Assign(u"HasBorder", false);
         d.Assign(u"HasFillColor", false);
       },
       QStringLiteral("<svg width=\"200\" height=\"100\">\n<rect x=\"0\" y=\"0\" rx=\"15\" ry=\"15\" width=\"200\" "
                      "height=\"100\" style=\"fill:none; stroke:#000000; stroke-width:0;\" />\n</svg>\n"),
       {}},
      {"oval", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(2)); },
       QStringLiteral("<svg width=\"200\" height=\"100\">\n<ellipse cx=\"100\" cy=\"50\" rx=\"98.5\" ry=\"48.5\" "
                      "style=\"fill:#ff0000; stroke:#000000; stroke-width:3\" />\n</svg>\n"),
       {}},
      {"oval, translucent fill, border 4", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(2));
         d.Assign(u"BorderWidth", qint64(4));
         d.Assign(u"FillColor", claColor(255, 0, 0, 128));
       },
       QStringLiteral("<svg width=\"200\" height=\"100\">\n<ellipse cx=\"100\" cy=\"50\" rx=\"98\" ry=\"48\" "
                      "style=\"fill:rgba(255, 0, 0, 0.5); stroke:#000000; stroke-width:4\" />\n</svg>\n"),
       {}},
      {"line without border switch", [](claDynamicVariables& d) {
         d.Assign(u"Shape", qint64(3));
         d.Assign(u"HasBorder", false);
         d.Assign(u"BorderWidth", qint64(5));
       },
       QStringLiteral("<div class=\"@\"></div>\n"),
       QStringLiteral("width:200px;\n\theight:1px;\n\tborder-top-width:5px;\n\tborder-top-style:solid;\n\t"
                      "border-top-color:#000000;")},
      {"no shape", [](claDynamicVariables& d) { d.Assign(u"HasShape", false); }, QString(), {}},
      {"kind 4", [](claDynamicVariables& d) { d.Assign(u"Shape", qint64(4)); }, QString(), {}},
      {"kind -1 as text", [](claDynamicVariables& d) { d.Assign(u"Shape", QByteArray("-1")); }, QString(), {}},
  };
  qint64 id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shape = New<claItemShape>(++id);
    shape->Dyn().Assign(u"FillColor", claColor(255, 0, 0));
    c.set(shape->Dyn());
    const QString body = Content(*shape);
    const QString cls = ClassOf(body, QStringLiteral("(?:rectangle|line)"));
    EXPECT_EQ((cls.isEmpty() ? body : QString(body).replace(cls, QStringLiteral("@"))).toStdString(), c.body.toStdString());
    if (!c.css.isEmpty()) {
      const QString rule = u'.' + cls + QStringLiteral(" {\n\t") + c.css + QStringLiteral("\n}");
      EXPECT_EQ(Rule(cls).toStdString(), rule.toStdString());
    }
  }
}

// An item smaller than its own border and padding has a negative content size; the page gets 0.
// A run makes the text of each look once: every shape still writes what it writes alone, whichever
// shapes came before it.
TEST_F(ShapeExport, ShapesOfOneRunWriteWhatEachWritesAlone) {
  using Set = std::function<void(claDynamicVariables&)>;
  const auto shape = [](qint64 kind, Set more = {}) {
    return Set([kind, more](claDynamicVariables& d) {
      d.Assign(u"Shape", kind);
      if (more) more(d);
    });
  };
  const struct {
    const char* name;
    Set set;
    qint64 w, h;
  } looks[] = {
      {"rectangle", shape(0), 200, 100},
      {"rectangle, another width", shape(0), 120, 100},
      {"rectangle, another height", shape(0), 200, 90},
      {"rectangle without fill", shape(0, [](claDynamicVariables& d) { d.Assign(u"HasFillColor", false); }), 200, 100},
      {"rectangle, another fill", shape(0, [](claDynamicVariables& d) { d.Assign(u"FillColor", claColor(0, 0, 255)); }), 200, 100},
      {"rectangle without border", shape(0, [](claDynamicVariables& d) { d.Assign(u"HasBorder", false); }), 200, 100},
      {"rectangle, another border colour",
       shape(0, [](claDynamicVariables& d) { d.Assign(u"BorderColor", claColor(0, 255, 0)); }), 200, 100},
      {"rounded rectangle", shape(1), 200, 100},
      {"rounded rectangle, another arc", shape(1, [](claDynamicVariables& d) { d.Assign(u"RoundEdgesArc", qint64(20)); }), 200, 100},
      {"rounded rectangle, another border colour",
       shape(1, [](claDynamicVariables& d) { d.Assign(u"BorderColor", claColor(0, 255, 0)); }), 200, 100},
      {"rounded rectangle without fill", shape(1, [](claDynamicVariables& d) { d.Assign(u"HasFillColor", false); }), 200, 100},
      {"oval", shape(2), 200, 100},
      {"oval, a thicker border", shape(2, [](claDynamicVariables& d) { d.Assign(u"BorderWidth", qint64(7)); }), 200, 100},
      {"line", shape(3), 200, 100},
      {"line, thicker", shape(3, [](claDynamicVariables& d) { d.Assign(u"BorderWidth", qint64(9)); }), 200, 100},
      {"line, border switched off", shape(3, [](claDynamicVariables& d) { d.Assign(u"HasBorder", false); }), 200, 100},
      {"line, another colour", shape(3, [](claDynamicVariables& d) { d.Assign(u"BorderColor", claColor(0, 255, 0)); }), 200, 100},
      {"figure 9", shape(9), 200, 100},
  };
  std::vector<std::unique_ptr<claItemShape>> items;
  std::vector<QString> alone;
  for (const auto& look : looks) {
    items.push_back(New<claItemShape>(qint64(10 + items.size()), look.w, look.h));
    items.back()->Dyn().Assign(u"FillColor", claColor(255, 0, 0));
    look.set(items.back()->Dyn());
    NewRun(page);
    alone.push_back(Content(*items.back()));
  }
  NewRun(page);
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(Content(*items[i]).toStdString(), alone[i].toStdString()) << looks[i].name << ", round " << round;
  for (size_t i = 1; i < 17; ++i) EXPECT_NE(alone[i], alone[i - 1]) << looks[i].name;
}

TEST_F(ShapeExport, NegativeContentSizesAreWrittenAsZero) {
  for (qint64 kind : {0, 1, 2, 3}) {
    auto shape = New<claItemShape>(20 + kind, 10, 10);
    shape->Dyn().Assign(u"Shape", kind);
    shape->Dyn().Assign(u"PaddingLeft", qint64(20));
    shape->Dyn().Assign(u"PaddingTop", qint64(20));
    const QString body = Content(*shape);
    EXPECT_FALSE(body.contains(QRegularExpression(QStringLiteral("[\":]-[0-9]")))) << body.toStdString();
    EXPECT_FALSE(site->Style->ExportStyle().contains(QStringLiteral(":-"))) << kind;
  }
  auto area = New<claItemLinkShape>(30, 10, 10);
  area->Dyn().Assign(u"PaddingLeft", qint64(20));
  area->CallExport(*html, *site);
  EXPECT_TRUE(site->Style->ExportStyle().contains(QStringLiteral("width:0px;")));
  EXPECT_FALSE(site->Style->ExportStyle().contains(QStringLiteral(":-")));
}

TEST_F(ShapeExport, ATemplateWritesItsRecolouredFileEveryBuild) {
  auto shape = New<claItemShape>(42, 200, 100);
  shape->Dyn().Assign(u"Shape", QByteArray("star.SVG"));  // any letter case finds Star.svg
  shape->Dyn().Assign(u"FillColor", claColor(0x12, 0x34, 0x56));
  const QString body = Content(*shape);
  const QString cls = ClassOf(body, QStringLiteral("shape"));
  EXPECT_EQ(body, QStringLiteral("<img src=\"media/itemShape42.svg\" alt=\"\" class=\"") + cls + QStringLiteral("\" />"));
  EXPECT_EQ(Rule(cls), u'.' + cls + QStringLiteral(" {\n\twidth: 200px;\n\theight: 100px;\n}"));
  const QString path = Out() + QStringLiteral("/media/itemShape42.svg");
  const QByteArray svg = Read(path);
  const QString expected = claShapeTemplates::Modify(claShapeTemplates::Of()->Svg(QStringLiteral("Star.svg")), 200, 100,
                                                     true, claColor(0x12, 0x34, 0x56), 3, claColor(0, 0, 0));
  EXPECT_EQ(svg, QString(expected).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toUtf8());
  EXPECT_TRUE(svg.contains("fill=\"#123456\""));
  EXPECT_TRUE(svg.contains("stroke-width=\"1.5\""));
  // The file carries the shape's date, so an unchanged shape is no change to publish.
  const claDate date = shape->Dyn().GetDate(u"ModificationDate");
  EXPECT_NEAR(double(QFileInfo(path).lastModified().toMSecsSinceEpoch()) / 1000.0, date.seconds, 1.0);

  // Written again: a changed colour reaches the file.
  shape->Dyn().Assign(u"FillColor", claColor(0xAB, 0xCD, 0xEF));
  NewRun(page);
  Content(*shape);
  EXPECT_TRUE(Read(path).contains("fill=\"#abcdef\""));

  // A template that is gone shows the stand-in drawing; a page in a folder climbs to the file.
  AddPage(6, 1, QStringLiteral("folder"), true);
  claPage* sub = AddPage(5, 6, QStringLiteral("inside"));
  shape->Dyn().Assign(u"Shape", QByteArray("Gone.svg"));
  NewRun(sub);
  const QString inside = Content(*shape);
  EXPECT_TRUE(inside.startsWith(QStringLiteral("<img src=\"../media/itemShape42.svg\""))) << inside.toStdString();
  EXPECT_TRUE(Read(path).contains("picItemNotSupported"));
}

// Builds read no template from the disk and draw none: the catalogue read once a run serves every
// shape of every build, and an export needs the recoloured text only.
TEST(ShapeTemplates, BuildsListNoFolderAndRasteriseNothing) {
  QTemporaryDir temp;
  claProject project;
  claPage* page = claShapeFixture::BuildMany(project, 40);
  const int listings = claShapeTemplates::ListingCount();
  const int rasters = claShapeTemplates::RasterCount();
  for (int run = 0; run < 2; ++run) {
    const claExportedPages out = claExportPages(project, temp.path(), {page});
    ASSERT_EQ(out.files.size(), 1);
  }
  EXPECT_EQ(claShapeTemplates::ListingCount(), listings);
  EXPECT_EQ(claShapeTemplates::RasterCount(), rasters);
  EXPECT_EQ(QDir(temp.filePath(QStringLiteral("media"))).entryList({QStringLiteral("itemShape*.svg")}, QDir::Files).size(), 5);
}

TEST_F(ShapeExport, ATemplateFileThatCannotBeWrittenFailsTheBuild) {
  auto shape = New<claItemShape>(43);
  shape->Dyn().Assign(u"Shape", QByteArray("Star.svg"));
  // A folder where the file should be.
  ASSERT_TRUE(QDir().mkpath(site->GetMediaFolder() + QStringLiteral("/itemShape43.svg")));
  EXPECT_THROW(shape->CallExport(*html, *site), claIOException);
  EXPECT_FALSE(html->BodyText().contains(QStringLiteral("<img")));
}

TEST_F(ShapeExport, LinkAreaMarkupByFigureAndLinkSwitch) {
  const QString link = claSiteFixtures::PageLink(*target);
  struct Case {
    const char* name;
    qint64 figure;
    bool on;
    qint64 w, h;
    QString body;  // @ stands for the picture's class
  };
  const QString img = QStringLiteral("<img src=\"support/pixel.png\" alt=\"\" class=\"@\"");
  const Case cases[] = {
      {"rectangle with a link", 2, true, 200, 100,
       QStringLiteral("<a href=\"target.html\">") + img + QStringLiteral("/></a>")},
      {"rectangle without a link", 2, false, 200, 100, img + QStringLiteral("/>")},
      {"circle with a link", 0, true, 200, 100,
       QStringLiteral("<map name=\"imageMap7\"><area shape=\"circle\" coords=\"100,50,50\" href=\"target.html\" alt=\"\">"
                      "</map>") + img + QStringLiteral(" usemap=\"#imageMap7\"/>")},
      {"circle halves round up", 0, true, 101, 101,
       QStringLiteral("<map name=\"imageMap7\"><area shape=\"circle\" coords=\"51,51,51\" href=\"target.html\" alt=\"\">"
                      "</map>") + img + QStringLiteral(" usemap=\"#imageMap7\"/>")},
      {"triangle with a link", 1, true, 101, 60,
       QStringLiteral("<map name=\"imageMap7\"><area shape=\"poly\" coords=\"50,0,101,60,0,60\" href=\"target.html\" "
                      "alt=\"\"></map>") + img + QStringLiteral(" usemap=\"#imageMap7\"/>")},
      // Without its link a figure leads nowhere: no map, whatever the link object last held.
      {"circle without a link", 0, false, 200, 100, img + QStringLiteral("/>")},
      {"triangle without a link", 1, false, 200, 100, img + QStringLiteral("/>")},
      {"figure 5", 5, true, 200, 100, img + QStringLiteral("/>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = New<claItemLinkShape>(7, c.w, c.h);
    item->Dyn().Assign(u"Shape", c.figure);
    item->Dyn().Assign(u"UseShapeAsLink", c.on);
    item->Dyn().Assign(u"Link", link);
    item->Link().Link = link;  // as if the panel had used it: a switched-off link must not show it
    const QString body = Content(*item);
    const QString cls = ClassOf(body, QStringLiteral("linkShape"));
    EXPECT_EQ(QString(body).replace(cls, QStringLiteral("@")).toStdString(), c.body.toStdString());
    EXPECT_EQ(Rule(cls), u'.' + cls + QStringLiteral(" {\n\twidth:") + QString::number(c.w) + QStringLiteral("px;\n\theight:") +
                             QString::number(c.h) + QStringLiteral("px;\n\tborder-width:0;\n}"));
  }
}

// Every link area of a run shares the pixel; its address is the one from each page's own file, in
// the page's own form, whichever page asked first.
TEST_F(ShapeExport, ThePixelAddressFollowsEachPageOfTheRun) {
  AddPage(4, 1, QStringLiteral("folder"), true);  // below the start page: a folder of its own
  claPage* inner = AddPage(5, 4, QStringLiteral("inner"));
  claPage* absolute = AddPage(6, 0, QStringLiteral("absolute"));
  absolute->Dyn().Assign(u"UseAbsolutePaths", true);
  NewRun(page);  // a run that knows the pages
  auto item = New<claItemLinkShape>(7);
  const auto srcOn = [&](claPage* on) {
    auto pageFile = std::make_unique<claTextFile>(site->GetFileOfPage(on), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile pageHtml(pageFile.get(), on, &project);
    item->CallExport(pageHtml, *site);
    const QString body = pageHtml.BodyText();
    const QString pixel = site->GetSupportFolder() + QStringLiteral("/pixel.png");
    const QString expected = claCreateWebsite::GetHtmlAddressString(
        site->GetPathToFile(pageFile->OutputFile(), pixel, on->Dyn().GetBool(u"UseAbsolutePaths"), true));
    EXPECT_TRUE(body.contains(QStringLiteral("<img src=\"") + expected + u'"')) << body.toStdString();
    return expected;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(srcOn(page), QStringLiteral("support/pixel.png"));
    EXPECT_EQ(srcOn(inner), QStringLiteral("../support/pixel.png"));
    EXPECT_NE(srcOn(absolute), QStringLiteral("support/pixel.png"));
  }
}

// The areas of a run follow one another with links of their own: each leads where its own link
// says, from the page it is on, as in a run where it is the only one.
// Link areas and buttons take turns on a page, each kind with the links of the steps below: each
// one leads where its own link says from its own page, as it would in a run of its own.
TEST_F(ShapeExport, EachLinkAreaOfARunLeadsWhereItsOwnLinkSays) {
  AddPage(4, 1, QStringLiteral("folder"), true);  // below the start page: a folder of its own
  claPage* inner = AddPage(5, 4, QStringLiteral("inner"));
  claPage* absolute = AddPage(6, 0, QStringLiteral("absolute"));
  absolute->Dyn().Assign(u"UseAbsolutePaths", true);
  NewRun(page);
  const QByteArray toTarget = claSiteFixtures::PageLink(*target).toUtf8();
  const struct {
    QByteArray link;
    claPage* on;
  } steps[] = {
      {toTarget, page},
      {toTarget, page},
      {toTarget, inner},
      {toTarget, absolute},
      {toTarget, page},
      {"0\t1\t2\t0", page},
      {"0\t0\t-1\t0", page},
      {"0\t0\t-1\t0", inner},
      {"0\t0\t2\tprices", page},
      {"1\t0\tinfo@example.com", page},
      {"1\t0\tinfo@example.com", page},
      {"3\t0\thttps://example.org/a", page},
      {"3\t0\thttps://example.org/b", page},
      {toTarget, page},
  };
  // The link's address and its attributes, up to the button's class.
  const auto anchorOf = [](const QString& body) {
    const QString anchor = body.left(body.indexOf(u'>') + 1);
    return anchor.left(anchor.indexOf(QStringLiteral(" class=")));
  };
  qint64 id = 20;
  for (const bool buttonsToo : {false, true})
    for (const auto& step : steps) {
      SCOPED_TRACE(step.link.toStdString() + " on " + step.on->Dyn().GetString(u"Name").toStdString() +
                   (buttonsToo ? " with buttons" : ""));
      std::vector<std::unique_ptr<claPageItem>> items;
      auto area = New<claItemLinkShape>(id++);
      area->Dyn().Assign(u"Shape", qint64(claItemLinkShape::Rectangle));
      area->Dyn().Assign(u"UseShapeAsLink", true);
      items.push_back(std::move(area));
      if (buttonsToo) items.push_back(New<claItemButton>(id++));
      for (const auto& item : items) {
        item->Dyn().Assign(u"Link", step.link);
        const auto exportOn = [&](claCreateWebsite& run) {
          claTextFile pageFile(run.GetFileOfPage(step.on), QDateTime::currentDateTime(), QStringConverter::Utf8);
          claHtmlFile pageHtml(&pageFile, step.on, &project);
          item->CallExport(pageHtml, run);
          const QString body = pageHtml.BodyText();
          return anchorOf(body.mid(body.indexOf(QStringLiteral("<a "))));
        };
        const QString inRun = exportOn(*site);
        auto alone = Context();
        EXPECT_EQ(inRun.toStdString(), exportOn(*alone).toStdString()) << item->Type().toStdString();
        EXPECT_TRUE(inRun.startsWith(QStringLiteral("<a href=\""))) << inRun.toStdString();
      }
    }
}

// Addresses come from the link object, which refuses script addresses and escapes the others.
TEST_F(ShapeExport, LinksCarryTheirTargetAndNeverAScriptOrAQuote) {
  struct Case {
    const char* link;
    const char* expected;  // the start of the link element
  };
  const Case cases[] = {
      {"3\t1\thttps://example.com/?a=1&b=\"2\"\t", "<a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\" target=\"_blank\""},
      {"3\t0\tjavascript:alert(1)\t", "<a href=\"\""},
      {"3\t0\t JaVaScRiPt:alert(1)\t", "<a href=\"\""},
  };
  for (const Case& c : cases) {
    auto area = New<claItemLinkShape>(8);
    area->Dyn().Assign(u"UseShapeAsLink", true);
    area->Dyn().Assign(u"Link", QByteArray(c.link));
    EXPECT_TRUE(Content(*area).startsWith(QString::fromLatin1(c.expected))) << c.link;
    auto button = New<claItemButton>(9);
    button->Dyn().Assign(u"Link", QByteArray(c.link));
    const QString body = Content(*button);
    EXPECT_TRUE(body.contains(QString::fromLatin1(c.expected) + QStringLiteral(" class=\"buttonLink"))) << body.toStdString();
  }
}

TEST_F(ShapeExport, ThePixelIsWrittenOnceARunAndReplacedWhenItDiffers) {
  auto a = New<claItemLinkShape>(11);
  auto b = New<claItemLinkShape>(12);
  a->CallExport(*html, *site);
  const QString pixel = Out() + QStringLiteral("/support/pixel.png");
  const QImage picture(pixel);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(1, 1));
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
  const QByteArray bytes = Read(pixel);

  // An identical file from an earlier build stays as it is, date included.
  const QDateTime old = QDateTime::currentDateTime().addDays(-3);
  {
    QFile f(pixel);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
  }
  NewRun(page);
  b->CallExport(*html, *site);
  EXPECT_LE(std::abs(QFileInfo(pixel).lastModified().secsTo(old)), 1);

  // Anything else under that name is replaced.
  WriteFile(pixel, "not a picture");
  NewRun(page);
  b->CallExport(*html, *site);
  EXPECT_EQ(Read(pixel), bytes);
}

TEST_F(ShapeExport, APixelThatCannotBeWrittenFailsTheBuild) {
  ASSERT_TRUE(QDir().mkpath(site->GetSupportFolder() + QStringLiteral("/pixel.png")));
  auto a = New<claItemLinkShape>(13);
  EXPECT_THROW(a->CallExport(*html, *site), claIOException);
}

// The caption keeps the simple markup a user types for emphasis; nothing else becomes markup.
TEST(ButtonCaption, KeepsSimpleMarkupAndEscapesEverythingElse) {
  struct Case {
    const char* caption;
    const char* html;
  };
  const Case cases[] = {
      {"Lorem ipsum", "Lorem ipsum"},
      {"Fish &amp; <b>chips</b>", "Fish &amp; <b>chips</b>"},
      {"Fish & chips", "Fish &amp; chips"},
      {"<B>Big</B><br/>line<BR >two", "<b>Big</b><br>line<br>two"},
      {"<i>a<strong>b</i>c", "<i>a<strong>b</strong></i>c"},
      {"<em>open", "<em>open</em>"},
      {"close</u>", "close&lt;/u&gt;"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<b onclick=\"x()\">b</b>", "&lt;b onclick=&quot;x()&quot;&gt;b&lt;/b&gt;"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {"<?php echo 1; ?>", "&lt;?php echo 1; ?&gt;"},
      {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
      {"&copy; &#8364; &#x20AC; &bogus; &#0; &#xD800;", "&copy; &#8364; &#x20AC; &amp;bogus; &amp;#0; &amp;#xD800;"},
      {"</a><a href=\"javascript:x()\">", "&lt;/a&gt;&lt;a href=&quot;javascript:x()&quot;&gt;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(claButton::CaptionHtml(QString::fromUtf8(c.caption)).toStdString(), std::string(c.html)) << c.caption;
  EXPECT_EQ(claItemButton::CaptionText(QStringLiteral("Fish &amp; <b>chips</b>")), QStringLiteral("Fish & chips"));
}

TEST_F(ShapeExport, AButtonIsALinkOrABoxInItsWrapper) {
  auto button = New<claItemButton>(15, 140, 40);
  const QString link = Content(*button);
  const QString wrapper = ClassOf(link, QStringLiteral("buttonWrapper"));
  const QString cls = ClassOf(link, QStringLiteral("buttonLink"));
  EXPECT_EQ(link, QStringLiteral("<div class=\"") + wrapper + QStringLiteral("\"><a href=\"\" class=\"") + cls +
                      QStringLiteral("\">Lorem ipsum</a></div>"));
  // A word wider than the button breaks inside it, as the editor breaks it.
  EXPECT_EQ(Rule(wrapper), u'.' + wrapper + QStringLiteral(" {\n\tline-height:0px;\n\toverflow-wrap:anywhere;\n}"));

  button->Dyn().Assign(u"UseAsLink", false);
  button->Dyn().Assign(u"Link", claSiteFixtures::PageLink(*target));
  button->Dyn().Assign(u"ButtonCaption", QByteArray(""));
  EXPECT_EQ(Content(*button), QStringLiteral("<div class=\"") + wrapper + QStringLiteral("\"><div class=\"") + cls +
                                  QStringLiteral("\"></div></div>"));
  // Every button shares the wrapper class.
  auto other = New<claItemButton>(16);
  EXPECT_EQ(ClassOf(Content(*other), QStringLiteral("buttonWrapper")), wrapper);
}

// Buttons of one look make their blocks once a run: a button that differs from an earlier one in
// any setting of its look, its state paddings or fonts gets the blocks it gets in a run of its own, and one that differs in its caption alone shares the earlier one's class.
TEST_F(ShapeExport, AButtonSharesTheBlocksOfAnEarlierOneOnlyWhenItsLookIsTheSame) {
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> set;
    bool sameClass;
  };
  const Case cases[] = {
      {"the caption", [](claDynamicVariables& d) { d.Assign(u"ButtonCaption", QByteArray("Another")); }, true},
      {"the width", [](claDynamicVariables& d) { d.Assign(u"ButtonWidth", qint64(141)); }, false},
      {"the corner", [](claDynamicVariables& d) { d.Assign(u"ButtonBorderArc", 10.5); }, false},
      {"the hover colour", [](claDynamicVariables& d) { d.Assign(u"ButtonHoverColor", claColor(1, 2, 3)); }, false},
      {"the active padding",
       [](claDynamicVariables& d) {
         d.Assign(u"ButtonActiveChangePadding", true);
         d.Assign(u"ButtonActivePaddingTop", qint64(3));
       },
       false},
      {"the font list",
       [](claDynamicVariables& d) {
         d.Assign(u"ButtonFontEnabled", true);
         d.Assign(u"ButtonFont", QByteArray("Courier New"));
       },
       false},
      {"the font size", [](claDynamicVariables& d) { d.Assign(u"ButtonSize", qint64(19)); }, false},
  };
  // The rules of the states: the normal block's rule may be shared with the earlier button's.
  const auto rules = [](const QString& css, const QString& cls) {
    QStringList found;
    for (const QString& rule : css.split(QStringLiteral("}\n")))
      if (rule.contains(u'.' + cls + u':')) found << rule;
    return found.join(u'|');
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = New<claItemButton>(20, 140, 40);
    auto second = New<claItemButton>(21, 140, 40);
    c.set(second->Dyn());
    // The second button alone.
    NewRun(page);
    const QString alone = ClassOf(Content(*second), QStringLiteral("buttonLink"));
    const QString aloneRules = rules(site->Style->ExportStyle(), alone);
    // After the first in one run.
    NewRun(page);
    const QString earlier = ClassOf(Content(*first), QStringLiteral("buttonLink"));
    const QString after = ClassOf(Content(*second), QStringLiteral("buttonLink"));
    EXPECT_EQ(after == earlier, c.sameClass) << after.toStdString();
    if (!c.sameClass) {
      EXPECT_EQ(after, alone);
      EXPECT_EQ(rules(site->Style->ExportStyle(), after).toStdString(), aloneRules.toStdString());
      EXPECT_FALSE(aloneRules.isEmpty());
    }
  }
}

// The fixture page's items, one after another, as one build writes them: markup and stylesheet.
TEST(ShapeGolden, EveryKindTemplateFigureAndButton) {
  QTemporaryDir temp;
  claProject project;
  const claShapeFixture::Page p = claShapeFixture::Build(project);
  claCreateWebsite site(&project, temp.path(), BuildKind::Export);
  claTextFile file(site.GetFileOfPage(p.page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, p.page, &project);
  for (const auto& item : p.area->Space[0]->Item)
    if (item) item->CallExport(html, site);
  ExpectGolden(QStringLiteral("shapes_body.html"), html.BodyText());
  ExpectGolden(QStringLiteral("shapes_style.css"), site.Style->ExportStyle());
  // Every template file of the page, recoloured.
  QString files;
  for (const QFileInfo& info : QDir(site.GetMediaFolder()).entryInfoList(QDir::Files, QDir::Name))
  {
    QFile f(info.filePath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    files += QStringLiteral("== ") + info.fileName() + u'\n' + QString::fromUtf8(f.readAll());
  }
  ExpectGolden(QStringLiteral("shapes_files.txt"), files);
}

// The export reads an item's settings in runs, as the item's constructor registers them; a record
// that holds them in another order (an entry removed and written again goes last) is written the
// same, whichever run it breaks.
TEST(ShapeGolden, ARecordOutOfItsRegisteredOrderIsWrittenTheSame) {
  const std::vector<std::vector<const char16_t*>> moved = {
      {u"Left", u"HtmlId"},                          // the wrapper's own settings
      {u"PaddingTop"},                               // the paddings
      {u"BorderRightColor", u"BorderLeftWidth"},     // the border's sides
      {u"HasAnimationMouseOver"},                    // the animation switches
      {u"Shape", u"FillColor"},                      // a shape's settings
  };
  for (const auto& keys : moved) {
    QTemporaryDir temp;
    claProject project;
    const claShapeFixture::Page p = claShapeFixture::Build(project);
    for (const auto& item : p.area->Space[0]->Item) {
      if (!item) continue;
      claDynamicVariables& d = item->Dyn();
      for (const char16_t* key : keys) {
        if (!d.HasKey(key)) continue;
        const claValue value = d.Value(key);
        d.Remove(key);
        d.Assign(key, value);
      }
    }
    claCreateWebsite site(&project, temp.path(), BuildKind::Export);
    claTextFile file(site.GetFileOfPage(p.page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, p.page, &project);
    for (const auto& item : p.area->Space[0]->Item)
      if (item) item->CallExport(html, site);
    SCOPED_TRACE(QStringView(keys.front()).toString().toStdString());
    ExpectGolden(QStringLiteral("shapes_body.html"), html.BodyText());
    ExpectGolden(QStringLiteral("shapes_style.css"), site.Style->ExportStyle());
  }
}
