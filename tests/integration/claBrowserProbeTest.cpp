// The browser probe on documents the assembler writes: item wrappers show in Chromium where the
// editor places the items, the page's errors come back (those of its head scripts included) and a
// clean page reports none, clicks reach the page, and a run that cannot do what it was asked fails
// with the reason instead of passing empty-handed.
#include "claBackground.h"
#include "claBorder.h"
#include "claBrowserProbe.h"
#include "claServerPorts.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claStylesheets.h"
#include "claTestTools.h"
#include "claTextFile.h"

#include <QDeadlineTimer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Fixtures = claSiteFixtures;

// Pages written the way a build writes them: one assembler per page, the site stylesheet last.
class Site {
 public:
  Site() : mSite(&project, mTemp.path() + QStringLiteral("/out"), BuildKind::Export) {}

  // Members are built in declaration order, so the project and then the temporary folder exist
  // before mSite takes the project's address and the folder's path. Destruction runs the other way
  // round, so mSite goes before the two things it was given.
  claProject project;

  claPage* AddPage(const QString& name) { return Fixtures::AddPage(project, 0, name, QStringLiteral("Probe ") + name); }

  // Fills the page's document through `fill` and writes it; answers its file.
  QString Write(claPage& page, const std::function<void(claHtmlFile&, claCreateWebsite&)>& fill) {
    // File and assembler live for this one call only. The site behind them is shared: styles that
    // `fill` registers stay in mSite and reach the disk in Finish, not here.
    claTextFile file(mSite.GetFileOfPage(&page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, &page, &project);
    html.Title = page.Dyn().GetString(u"Title");
    // Without this rule the browser's own body margin would shift everything, and measured
    // positions would no longer match the editor's coordinates.
    html.BodyStyle = mSite.Style->AddStyle(page.Dyn().GetInt(u"Id"), QStringLiteral("body"),
                                           QStringLiteral("margin:0;\npadding:0;\n"));
    // `fill` has to run before ExportFile, because head lines, body lines and ready-handler code
    // are all collected in `html` first and the export then writes them out.
    fill(html, mSite);
    html.ExportFile(mSite);
    return file.OutputFile();
  }

  // Call once, after the last Write: the stylesheet is exported as it stands at that moment, so a
  // page written later would refer to classes the file does not hold. It must also precede the
  // probe, since the stylesheet is closed here.
  void Finish() {
    mSite.StyleFile->Write(mSite.Style->ExportStyle());
    mSite.StyleFile->Close();
  }

 private:
  QTemporaryDir mTemp;
  claCreateWebsite mSite;
};

// The rows and the two wrapper divs of each area, written by hand with the classes and
// declarations of the page and area export, around the item wrappers that CallExport writes: the
// items of an area's template chain first, then its own. Rows are centred.
void WriteRows(claHtmlFile& html, claCreateWebsite& site, claPage& page, const Fixtures::Geometry& g) {
  // Needs a geometry with at least one area, whose last entry lies in the last row, because
  // back().row bounds the loop over the rows. Page, row and area styles are registered in the
  // site's stylesheet while the markup goes into the document.
  const claDynamicVariables& p = page.Dyn();
  const qint64 id = p.GetInt(u"Id");
  const qint64 W = p.GetInt(u"Width");
  // With border-box sizing the minimum width has to include the side paddings. For a page 700 wide
  // with side margins of 30 it is 700 + 30 + 30 = 760, which leaves exactly 700 for the rows.
  const QString content = site.Style->AddStyle(
      id, QStringLiteral("pageContent"),
      QStringLiteral("box-sizing:border-box;\nmargin:0;\npadding:%1px %2px %3px %4px;\nmin-width:%5px;\n"
                     "min-height:100vh;\noverflow:hidden;\n")
          .arg(p.GetInt(u"MarginTop"))
          .arg(p.GetInt(u"MarginRight"))
          .arg(p.GetInt(u"MarginBottom"))
          .arg(p.GetInt(u"MarginLeft"))
          .arg(W + p.GetInt(u"MarginLeft") + p.GetInt(u"MarginRight")));
  html.WriteLine(QStringLiteral("<div class=\"pageContent ") + content + QStringLiteral("\">"));
  for (int row = 0; row <= g.areas.back().row; ++row) {
    std::vector<claPageArea*> areas;
    qint64 rowWidth = 0, rowHeight = 0;
    for (const Fixtures::AreaBox& a : g.areas)
      if (a.row == row) {
        // The geometry holds its areas as const, while the export calls below work on mutable
        // ones.
        auto* area = const_cast<claPageArea*>(a.area);
        areas.push_back(area);
        // The width comes from the template area, since that is the one whose box is written
        // below; the height is asked of the area itself. The tallest area sets the height of the
        // row.
        rowWidth += area->GetTemplateArea()->Width();
        rowHeight = std::max(rowHeight, area->GetAreaHeight());
      }
    // Half of the free width, cut to whole pixels. A row of 500 in a page of 700 gives (700 - 500)
    // * 0.5 = 100 and a minimum width of 600; a full row of 400 + 300 gives 0 and 700.
    const qint64 offset = qint64((W - rowWidth) * 0.5);
    const QString line = site.Style->AddStyle(
        id, QStringLiteral("lineDiv"),
        QStringLiteral("display:flex;margin:0;\npadding:0;\nline-height:0px;\nmin-width:%1px;\n"
                       "justify-content:center;\nposition:relative;")
            .arg(W - offset));
    html.Write(QStringLiteral("<div class=\"layoutLineDiv ") + line + QStringLiteral("\">"));
    for (claPageArea* area : areas) {
      // Margins, borders, background and the style id are read from this area, while the HTML id
      // and the item chain start from the page's own area. It is used without a null check, so it
      // has to exist for areas that are based on no template too.
      claPageArea* t = area->GetTemplateArea();
      const claDynamicVariables& d = t->Dyn();
      // Height left inside margins and borders, so that every area fills its row. In a row 200
      // high, an area with vertical margins of 5 and borders of 2 gets 200 - 5 - 2 - 5 - 2 = 186.
      const qint64 inner = rowHeight - d.GetInt(u"MarginTop") - d.GetInt(u"BorderTopWidth") -
                           d.GetInt(u"MarginBottom") - d.GetInt(u"BorderBottomWidth");
      // The CSS width excludes margin and border, so both are taken off the area's width: 400 - 10
      // - 2 - 2 - 10 = 376 for side margins of 10 and borders of 2. Otherwise the boxes of a full
      // row would need more room than the row has.
      const QString outer = site.Style->AddStyle(
          t->Id(), QStringLiteral("pageArea"),
          QStringLiteral("position:relative;\nwidth:%1px;\nmargin:%2px %3px %4px %5px;\npadding:0;\nmin-height:%6px;\n")
                  .arg(t->Width() - d.GetInt(u"MarginLeft") - d.GetInt(u"BorderLeftWidth") -
                       d.GetInt(u"BorderRightWidth") - d.GetInt(u"MarginRight"))
                  .arg(d.GetInt(u"MarginTop"))
                  .arg(d.GetInt(u"MarginRight"))
                  .arg(d.GetInt(u"MarginBottom"))
                  .arg(d.GetInt(u"MarginLeft"))
                  .arg(inner) +
              t->Background().Export(html, site, false) + t->Border().Export());
      // The row sets a line height of 0, which its descendants inherit; the content box puts a
      // usable value back for the text inside. Its relative position makes it the origin for
      // absolutely positioned children.
      const QString innerClass = site.Style->AddStyle(
          t->Id(), QStringLiteral("pageAreaContent"),
          QStringLiteral("position:relative;\nmargin:0;\npadding:0;\nmin-height:%1px;\nline-height:22px;\n").arg(inner));
      html.Write(QStringLiteral("<div class=\"") + outer + QStringLiteral("\" id=\"") +
                 area->Dyn().GetString(u"HtmlId") + QStringLiteral("\">"));
      html.WriteLine(QStringLiteral("<div class=\"") + innerClass + QStringLiteral("\">"));
      // Runs from the area up to its outermost template. The loop ends only when the project finds
      // no area for a template id, so the chain must not lead back to itself.
      std::vector<claPageArea*> chain{area};
      while (claPageArea* next = page.Project()->GetTemplateArea(chain.back()->TemplateAreaId())) chain.push_back(next);
      // Walking the chain backwards puts the outermost template's items first in the document, so
      // at equal stacking level the area's own items are painted over them. Entry 0 of each item
      // list is passed over; lists with no or one entry write nothing.
      for (auto a = chain.rbegin(); a != chain.rend(); ++a)
        for (size_t k = 1; k < (*a)->Item().size(); ++k) (*a)->Item()[k]->CallExport(html, site);
      html.WriteLine(QStringLiteral("</div>"));
      html.Write(QStringLiteral("</div>"));
    }
    html.WriteLine(QStringLiteral("</div>"));
  }
  html.WriteLine(QStringLiteral("</div>"));
}

}  // namespace

