// A text keeps the width its owner gave it and grows only downward: a word longer than its line
// breaks inside it, in the editor's layout and in a browser alike, and leaves the frame and its
// neighbours where they were; a handle at the top puts the top where it was dragged and the frame
// grows down from there.
#include "RecordingCanvasView.h"

#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claFormInBrowser.h"
#include "claColor.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claExportPages.h"
#include "claGraphics.h"
#include "claItemGrowth.h"
#include "claItemForm.h"
#include "claItemText.h"
#include "claToolItem.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPrivacy.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claTestTools.h"
#include "claUndoManager.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using claItemGrowth::Box;

QString Runs(const QString& text, int size) {
  return text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~%1|z~8|t~0~20~0|\\").arg(size);
}

Box FrameOf(const claPageItem& item) {
  const claPageItem::FrameBox f = item.OuterFrame();
  return {f.left, f.top, f.width, f.height};
}

// A page of one narrow column (an area as wide as a design's side column), on a canvas that records
// what the model asks.
class FrameGrowsDown : public ::testing::Test {
 public:
  RecordingCanvasView canvas;
  std::unique_ptr<claProject> project;
  claPage* page = nullptr;
  claPageArea* column = nullptr;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claDynamicVariables::SetVarSet(0);
  }
  void TearDown() override { claDynamicVariables::SetVarSet(0); }
  void NewPage(qint64 width) {
    project = std::make_unique<claProject>(&canvas);
    project->Dyn().Assign(u"IdCounter", qint64(100));
    page = claSiteFixtures::AddPage(*project, 0, QStringLiteral("index"), QStringLiteral("Home"));
    column = claSiteFixtures::AddArea(*project, *page, width, 60);
    canvas.page = page;
    canvas.area = column;
  }
  claItemText& AddText(const QString& words, int size, qint64 left, qint64 top, qint64 width, qint64 height) {
    auto store = std::make_unique<claDynamicVariables>(project.get());
    store->Assign(u"Text", Runs(words, size).toUtf8());
    auto made = claPageItem::New<claItemText>(project.get(), std::move(store), project->GetId());
    claItemText& text = *made;
    column->Space[0]->Item.push_back(std::move(made));
    claDynamicVariables& d = text.Dyn();
    d.Assign(u"Left", left);
    d.Assign(u"Top", top);
    d.Assign(u"Width", width);
    d.Assign(u"Height", height);
    return text;
  }
  void Paint() {
    QImage surface(1200, 2400, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(surface, 1.0);
    column->Update(g, 0, 0, column->Dyn().GetInt(u"Width"), column->GetAreaHeight(), false);
  }
  // The text of each laid-out line, as the editor draws it.
  static QStringList EditorLines(claItemText& text) {
    claStyledText& t = text.Text();
    t.ExtentAt(text.DrawContentWidth);
    t.Layout(0, 0, double(text.DrawContentWidth));
    QStringList lines;
    for (const auto& line : t.LaidLines) {
      QString s;
      for (size_t i = line.firstWord; i < line.firstWord + line.wordCount; ++i) s += t.LaidText(t.LaidWords[i]);
      lines << s;
    }
    return lines;
  }
};

}  // namespace