// The same model is taken two ways: Fixtures::Layout gives the editor's geometry, WriteRows and
// the item export give the page. Chromium then measures the page, and both sets of boxes have to
// agree.
TEST(BrowserProbe, ItemWrappersShowWhereTheEditorPlacesThem) {
  SOLVANTO_REQUIRE_CHROMIUM();
  Site site;
  claProject& project = site.project;
  claPage* page = site.AddPage(QStringLiteral("index"));
  claDynamicVariables& p = page->Dyn();
  p.Assign(u"Width", qint64(700));
  p.Assign(u"MarginTop", qint64(20));
  p.Assign(u"MarginLeft", qint64(30));
  p.Assign(u"MarginRight", qint64(30));

  // Row 1: an area with margins and a border holding a plain item and one with border and
  // padding, beside an area based on a template whose item lies beneath the area's own.
  claPageArea* framed = Fixtures::AddArea(project, *page, 400, 150);
  framed->Dyn().Assign(u"HtmlId", QStringLiteral("framed"));
  // These values make margin and border visible in the numbers: in a window 760 wide the content
  // box starts at x = 30 + 10 + 2 = 42 and y = 20 + 5 + 2 = 27.
  for (auto [key, value] : {std::pair{u"MarginLeft", 10}, {u"MarginTop", 5}, {u"MarginRight", 10}, {u"MarginBottom", 5},
                            {u"BorderLeftWidth", 2}, {u"BorderTopWidth", 2}, {u"BorderRightWidth", 2},
                            {u"BorderBottomWidth", 2}})
    framed->Dyn().Assign(key, qint64(value));
  Fixtures::AddItem(project, *framed, 0, 10, 10, 120, 60, claColor(200, 0, 0));
  // Border 3 and padding 6 take 9 px on each side, so a wrapper that confused the content box with
  // the border box would be 18 px off in width and height.
  claPageItem* padded = Fixtures::AddItem(project, *framed, 0, 200, 30, 150, 80, claColor(0, 150, 0));
  for (auto key : {u"BorderLeftWidth", u"BorderTopWidth", u"BorderRightWidth", u"BorderBottomWidth"})
    padded->Dyn().Assign(key, qint64(3));
  for (auto key : {u"PaddingLeft", u"PaddingTop", u"PaddingRight", u"PaddingBottom"}) padded->Dyn().Assign(key, qint64(6));

  // The project owns the template area; the raw pointer below stays valid when the vector grows,
  // because only the owning pointers move. The null argument stands where a page would be: the
  // template belongs to none.
  project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("T")));
  claPageArea* areaTemplate = project.TemplateArea.back().get();
  areaTemplate->Dyn().Assign(u"Width", qint64(300));
  areaTemplate->Dyn().Assign(u"Height", qint64(200));
  // The margin is set on the template and not on the area using it, so the content box of
  // `templated` only comes out right if the export reads its metrics from the template.
  areaTemplate->Dyn().Assign(u"MarginLeft", qint64(20));
  Fixtures::AddItem(project, *areaTemplate, 0, 0, 0, 280, 40, claColor(0, 0, 200));
  claPageArea* templated = Fixtures::AddArea(project, *page, 300, 200);
  templated->Dyn().Assign(u"HtmlId", QStringLiteral("templated"));
  // The link is by id, which is what the template chain in WriteRows follows.
  templated->Dyn().Assign(u"TemplateArea", areaTemplate->Id());
  Fixtures::AddItem(project, *templated, 0, 50, 100, 100, 50, claColor(150, 0, 150));

  // Row 2: 400 + 300 fill the width, so this area opens a new row, centred in it.
  claPageArea* below = Fixtures::AddArea(project, *page, 500, 100);
  below->Dyn().Assign(u"HtmlId", QStringLiteral("below"));
  Fixtures::AddItem(project, *below, 0, 20, 20, 460, 60, claColor(0, 120, 120));

  const Fixtures::Geometry g = Fixtures::Layout(*page);
  // Two items in `framed`, one from the template, one in `templated` and one in `below` make five.
  // Checking this first keeps the comparison from passing on a layout that lost an item.
  ASSERT_EQ(g.items.size(), 5u);
  // Rows count from 0, so 1 means that `below` really opened a second row.
  ASSERT_EQ(g.areas.back().row, 1);
  const QString file = site.Write(*page, [&](claHtmlFile& html, claCreateWebsite& w) { WriteRows(html, w, *page, g); });
  site.Finish();

  // The items through the shared comparison, the area content boxes through their anchors.
  claBrowserProbe::Options options;
  // The window gets the width the layout was calculated for, so that centring in the browser
  // starts from the same space.
  options.width = int(g.windowWidth);
  options.height = 600;
  // Both generated scripts are function bodies with their own return, so each is wrapped in a
  // function that is called at once. The two-argument arg() fills both places in one pass, which
  // keeps a percent sign and digit within the first script from being taken for a placeholder.
  options.script = QStringLiteral("const items = (() => {\n%1})();\n"
                                  "return {items: items, areas: (() => {\n%2})()};\n")
                       .arg(Fixtures::ItemsScript(g),
                            claBrowserProbe::BoxesScript({QStringLiteral("#framed > div"), QStringLiteral("#templated > div"),
                                                          QStringLiteral("#below > div")}));
  claBrowserProbe probe;
  const claBrowserProbe::Result r = probe.OpenFile(file, options);
  // Has to come first: an empty error list and an empty value say nothing about a page that was
  // never measured.
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  EXPECT_TRUE(r.errors.isEmpty()) << r.ErrorsText().toStdString();

  const QStringList differences = Fixtures::Differences(g, r.value.toObject().value(QStringLiteral("items")));
  EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
  const QJsonObject boxes = r.value.toObject().value(QStringLiteral("areas")).toObject();
  const std::pair<const char*, const claPageArea*> areas[] = {
      {"#framed > div", framed}, {"#templated > div", templated}, {"#below > div", below}};
  for (const auto& [selector, area] : areas) {
    const Fixtures::Box content = g.Area(area)->content;
    // A selector without an entry gives an empty object whose numbers read as 0, so a missing box
    // fails on its width instead of slipping through.
    const QJsonObject seen = boxes.value(QLatin1String(selector)).toObject();
    // The content box's height is the row's in the editor and the area's own in the page: compare
    // the place only.
    EXPECT_NEAR(seen.value(QStringLiteral("x")).toDouble(), double(content.x), 1.0) << selector;
    EXPECT_NEAR(seen.value(QStringLiteral("y")).toDouble(), double(content.y), 1.0) << selector;
    EXPECT_NEAR(seen.value(QStringLiteral("width")).toDouble(), double(content.width), 1.0) << selector;
  }
}

// Each page carries one kind of mistake, or none, and must give back exactly that many messages.
// Head, body and ready-handler errors are all covered, as are failed downloads and rejected
// promises.
TEST(BrowserProbe, ThePageErrorsComeBackAndACleanPageHasNone) {
  SOLVANTO_REQUIRE_CHROMIUM();
  struct Case {
    const char* name;
    const char* head;  // a head line, before every script of the body
    const char* body;
    // Compared as a prefix, so texts whose endings depend on the browser, such as the one for a
    // failed download, can be given in part. Null marks the clean case.
    const char* expected;  // "source: text" of the only error, or none
  };
  // The console case pins down how values are printed: a string passed directly appears bare, one
  // inside an object is quoted, and arrays and objects are spelled out.
  const Case cases[] = {
      {"clean", "", "<p>Nothing wrong here.</p>", nullptr},
      {"headScript", "<script>missingFunction();</script>", "",
       "exception: Uncaught ReferenceError: missingFunction is not defined"},
      {"consoleError", "", "<script>console.error('broken', 42, {a: 1, b: 'x'}, [1, 2]);</script>",
       "console: broken 42 {a: 1, b: \"x\"} [1, 2]"},
      {"missingScript", "<script src=\"gone.js\"></script>", "", "network: Failed to load resource"},
      {"unhandledRejection", "", "<script>Promise.reject(new Error('late'));</script>",
       "exception: Uncaught (in promise) Error: late"},
      {"errorInReadyHandler", "", "", "exception: Uncaught TypeError"},
  };
  Site site;
  std::vector<QString> files;
  for (const Case& c : cases) {
    claPage* page = site.AddPage(QString::fromLatin1(c.name));
    // Files are collected in the order of the cases; the second loop relies on this and pairs them
    // by index.
    files.push_back(site.Write(*page, [&](claHtmlFile& html, claCreateWebsite&) {
      // Tests the first character, so an empty string adds no head line. The pointer itself must
      // not be null.
      if (*c.head) html.WriteHeaderLine(QString::fromLatin1(c.head));
      html.WriteLine(QString::fromLatin1(c.body));
      // This error has to occur inside the document-ready handler, which neither the head nor the
      // body text can express, so the case is picked out by its name. Reading a property of null
      // throws a TypeError there.
      if (QLatin1String(c.name) == QLatin1String("errorInReadyHandler"))
        html.WriteJavascriptDocumentReadyLine(QStringLiteral("null.length;"));
    }));
  }
  site.Finish();

  // One browser serves all pages. A message left over from an earlier page would raise the count
  // of the next one and fail it.
  claBrowserProbe probe;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const claBrowserProbe::Result r = probe.OpenFile(files[i], {});
    ASSERT_TRUE(r.Ran()) << c.name << ": " << r.failure.toStdString();
    if (!c.expected) {
      EXPECT_TRUE(r.errors.isEmpty()) << c.name << ":\n" << r.ErrorsText().toStdString();
      continue;
    }
    // An ASSERT leaves the test at once, so front() is reached only with a message in the list.
    ASSERT_EQ(r.errors.size(), 1) << c.name << ":\n" << r.ErrorsText().toStdString();
    const claBrowserProbe::Message& m = r.errors.front();
    EXPECT_TRUE(QString(m.source + QStringLiteral(": ") + m.text).startsWith(QLatin1String(c.expected)))
        << c.name << ": " << r.ErrorsText().toStdString();
    EXPECT_FALSE(m.url.isEmpty()) << c.name;
  }
}