// Regression: a word wider than its column widened the text past the column's edge, pushed the
// block beside it into the next column and still showed cut, in the editor and on the site.
TEST_F(FrameGrowsDown, AWordLongerThanItsColumnBreaksInsideTheTextsOwnWidth) {
  SOLVANTO_REQUIRE_CHROMIUM();
  struct Case {
    const char* name;
    QString words;
    int size;
    qint64 width;
  };
  const Case cases[] = {
      {"one long word", QStringLiteral("Rechtsschutzversicherungsgesellschaften"), 20, 170},
      {"a long word after short ones", QStringLiteral("Die Rechtsschutzversicherungsgesellschaften zahlen"), 16, 170},
      {"a long word in a small size", QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitän und mehr"), 14, 120},
      {"a very narrow box", QStringLiteral("Rechtsschutz"), 20, 30},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  claBrowserProbe browser;
  int built = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewPage(295);
    claItemText& text = AddText(c.words, c.size, 20, 20, c.width, 30);
    claPageItem* beside = claSiteFixtures::AddItem(*project, *column, 0, 200, 20, 60, 60, claColor(0, 160, 0));
    claItemGrowth::FitAll(*project);
    Paint();
    const Box frame = FrameOf(text);
    EXPECT_EQ(frame.left, 20);
    EXPECT_EQ(frame.width, c.width) << "the width stays the owner's";
    EXPECT_EQ(FrameOf(*beside), (Box{200, 20, 60, 60})) << "the block beside stays";
    EXPECT_LE(frame.Right(), 295) << "the text stays inside its column";
    const QStringList lines = EditorLines(text);
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()), c.words) << "every character is shown, none cut";
    for (const auto& line : text.Text().LaidLines)
      EXPECT_LE(line.x + line.width, double(text.DrawContentWidth) + 0.01) << "each line within the box";
    EXPECT_GE(frame.height, text.Text().ExtentAt(c.width).height) << "the frame holds every line";

    // The same lines in a browser, and the text inside its column.
    const QString site = folder.filePath(QStringLiteral("site%1").arg(++built));
    claExportedPages pages;
    try {
      pages = claExportPages(*project, site, {page});
    } catch (const claException& e) {
      FAIL() << e.Message().toStdString();
    }
    ASSERT_EQ(pages.files.size(), 1);
    claBrowserProbe::Options o;
    o.width = 800;
    // Each character's box: characters of one line share their top.
    o.script = QStringLiteral(
                   "const item = document.querySelector('.pageItem%1');\n"
                   "if (!item) return {found: false};\n"
                   "const area = item.closest('[class*=\"pageAreaContent\"]');\n"
                   "const r = item.getBoundingClientRect(), a = area.getBoundingClientRect();\n"
                   "const lines = []; let top = null; let right = r.left;\n"
                   "const walker = document.createTreeWalker(item, NodeFilter.SHOW_TEXT);\n"
                   "for (let n = walker.nextNode(); n; n = walker.nextNode()) {\n"
                   "  for (let i = 0; i < n.data.length; ++i) {\n"
                   "    const range = document.createRange(); range.setStart(n, i); range.setEnd(n, i + 1);\n"
                   "    if (range.getClientRects().length === 0) continue;  // white space of the markup\n"
                   "    const b = range.getBoundingClientRect();\n"
                   "    if (b.width === 0 && n.data[i] === ' ') { if (lines.length) lines[lines.length - 1] += ' '; continue; }\n"
                   "    if (top === null || Math.abs(b.top - top) > 1) { lines.push(''); top = b.top; }\n"
                   "    lines[lines.length - 1] += n.data[i];\n"
                   "    if (n.data[i] !== ' ') right = Math.max(right, b.right);\n"
                   "  }\n"
                   "}\n"
                   "return {found: true, left: r.left, right: r.right, areaLeft: a.left, areaRight: a.right, textRight: right, lines: lines};")
                   .arg(text.Dyn().GetInt(u"Id"));
    const claBrowserProbe::Result r = browser.OpenFile(pages.files[0], o);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    const QJsonObject v = r.value.toObject();
    ASSERT_TRUE(v.value(QStringLiteral("found")).toBool());
    EXPECT_LE(v.value(QStringLiteral("right")).toDouble(), v.value(QStringLiteral("areaRight")).toDouble() + 0.5)
        << "the text's box lies inside its column";
    EXPECT_LE(v.value(QStringLiteral("textRight")).toDouble(), v.value(QStringLiteral("right")).toDouble() + 0.5)
        << "and so do its characters";
    QStringList browserLines;
    for (const QJsonValue& line : v.value(QStringLiteral("lines")).toArray()) browserLines << line.toString();
    EXPECT_EQ(browserLines.join(u'|').toStdString(), lines.join(u'|').toStdString())
        << "the browser breaks the lines where the editor does";
  }
}

// Regression: narrowing a text by a top corner grew it above its area (its top went to -1380), and
// lowering the top of a text that fits left the top where it was.
TEST_F(FrameGrowsDown, ATopHandlePutsTheTopWhereItIsDraggedAndTheFrameGrowsDown) {
  enum class Handle { Top, TopLeft, TopRight };
  struct Case {
    const char* name;
    Handle handle;
    int dx, dy;  // the pointer's move, in page pixels
  };
  const Case cases[] = {
      {"the top-right corner narrows the text a lot", Handle::TopRight, -200, 10},
      {"the top-left corner narrows the text a lot", Handle::TopLeft, 200, 10},
      {"the top-right corner narrows it and lifts the top", Handle::TopRight, -150, -40},
      {"the top edge lowered over a text that fits", Handle::Top, 0, 30},
      {"the top edge lifted", Handle::Top, 0, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewPage(980);
    claItemText& text = AddText(QStringLiteral("A text of a few lines that wraps in its box as the owner typed it, "
                                               "every word of it shown, and then some more of it."),
                                16, 300, 200, 260, 30);
    claPageItem* below = claSiteFixtures::AddItem(*project, *column, 0, 300, 400, 260, 40, claColor(200, 0, 0));
    claItemGrowth::FitAll(*project);
    Paint();
    const Box start = FrameOf(text);
    ASSERT_LT(start.Bottom(), 400);
    column->Selected = {nullptr, &text};
    canvas.area = column;
    const qint64 y = text.DrawY - 3;
    const qint64 x = c.handle == Handle::TopLeft    ? text.DrawX - 3
                     : c.handle == Handle::TopRight ? text.DrawX + text.DrawWidth + 3
                                                    : text.DrawX + text.DrawWidth / 2;
    column->CallMouseDown(int(x), int(y));
    column->CallMouseDrag(int(x + c.dx / 2), int(y + c.dy / 2));
    Paint();
    column->CallMouseDrag(int(x + c.dx), int(y + c.dy));
    Paint();
    column->CallMouseUp(int(x + c.dx), int(y + c.dy));
    Paint();
    const Box frame = FrameOf(text);
    EXPECT_EQ(frame.top, start.top + c.dy) << "the top stands where it was dragged";
    EXPECT_GE(frame.top, 0) << "nothing grows above its area";
    if (c.handle != Handle::Top) {
      EXPECT_EQ(frame.width, start.width - std::abs(c.dx)) << "the corner set the width";
    }
    const claStyledText::Extent need = text.Text().ExtentAt(frame.width);
    EXPECT_GE(frame.height, need.height) << "the frame holds the text, grown downward";
    EXPECT_FALSE(frame.Overlaps(FrameOf(*below))) << "what lies below moved clear";
    EXPECT_EQ(claItemGrowth::FitAll(*project), 0) << "the gesture left nothing to fit";
  }
}

// Regression: a contact form's frame was fitted 6 px lower than a browser draws the form, so its
// send button hung out of the area and its lowest pixels took no clicks. The frame is as tall as
// the browser's form, and every part of the form lies inside it.
TEST_F(FrameGrowsDown, AFormsFrameIsAsTallAsTheBrowserDrawsIt) {
  SOLVANTO_REQUIRE_CHROMIUM();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  claBrowserProbe browser;
  struct Case {
    const char* name;
    qint64 width;
    bool privacy;
  };
  const Case cases[] = {
      {"a wide form", 400, false},
      {"a narrow form", 260, false},
      {"a wide form asking for consent", 400, true},
      {"a narrow form asking for consent", 260, true},
  };
  for (const Case& c : cases) {
  SCOPED_TRACE(c.name);
  NewPage(980);
  claPageItem* form = claSiteFixtures::AddTypedItem(*project, *column, QStringLiteral("Form"), 40, 20, c.width, 10);
  claToolItemForm::SetDefaultElements(static_cast<claItemForm&>(*form));
  static_cast<claItemForm&>(*form).SaveContent();
  form->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
  form->Dyn().Assign(u"HasPrivacyOptIn", c.privacy);
  if (c.privacy) {
    // The site's privacy page, which the consent's text links to.
    claPrivacy& privacy = project->Privacy();
    privacy.Dyn()->Assign(privacy.KeyOf(u"HasPrivacyLink"), true);
    privacy.Dyn()->Assign(privacy.KeyOf(u"PrivacyLink"), claSiteFixtures::PageLink(*page).toUtf8());
  }
  claItemGrowth::FitAll(*project);
  Paint();
  const Box frame = FrameOf(*form);
  claExportedPages pages;
  try {
    pages = claExportPages(*project, folder.filePath(QStringLiteral("site%1").arg(c.width + c.privacy)), {page});
  } catch (const claException& e) {
    FAIL() << e.Message().toStdString();
  }
  ASSERT_EQ(pages.files.size(), 1);
  claBrowserProbe::Options o;
  o.width = 1100;
  o.script = claFormExtentScript(form->Dyn().GetInt(u"Id"));
  const claBrowserProbe::Result r = browser.OpenFile(pages.files[0], o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject v = r.value.toObject();
  ASSERT_TRUE(v.value(QStringLiteral("found")).toBool());
  const QStringList parts = claFormParts(v);
  EXPECT_NEAR(v.value(QStringLiteral("height")).toDouble(), double(frame.height), 0.5);
  EXPECT_LE(v.value(QStringLiteral("content")).toDouble(), double(frame.height) + 0.5)
      << "every part of the form lies inside its frame:\n" << parts.join(u'\n').toStdString();
  EXPECT_GE(v.value(QStringLiteral("content")).toDouble(), double(frame.height) - 1.5)
      << "and the frame is no taller than the form:\n" << parts.join(u'\n').toStdString();
  }
}