TEST(BrowserProbe, TheHeadScriptErrorNamesItsLine) {
  SOLVANTO_REQUIRE_CHROMIUM();
  Site site;
  claPage* page = site.AddPage(QStringLiteral("index"));
  const QString file = site.Write(*page, [](claHtmlFile& html, claCreateWebsite&) {
    // The throw stands on the third line of the script block, so a line number counted from the
    // tag, or that of the tag itself, would not pass.
    html.WriteHeaderLine(QStringLiteral("<script>\nvar ok = 1;\nthrow new Error('from the head');\n</script>"));
  });
  site.Finish();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  // The assembler decides how many lines come before the script, so the expected number is looked
  // up in the written file. Lines count from 1: a match at index 41 gives 42. The loop stops at
  // the first match, as `expected` is then no longer 0.
  int expected = 0;
  for (int i = 0; i < lines.size() && !expected; ++i)
    if (lines[i].contains("throw new Error")) expected = i + 1;

  claBrowserProbe probe;
  const claBrowserProbe::Result r = probe.OpenFile(file, {});
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  ASSERT_EQ(r.errors.size(), 1) << r.ErrorsText().toStdString();
  EXPECT_EQ(r.errors[0].text, QStringLiteral("Uncaught Error: from the head"));
  EXPECT_EQ(r.errors[0].line, expected);
  EXPECT_TRUE(r.errors[0].url.endsWith(QLatin1String("/index.html"))) << r.errors[0].url.toStdString();
}

TEST(BrowserProbe, ClicksReachThePageInOrderBeforeTheScriptMeasures) {
  SOLVANTO_REQUIRE_CHROMIUM();
  Site site;
  claPage* page = site.AddPage(QStringLiteral("index"));
  const QString file = site.Write(*page, [](claHtmlFile& html, claCreateWebsite&) {
    // Absolute positions keep the buttons apart and in view for real clicks. The slide's left edge
    // shows the state after the clicks, 100 px for each step, and the data-log attribute keeps
    // their order.
    html.WriteLine(QStringLiteral(
        "<button id=\"next\" style=\"position:absolute;left:10px;top:10px;width:80px;height:30px\">Next</button>"
        "<button id=\"reset\" style=\"position:absolute;left:100px;top:10px;width:80px;height:30px\">Reset</button>"
        "<div id=\"slide\" style=\"position:absolute;left:0;top:100px;width:100px;height:50px;background:#c00\"></div>"));
    // jQuery of the support folder: the probe sees the page's own scripts at work.
    html.WriteJavascriptDocumentReadyLine(QStringLiteral(
        "var n = 0, log = [];"
        "$('#next').on('click', function () { n++; log.push('next'); $('#slide').css('left', n * 100 + 'px'); "
        "$('body').attr('data-log', log.join(' ')); });"
        "$('#reset').on('click', function () { n = 0; log.push('reset'); $('#slide').css('left', '0px'); "
        "$('body').attr('data-log', log.join(' ')); });"));
  });
  site.Finish();

  struct Case {
    const char* name;
    QStringList clicks;
    double slideX;
    const char* log;
  };
  // In the last case the slide goes to 100, back to 0 and to 100 again. Were the reset lost it
  // would end at 200, and were it to come last, at 0. Without clicks the attribute must not exist
  // at all, which the null log stands for.
  const Case cases[] = {
      {"none", {}, 0, nullptr},
      {"twice", {QStringLiteral("#next"), QStringLiteral("#next")}, 200, "next next"},
      {"inOrder", {QStringLiteral("#next"), QStringLiteral("#reset"), QStringLiteral("#next")}, 100, "next reset next"},
  };
  claBrowserProbe probe;
  // Every case opens the page anew, so the counter and log in the page's script start from zero
  // and no clicks carry over.
  for (const Case& c : cases) {
    claBrowserProbe::Options options;
    options.clicks = c.clicks;
    options.script = QStringLiteral("return box('#slide');");
    const claBrowserProbe::Result r = probe.OpenFile(file, options);
    ASSERT_TRUE(r.Ran()) << c.name << ": " << r.failure.toStdString();
    EXPECT_TRUE(r.errors.isEmpty()) << c.name << ": " << r.ErrorsText().toStdString();
    EXPECT_EQ(r.value.toObject().value(QStringLiteral("x")).toDouble(), c.slideX) << c.name;
    // The DOM is the live one, with what the page's scripts changed.
    if (c.log) {
      EXPECT_TRUE(r.dom.contains(QStringLiteral("data-log=\"%1\"").arg(QLatin1String(c.log)))) << c.name;
    } else {
      // The search text includes the equals sign and the quote on purpose. The page's script is
      // itself part of the DOM and mentions the attribute name in single quotes, which must not
      // count as a match.
      EXPECT_FALSE(r.dom.contains(QStringLiteral("data-log=\""))) << c.name;
    }
    EXPECT_TRUE(r.dom.startsWith(QLatin1String("<!DOCTYPE html>"))) << c.name;
  }
}

// PHP's built-in server echoes the request headers into the page, so one run shows both what the
// server was told and what the page's scripts see. The first run uses the defaults, the second a
// phone's user agent and French.
TEST(BrowserProbe, APageServedOnTheLoopbackIsProbedAsTheVisitorItIsToldOf) {
  SOLVANTO_REQUIRE_CHROMIUM();
  const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
  SOLVANTO_REQUIRE_TOOL(!php.isEmpty(), QStringLiteral("php is not installed"));
  Site site;
  claPage* page = site.AddPage(QStringLiteral("index"));
  const QString file = site.Write(*page, [](claHtmlFile& html, claCreateWebsite&) {
    html.WriteLine(QStringLiteral("<p id=\"served\"><?php echo 'by ' . 'php'; ?></p>"));
    // What the server was told about the visitor, for the phone and language redirects.
    html.WriteLine(QStringLiteral("<p id=\"agent\"><?php echo htmlspecialchars($_SERVER['HTTP_USER_AGENT'] ?? ''); ?></p>"
                                  "<p id=\"language\"><?php echo htmlspecialchars($_SERVER['HTTP_ACCEPT_LANGUAGE'] ?? ''); ?></p>"));
  });
  site.Finish();
  // The server reads the page as PHP; its name stays, as a page with server parts is named.
  const QString served = QFileInfo(file).path() + QStringLiteral("/index.php");
  ASSERT_TRUE(QFile::rename(file, served));

  QProcess server;
  // PHP may announce its address on the error channel; merging the channels lets readAll see it
  // either way.
  server.setProcessChannelMode(QProcess::MergedChannels);
  // Port 0 lets the system choose a free port, so parallel runs do not collide. The folder is
  // taken from the path text alone, so it still holds after the rename.
  server.start(php, {QStringLiteral("-S"), QStringLiteral("127.0.0.1:0"), QStringLiteral("-t"), QFileInfo(file).path()});
  ASSERT_TRUE(server.waitForStarted(10000));
  QString printed, why;
  // Output can arrive in pieces, so the callback returns all text gathered so far, not just the
  // newest part. A port of 0 means failure, with the reason in `why`.
  const quint16 port = claWaitForPhpPort(server, [&] { return printed += QString::fromUtf8(server.readAll()); }, &why);
  ASSERT_NE(port, 0) << why.toStdString();

  const QUrl address(QStringLiteral("http://127.0.0.1:%1/index.php").arg(port));
  claBrowserProbe::Options options;
  options.script = QStringLiteral(
      "const text = (id) => document.getElementById(id).textContent;\n"
      "return {served: text('served'), agent: text('agent'), language: text('language'), "
      "languages: navigator.languages.join(',')};");
  claBrowserProbe probe;
  const claBrowserProbe::Result desktop = probe.Open(address, options);
  const QString phone = QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) Mobile/15E148");
  options.userAgent = phone;
  options.languages = QStringLiteral("fr-FR,fr");
  const claBrowserProbe::Result french = probe.Open(address, options);
  // Both results are already held locally, so the server is stopped before the checks, of which
  // the ASSERTs can leave the test early.
  server.kill();
  server.waitForFinished(5000);

  ASSERT_TRUE(desktop.Ran()) << desktop.failure.toStdString();
  EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.ErrorsText().toStdString();
  const QJsonObject d = desktop.value.toObject();
  EXPECT_EQ(d.value(QStringLiteral("served")).toString(), QStringLiteral("by php"));
  EXPECT_TRUE(d.value(QStringLiteral("agent")).toString().contains(QLatin1String("Chrome")));
  ASSERT_TRUE(french.Ran()) << french.failure.toStdString();
  const QJsonObject f = french.value.toObject();
  // The page escapes the header for HTML, but textContent gives the decoded text, so the strings
  // can be compared whole.
  EXPECT_EQ(f.value(QStringLiteral("agent")).toString(), phone);
  // Only the start is compared because Chromium adds weights to the header, as in
  // "fr-FR,fr;q=0.9".
  EXPECT_TRUE(f.value(QStringLiteral("language")).toString().startsWith(QLatin1String("fr-FR,fr")))
      << f.value(QStringLiteral("language")).toString().toStdString();
  EXPECT_TRUE(f.value(QStringLiteral("languages")).toString().startsWith(QLatin1String("fr-FR")))
      << f.value(QStringLiteral("languages")).toString().toStdString();
}

TEST(BrowserProbe, ARunThatCannotDoWhatWasAskedFailsWithTheReason) {
  SOLVANTO_REQUIRE_CHROMIUM();
  Site site;
  claPage* page = site.AddPage(QStringLiteral("index"));
  const QString file = site.Write(*page, [](claHtmlFile& html, claCreateWebsite&) {
    // The first button spans x 10 to 90 and y 10 to 40, wholly under a 200 by 100 layer with a
    // higher z-index, so a click at its place would hit the layer. The second is not rendered and
    // has no place to click.
    html.WriteLine(QStringLiteral(
        "<button id=\"covered\" style=\"position:absolute;left:10px;top:10px;width:80px;height:30px\">Hidden</button>"
        "<div style=\"position:absolute;left:0;top:0;width:200px;height:100px;z-index:5\"></div>"
        "<button id=\"gone\" style=\"display:none\">Gone</button>"));
  });
  site.Finish();

  struct Case {
    const char* name;
    QUrl url;
    QStringList clicks;
    QString script;
    const char* reason;
  };
  const QUrl address = QUrl::fromLocalFile(file);
  // Each case breaks one step of a run: loading, finding the element, getting its box, hitting it,
  // or running the script. The reason is a fragment of the expected failure text.
  const Case cases[] = {
      {"noSuchPage", QUrl::fromLocalFile(file + QStringLiteral(".missing")), {}, {}, "did not load"},
      {"noSuchElement", address, {QStringLiteral("#nothing")}, {}, "no element matches"},
      {"elementWithoutBox", address, {QStringLiteral("#gone")}, {}, "has no box"},
      {"elementCovered", address, {QStringLiteral("#covered")}, {}, "covered by"},
      {"scriptThrows", address, {}, QStringLiteral("throw new Error('measuring went wrong');"), "measuring went wrong"},
  };
  claBrowserProbe probe;
  for (const Case& c : cases) {
    claBrowserProbe::Options options;
    options.clicks = c.clicks;
    options.script = c.script;
    const claBrowserProbe::Result r = probe.Open(c.url, options);
    // EXPECT rather than ASSERT, so one wrong case does not hide the others.
    EXPECT_FALSE(r.Ran()) << c.name;
    EXPECT_TRUE(r.failure.contains(QLatin1String(c.reason))) << c.name << ": " << r.failure.toStdString();
  }
  // The browser goes on serving after failed runs.
  const claBrowserProbe::Result after = probe.OpenFile(file, {});
  EXPECT_TRUE(after.Ran()) << after.failure.toStdString();
}

// A page that moves on to another by itself, late: the script runs in the second once the probe's
// condition holds there (before the script, after it, or as an input), and a condition that never
// holds fails the run naming it.
TEST(BrowserProbe, TheScriptWaitsForTheDocumentItsConditionNames) {
  SOLVANTO_REQUIRE_CHROMIUM();
  Site site;
  claPage* first = site.AddPage(QStringLiteral("index"));
  claPage* second = site.AddPage(QStringLiteral("second"));
  // Written before the first page, whose script needs this file's name for its relative address.
  const QString secondFile = site.Write(*second, [](claHtmlFile& html, claCreateWebsite&) {
    html.WriteLine(QStringLiteral("<p id=\"there\">there</p>"));
  });
  const QString firstFile = site.Write(*first, [&](claHtmlFile& html, claCreateWebsite&) {
    html.WriteLine(QStringLiteral("<script>window.addEventListener('load', function () { setTimeout(function () {"
                                  " location.href = '%1'; }, 300); });</script>")
                       .arg(QFileInfo(secondFile).fileName()));
  });
  site.Finish();

  claBrowserProbe probe;
  claBrowserProbe::Options options;
  // In the first page the element is missing, so the condition is false there. The readyState part
  // holds the script back until the second page has loaded fully, since the element can exist
  // while parsing still goes on.
  options.scriptWhen = QStringLiteral("document.getElementById('there') !== null && document.readyState === 'complete'");
  options.script = QStringLiteral("return [location.pathname.split('/').pop(), document.getElementById('there').textContent];");
  const claBrowserProbe::Result moved = probe.OpenFile(firstFile, options);
  ASSERT_TRUE(moved.Ran()) << moved.failure.toStdString();
  // The extra parentheses keep the commas within the braces from splitting the macro's arguments.
  EXPECT_EQ(moved.value.toArray(), (QJsonArray{QFileInfo(secondFile).fileName(), QStringLiteral("there")}));

  // The same wait after the script: the run ends in the document the script's page moved on to.
  claBrowserProbe::Options after;
  // The script marks the window it runs in. The next document has a fresh window without the mark,
  // so doneWhen can hold only after the page has moved on, while the returned name still tells
  // where the script ran.
  after.script = QStringLiteral("window.leftFrom = true; return location.pathname.split('/').pop();");
  after.doneWhen = QStringLiteral("window.leftFrom === undefined && document.getElementById('there') !== null");
  const claBrowserProbe::Result left = probe.OpenFile(firstFile, after);
  ASSERT_TRUE(left.Ran()) << left.failure.toStdString();
  EXPECT_EQ(left.value.toString(), QFileInfo(firstFile).fileName()) << "the script ran in the first page";
  EXPECT_TRUE(left.dom.contains(QStringLiteral("id=\"there\""))) << "the run ended before the page moved on";

  // And as an input: what comes after it meets the document the condition held in.
  claBrowserProbe::Options until;
  until.inputs = {QStringLiteral("until:document.getElementById('there') !== null && document.readyState === 'complete'")};
  until.script = QStringLiteral("return location.pathname.split('/').pop();");
  const claBrowserProbe::Result input = probe.OpenFile(firstFile, until);
  ASSERT_TRUE(input.Ran()) << input.failure.toStdString();
  EXPECT_EQ(input.value.toString(), QFileInfo(secondFile).fileName());

  claBrowserProbe::Options never;
  never.timeoutMs = 15000;
  never.scriptWhen = QStringLiteral("window.neverSet === true");
  // The second page never navigates, so nothing but the time limit can end this wait.
  const claBrowserProbe::Result stuck = probe.OpenFile(secondFile, never);
  EXPECT_FALSE(stuck.Ran());
  EXPECT_TRUE(stuck.failure.contains(QStringLiteral("window.neverSet === true"))) << stuck.failure.toStdString();
}

// The second screenshot shows the page once its condition holds, and the condition is first
// asked after the first screenshot: what it starts there is in the second picture only. A
// condition that never holds fails the run naming it.
TEST(BrowserProbe, TheLaterScreenshotWaitsForItsCondition) {
  SOLVANTO_REQUIRE_CHROMIUM();
  Site site;
  claPage* page = site.AddPage(QStringLiteral("index"));
  const QString file = site.Write(*page, [](claHtmlFile& html, claCreateWebsite&) {
    // turn() only schedules the change and returns true at once; two animation frames later the
    // box goes from red to blue and gets its attribute in the same callback. The attribute thus
    // tells that the new colour is set.
    html.WriteLine(QStringLiteral(
        "<div id=\"box\" style=\"position:absolute;left:0;top:0;width:100px;height:100px;background:#f00\"></div>"
        "<script>window.turn = function () { requestAnimationFrame(function () { requestAnimationFrame(function () {"
        " var b = document.getElementById('box'); b.style.background = '#00f'; b.setAttribute('data-turned', '');"
        " }); }); return true; };</script>"));
  });
  site.Finish();

  claBrowserProbe probe;
  claBrowserProbe::Options options;
  options.width = 200;
  options.height = 200;
  options.screenshot = true;
  // The condition may be asked many times. The first time it calls turn() and stores the true it
  // returns, so later rounds skip the call and just look for the attribute; querySelector gives
  // null, hence false, until it is there.
  options.laterWhen = QStringLiteral("(window.turnAsked || (window.turnAsked = window.turn())) && "
                                     "document.querySelector('#box[data-turned]')");
  const claBrowserProbe::Result r = probe.OpenFile(file, options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  ASSERT_FALSE(r.screenshot.isNull());
  ASSERT_FALSE(r.laterScreenshot.isNull());
  // Pixel (50, 50) is the middle of the 100 by 100 box, away from its edges.
  EXPECT_EQ(r.screenshot.pixelColor(50, 50), QColor(255, 0, 0)) << "the first picture came before the condition's ask";
  EXPECT_EQ(r.laterScreenshot.pixelColor(50, 50), QColor(0, 0, 255)) << "the second picture came before it held";

  // Without one, no second picture.
  options.laterWhen.clear();
  const claBrowserProbe::Result one = probe.OpenFile(file, options);
  ASSERT_TRUE(one.Ran()) << one.failure.toStdString();
  EXPECT_TRUE(one.laterScreenshot.isNull());

  // The options are reused, so the first screenshot is still requested and only the wait for the
  // second can fail.
  options.laterWhen = QStringLiteral("window.neverTurned === true");
  options.timeoutMs = 10000;
  const claBrowserProbe::Result stuck = probe.OpenFile(file, options);
  EXPECT_FALSE(stuck.Ran());
  EXPECT_TRUE(stuck.failure.contains(QStringLiteral("window.neverTurned === true"))) << stuck.failure.toStdString();
}
