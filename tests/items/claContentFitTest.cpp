// A frame holds its content: every kind whose content decides its size grows with the edit that
// makes the content larger (typing, a larger font, a narrower width), in that edit's one undo
// step, moving what lies below it; its area grows with it, and the exported page shows the item
// inside its area in a browser. A build of a document whose frames are too small for their
// content (never fitted here) fits them first.
#include "RecordingCanvasView.h"
#include "core/claFontTestSupport.h"

#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claCartProperties.h"
#include "claColor.h"
#include "claCreateWebsite.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claExportPages.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claItemForm.h"
#include "claItemGrowth.h"
#include "claItemPart.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claPropertyRows.h"
#include "claPerformProgress.h"
#include "claPropertySections.h"
#include "claShopFixture.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claTestTools.h"
#include "claToolItem.h"
#include "claToolItemFormElement.h"
#include "claTools.h"
#include "claUndoManager.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using claItemGrowth::Box;

enum class Kind { Text, Form, Search, Product };
enum class Edit { Typing, Font, Narrower, Resize };

const char* NameOf(Kind k) {
  switch (k) {
    case Kind::Text: return "text";
    case Kind::Form: return "form";
    case Kind::Search: return "search";
    case Kind::Product: return "product";
  }
  return "";
}
const char* NameOf(Edit e) {
  switch (e) {
    case Edit::Typing: return "typing";
    case Edit::Font: return "a larger font";
    case Edit::Narrower: return "a narrower width";
    case Edit::Resize: return "the right handle dragged to the left";
  }
  return "";
}

QString Runs(const QString& text, int size) {
  return text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~%1|z~8|t~0~20~0|\\").arg(size);
}

// Everything an undo must give back, the modification stamps aside (they are no edit's).
struct State {
  std::map<qint64, std::map<QString, QByteArray>> items;  // by item id: every setting
  std::map<qint64, QString> texts;                         // the live runs of each text
  qint64 mainHeight = 0, footerHeight = 0;
  bool operator==(const State&) const = default;
};

// A page of a main area and a footer below it, on a canvas that records what the model asks.
class ContentFit : public ::testing::Test {
 public:
  RecordingCanvasView canvas;
  std::unique_ptr<claProject> project;
  claPage* page = nullptr;
  claPageArea* main = nullptr;
  claPageArea* footer = nullptr;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claDynamicVariables::SetVarSet(0);
  }
  void TearDown() override {
    Host().DragItem().DragEnded();
    claDynamicVariables::SetVarSet(0);
  }
  void NewPage() {
    project = std::make_unique<claProject>(&canvas);
    project->Dyn().Assign(u"IdCounter", qint64(100));
    page = claSiteFixtures::AddPage(*project, 0, QStringLiteral("index"), QStringLiteral("Home"));
    // Lower than what is put into them: their items give them their heights.
    main = claSiteFixtures::AddArea(*project, *page, 980, 60);
    footer = claSiteFixtures::AddArea(*project, *page, 980, 60);
    footer->Dyn().Assign(u"BackgroundColor", claColor(40, 40, 40));
    canvas.page = page;
    canvas.area = main;
  }
  claUndoManager& Journal() { return *project->UndoManager(); }

  // An item of `kind` at 40, 20 in `area`, too small for what it shows; the caller fits it.
  claPageItem* Make(Kind kind, claPageArea& area) {
    claPageItem* item = nullptr;
    switch (kind) {
      case Kind::Text: {
        auto store = std::make_unique<claDynamicVariables>(project.get());
        store->Assign(u"Text", Runs(QStringLiteral("A text of a few lines that wraps in its box "
                                                  "as the owner typed it, every word of it shown."),
                                   16)
                                   .toUtf8());
        auto made = claPageItem::New<claItemText>(project.get(), std::move(store), project->GetId());
        item = made.get();
        area.Space[0]->Item.push_back(std::move(made));
        item->Dyn().Assign(u"Width", qint64(180));
        break;
      }
      case Kind::Form:
        item = claSiteFixtures::AddTypedItem(*project, area, QStringLiteral("Form"), 40, 20, 400, 10);
        claToolItemForm::SetDefaultElements(static_cast<claItemForm&>(*item));
        static_cast<claItemForm&>(*item).SaveContent();
        item->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
        item->Dyn().Assign(u"HasPrivacyOptIn", false);
        break;
      case Kind::Search:
        item = claSiteFixtures::AddTypedItem(*project, area, QStringLiteral("Search"), 40, 20, 300, 10);
        break;
      case Kind::Product:
        item = claSiteFixtures::AddTypedItem(*project, area, QStringLiteral("Product"), 40, 20, 150, 10);
        item->Dyn().Assign(u"ProductId", QStringLiteral("p1"));
        item->Dyn().Assign(u"Name", QStringLiteral("A cup"));
        item->Dyn().Assign(u"Price", 9.5);
        {
          // What a shop's build asks for, so that the page builds without a question.
          project->Dyn().SetValue(u"PageUrl", QByteArrayLiteral("https://example.com/"));
          project->Dyn().Assign(u"AdminPassword", QStringLiteral("Owner-Secret-9"));
          claCartProperties& shop = project->GlobalCartProperties();
          shop.Dyn()->Assign(shop.KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
        }
        break;
    }
    item->Dyn().Assign(u"Left", qint64(40));
    item->Dyn().Assign(u"Top", qint64(20));
    item->Dyn().Assign(u"Height", qint64(10));
    return item;
  }
  // The canvas's paint of both areas.
  void Paint() {
    QImage surface(1000, 2400, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(surface, 1.0);
    canvas.area = main;
    main->Update(g, 0, 0, 980, main->GetAreaHeight(), false);
    footer->Update(g, 0, main->GetAreaHeight(), 980, footer->GetAreaHeight(), false);
  }
  State StateNow() const {
    State s;
    for (claPageArea* area : {main, footer})
      for (const auto& space : area->Space)
        for (size_t i = 1; i < space->Item.size(); ++i) {
          claPageItem& item = *space->Item[i];
          const qint64 id = item.Dyn().GetInt(u"Id");
          for (const QString& key : item.Dyn().Keys())
            if (key.compare(u"ModificationDate", Qt::CaseInsensitive) != 0 && key.compare(u"Text", Qt::CaseInsensitive) != 0)
              s.items[id][key.toLower()] = item.Dyn().Value(key).ToBytes();
          if (auto* text = dynamic_cast<claItemText*>(&item)) s.texts[id] = text->Text().GetStyledText(0, 0);
        }
    s.mainHeight = main->GetAreaHeight();
    s.footerHeight = footer->GetAreaHeight();
    return s;
  }
  // The content box the item's content needs, borders and paddings included, as the canvas
  // measures it.
  static Box Needed(claPageItem& item) {
    item.MeasureContent();
    const claDynamicVariables& d = item.Dyn();
    const claPageItem::FrameBox f = item.OuterFrame();
    const qint64 across = d.GetInt(u"BorderLeftWidth") + d.GetInt(u"PaddingLeft") + d.GetInt(u"PaddingRight") +
                          d.GetInt(u"BorderRightWidth");
    const qint64 down = d.GetInt(u"BorderTopWidth") + d.GetInt(u"PaddingTop") + d.GetInt(u"PaddingBottom") +
                        d.GetInt(u"BorderBottomWidth");
    return {f.left, f.top, across + item.MinWidth, down + item.MinHeight};
  }
  static Box FrameOf(const claPageItem& item) {
    const claPageItem::FrameBox f = item.OuterFrame();
    return {f.left, f.top, f.width, f.height};
  }
  // The height an area gives its items: its own height as its lowest item sets it.
  static qint64 ContentBottom(claPageArea& area) {
    const claDynamicVariables& d = area.Dyn();
    return area.GetAreaHeight() - d.GetInt(u"MarginTop") - d.GetInt(u"BorderTopWidth") - d.GetInt(u"BorderBottomWidth") -
           d.GetInt(u"MarginBottom");
  }

  // The panel's row of `item` bound to `key`, a row of a part's own rows included (expanded as the
  // panel shows them); null when the panel has none.
  static void WithRow(claPageItem& item, const std::function<bool(const claPropertyRow&)>& wanted,
                      const std::function<void(const claPropertyRow&)>& use) {
    claPropertySections sections;
    item.CallBuildPropertiesSelected(&sections);
    for (qsizetype i = 1; i <= sections.Count(); ++i)
      for (const claPropertyRow& row : sections.Section(i)->rows.Rows()) {
        if (wanted(row)) return use(row);
        if (row.kind != claPropertyRow::Kind::PartRows || !row.part) continue;
        claPropertyRows partRows;
        row.part->CallBuildProperties(&partRows, row.partFlag);
        if (row.changed) partRows.AfterEachChange(row.changed);
        for (const claPropertyRow& inner : partRows.Rows())
          if (wanted(inner)) return use(inner);
      }
    ADD_FAILURE() << "no such row in the panel";
  }
  // What a row's field does when the user enters values: the step, the values, the row's follow-up.
  void EnterInRow(claPageItem& item, const QString& rowKey, const std::vector<std::pair<QString, claValue>>& values) {
    WithRow(
        item, [&](const claPropertyRow& row) { return row.store == &item.Dyn() && row.key.compare(rowKey, Qt::CaseInsensitive) == 0; },
        [&](const claPropertyRow& row) {
          Journal().StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
          for (const auto& [key, value] : values) item.Dyn().SetValue(key, value);
          ASSERT_TRUE(row.changed) << rowKey.toStdString();
          row.changed();
        });
  }

  void Apply(Kind kind, Edit edit, claPageArea& area, claPageItem& item) {
    area.Selected = {nullptr, &item};
    canvas.area = &area;
    claDynamicVariables& d = item.Dyn();
    switch (edit) {
      case Edit::Typing:
        switch (kind) {
          case Kind::Text: {
            // On the canvas: a new paragraph typed in front of the text, the caret at its start.
            auto& text = static_cast<claItemText&>(item);
            ASSERT_TRUE(text.CallEditActivate(-32000, -32000));
            text.Text().SetSelection(0, 0);
            text.CallKeyDown(QStringLiteral("\r"));
            text.CallEditDeactivate(-32000, -32000);
            break;
          }
          case Kind::Form: {
            // Form fields › Edit: a Selection field dropped in from the palette.
            auto& form = static_cast<claItemForm&>(item);
            ASSERT_TRUE(form.CallEditActivate(-32000, -32000));
            claTools tools;
            tools.Editor = &canvas;
            form.CallBuildTools(&tools);
            ASSERT_GT(tools.Tools().size(), 2u);
            claToolDrag drag = tools.Tools()[2]->PrepareDrag(QPoint(200, 100));
            ASSERT_NE(drag.data, nullptr);
            form.CallDropObject(drag.data.get(), 0);
            form.CallEditDeactivate(-32000, -32000);
            break;
          }
          case Kind::Search:
            EnterInRow(item, QStringLiteral("Placeholder"),
                       {{QStringLiteral("Placeholder"), QStringLiteral("Search every page of this site for a word")}});
            break;
          case Kind::Product:
            EnterInRow(item, QStringLiteral("Label"), {{QStringLiteral("Label"), QStringLiteral("Add to<br>the<br>cart")}});
            break;
        }
        break;
      case Edit::Font:
        if (kind == Kind::Text) {
          auto& text = static_cast<claItemText&>(item);
          ASSERT_TRUE(text.CallEditActivate(-32000, -32000));
          text.Text().SetSelection(0, text.Text().GetCharCount());
          text.Text().SelectionDyn().Assign(u"SizeEnabled", true);
          text.Text().SelectionDyn().Assign(u"Size", qint64(30));
          text.ApplySelectionStyle({QStringLiteral("Size")}, false);
          text.CallEditDeactivate(-32000, -32000);
        } else {
          // The kind's text style as its font row sets it: its size made larger.
          const QString prefix = kind == Kind::Form ? QStringLiteral("Display") : QStringLiteral("Font");
          WithRow(
              item,
              [&](const claPropertyRow& row) {
                return (row.kind == claPropertyRow::Kind::PartRows || row.kind == claPropertyRow::Kind::FontButton) &&
                       row.part && row.part->Prefix() == prefix;
              },
              [&](const claPropertyRow& row) {
                Journal().StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
                d.SetValue(QString(prefix + QStringLiteral("SizeEnabled")), true);
                d.SetValue(QString(prefix + QStringLiteral("Size")), qint64(40));
                ASSERT_TRUE(row.changed);
                row.changed();
              });
        }
        break;
      case Edit::Narrower:
        EnterInRow(item, QStringLiteral("Width"), {{QStringLiteral("Width"), qint64(d.GetInt(u"Width") / 2)}});
        break;
      case Edit::Resize: {
        // The canvas's gesture: a press on the right edge's handle, a drag to the left, the release.
        const qint64 x = item.DrawX + item.DrawWidth + 3, y = item.DrawY + item.DrawHeight / 2;
        area.CallMouseDown(int(x), int(y));
        area.CallMouseDrag(int(x - item.DrawWidth / 2), int(y));
        area.CallMouseUp(int(x - item.DrawWidth / 2), int(y));
        EXPECT_LT(d.GetInt(u"Width"), 150) << "the handle made the item narrower";
        break;
      }
    }
  }
};

}  // namespace

// Every kind whose content sets its size, grown by each kind of edit, in an area above another and
// in the last area of the page: the frame holds its content, the area holds the frame, the block
// below it moves clear, one Undo gives back the exact state before the edit, and in a browser the
// item's box lies inside its area.
TEST_F(ContentFit, EachEditThatEnlargesTheContentGrowsTheFrameInItsOwnStep) {
  SOLVANTO_REQUIRE_CHROMIUM();
  struct Case {
    Kind kind;
    Edit edit;
    bool grows;  // the edit needs more room than the fitted frame gives
  };
  const Case cases[] = {
      {Kind::Text, Edit::Typing, true},       {Kind::Text, Edit::Font, true},       {Kind::Text, Edit::Narrower, true},
      {Kind::Form, Edit::Typing, true},       {Kind::Form, Edit::Font, true},       {Kind::Form, Edit::Narrower, false},
      {Kind::Search, Edit::Typing, true},     {Kind::Search, Edit::Font, true},     {Kind::Search, Edit::Narrower, false},
      {Kind::Product, Edit::Typing, true},    {Kind::Product, Edit::Font, true},    {Kind::Product, Edit::Narrower, false},
      {Kind::Text, Edit::Resize, true},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  claBrowserProbe browser;
  int built = 0;
  for (const Case& c : cases)
    for (const bool last : {false, true}) {
      const std::string name = std::string(NameOf(c.kind)) + " by " + NameOf(c.edit) + (last ? ", in the last area" : ", above an area");
      SCOPED_TRACE(name);
      NewPage();
      claPageArea& area = last ? *footer : *main;
      claPageItem* item = Make(c.kind, area);
      // Fitted as a build fits a document made elsewhere; nothing of it is an undo step.
      const qint64 made = Journal().Pos();
      ASSERT_EQ(claItemGrowth::FitAll(*project), 1);
      ASSERT_EQ(Journal().Pos(), made);
      const Box fitted = FrameOf(*item);
      claPageItem* below = claSiteFixtures::AddItem(*project, area, 0, 20, fitted.Bottom() + 10, 600, 40, claColor(200, 0, 0));
      claPageItem* beside = claSiteFixtures::AddItem(*project, area, 0, 700, fitted.top, 100, 30, claColor(0, 200, 0));
      if (c.kind == Kind::Search || c.kind == Kind::Product) beside->Dyn().Assign(u"Left", fitted.Right() + 300);
      // A page that sells needs its cart.
      if (c.kind == Kind::Product) claSiteFixtures::AddTypedItem(*project, *main, QStringLiteral("Cart"), 880, 0, 90, 90);
      claItemGrowth::FitAll(*project);
      Paint();
      const State before = StateNow();
      const Box besideBefore = FrameOf(*beside);
      const qsizetype steps = Journal().StepNames().size();

      Apply(c.kind, c.edit, area, *item);
      if (HasFatalFailure()) return;
      Paint();
      const Box frame = FrameOf(*item);
      const Box needed = Needed(*item);
      EXPECT_EQ(Journal().StepNames().size(), steps + 1) << "the edit and its growth are one step";
      EXPECT_GE(frame.width, needed.width) << "the frame holds the content's width";
      EXPECT_GE(frame.height, needed.height) << "the frame holds the content's height";
      if (c.grows) {
        EXPECT_TRUE(frame.height > fitted.height || frame.width > fitted.width) << "the frame grew";
      }
      EXPECT_LE(frame.Bottom(), ContentBottom(area)) << "the area holds the frame";
      EXPECT_FALSE(frame.Overlaps(FrameOf(*below))) << "the block below moved clear";
      EXPECT_GE(FrameOf(*below).top - frame.Bottom(), 10) << "and kept its distance";
      EXPECT_FALSE(frame.Overlaps(FrameOf(*beside)));
      if (frame.width == fitted.width) {
        EXPECT_EQ(FrameOf(*beside), besideBefore) << "what lies beside stays";
      }
      EXPECT_EQ(claItemGrowth::FitAll(*project), 0) << "the edit left nothing for a build to fit";

      // The page as a visitor's browser shows it.
      const QString site = folder.filePath(QStringLiteral("site%1").arg(++built));
      claShopHost host;  // tells what a build that stops asked for
      claExportedPages pages;
      try {
        pages = claExportPages(*project, site, {page});
      } catch (const claException& e) {
        FAIL() << e.Message().toStdString() << ": " << host.reports.join(u' ').toStdString();
      }
      ASSERT_EQ(pages.files.size(), 1);
      claBrowserProbe::Options o;
      o.width = 1100;
      o.script = QStringLiteral(
                     "const item = document.querySelector('.pageItem%1');\n"
                     "const other = document.querySelector('.pageItem%2');\n"
                     "if (!item || !other) return {found: false};\n"
                     "const area = item.closest('[class*=\"pageAreaContent\"]');\n"
                     "const r = item.getBoundingClientRect(), a = area.getBoundingClientRect(), b = other.getBoundingClientRect();\n"
                     "let content = r.bottom;\n"
                     "for (const e of item.querySelectorAll('*')) {\n"
                     "  const x = e.getBoundingClientRect();\n"
                     "  if (x.width > 0 && x.height > 0) content = Math.max(content, x.bottom);\n"
                     "}\n"
                     "return {found: true, bottom: r.bottom, content: content, area: a.bottom, below: b.top};")
                     .arg(item->Dyn().GetInt(u"Id"))
                     .arg(below->Dyn().GetInt(u"Id"));
      const claBrowserProbe::Result r = browser.OpenFile(pages.files[0], o);
      ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
      const QJsonObject v = r.value.toObject();
      ASSERT_TRUE(v.value(QStringLiteral("found")).toBool());
      const double areaBottom = v.value(QStringLiteral("area")).toDouble();
      EXPECT_LE(v.value(QStringLiteral("bottom")).toDouble(), areaBottom + 0.5) << "the item's box lies inside its area";
      if (c.kind == Kind::Text) {
        EXPECT_LE(v.value(QStringLiteral("content")).toDouble(), areaBottom + 0.5) << "so do the text's lines";
      }
      EXPECT_LE(v.value(QStringLiteral("bottom")).toDouble(), v.value(QStringLiteral("below")).toDouble())
          << "and above the block below it";

      Journal().Undo();
      EXPECT_EQ(StateNow(), before) << "one Undo gives back the state before the edit";
    }
}

// Regression: while a form was edited in place its lit frame kept its size, and fields dropped in
// hung over the block below (and the footer) until the edit ended. Each field dropped in grows the
// frame at once and moves what lies below clear; the edit with all its growth is one step.
TEST_F(ContentFit, AFormGrowsWithEachFieldDroppedInWhileItIsEdited) {
  NewPage();
  claPageItem* item = Make(Kind::Form, *main);
  claItemGrowth::FitAll(*project);
  const Box fitted = FrameOf(*item);
  claPageItem* below = claSiteFixtures::AddItem(*project, *main, 0, 20, fitted.Bottom() + 10, 600, 40, claColor(200, 0, 0));
  claItemGrowth::FitAll(*project);
  Paint();
  const State before = StateNow();
  const qsizetype steps = Journal().StepNames().size();

  main->Selected = {nullptr, item};
  canvas.area = main;
  auto& form = static_cast<claItemForm&>(*item);
  ASSERT_TRUE(form.CallEditActivate(-32000, -32000));
  claTools tools;
  tools.Editor = &canvas;
  form.CallBuildTools(&tools);
  ASSERT_GT(tools.Tools().size(), 2u);
  qint64 last = fitted.height;
  for (int i = 0; i < 3; ++i) {
    claToolDrag drag = tools.Tools()[2]->PrepareDrag(QPoint(200, 100));
    ASSERT_NE(drag.data, nullptr);
    form.CallDropObject(drag.data.get(), 0);
    Paint();
    const Box frame = FrameOf(*item);
    EXPECT_GT(frame.height, last) << "field " << i + 1 << " grew the frame while the form is edited";
    EXPECT_GE(frame.height, Needed(*item).height) << "the lit frame holds the fields";
    EXPECT_FALSE(frame.Overlaps(FrameOf(*below))) << "the block below moved clear";
    EXPECT_LE(frame.Bottom(), ContentBottom(*main)) << "the area holds the frame";
    last = frame.height;
  }
  form.CallEditDeactivate(-32000, -32000);
  EXPECT_EQ(Journal().StepNames().size(), steps + 1) << "the edit and its growth are one step";
  Journal().Undo();
  EXPECT_EQ(StateNow(), before) << "one Undo gives back the form and the block below as they were";
}

// A document whose text frame is far too small for its text (written by a script, or on a machine
// whose fonts lay the text out taller) is fitted by the build: the page shows the whole text inside
// its area, the area below starts under it, and the fitting is no step the user could undo.
TEST_F(ContentFit, ABuildFitsAFrameTooSmallForItsTextAndWhatLiesBelowIt) {
  SOLVANTO_REQUIRE_CHROMIUM();
  NewPage();
  claPageItem* text = Make(Kind::Text, *main);
  text->Dyn().Assign(u"Height", qint64(20));
  claPageItem* below = claSiteFixtures::AddItem(*project, *main, 0, 40, 40, 300, 30, claColor(200, 0, 0));
  const qint64 steps = Journal().Pos();
  canvas.log.clear();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const claExportedPages pages = claExportPages(*project, folder.filePath(QStringLiteral("site")), {page});
  ASSERT_EQ(pages.files.size(), 1);
  EXPECT_EQ(Journal().Pos(), steps) << "the fitting is no undo step";
  const Box frame = FrameOf(*text);
  EXPECT_GE(frame.height, Needed(*text).height);
  EXPECT_GE(FrameOf(*below).top, frame.Bottom()) << "what lay below the text lies below it still";
  EXPECT_TRUE(canvas.log.contains(QStringLiteral("SetSaveChanges"))) << "the document is marked changed";

  claBrowserProbe browser;
  claBrowserProbe::Options o;
  o.width = 1100;
  o.script = QStringLiteral(
                 "const item = document.querySelector('.pageItem%1');\n"
                 "const area = item.closest('[class*=\"pageAreaContent\"]');\n"
                 "let content = 0;\n"
                 "for (const e of item.querySelectorAll('*')) content = Math.max(content, e.getBoundingClientRect().bottom);\n"
                 "const next = document.querySelectorAll('[class*=\"pageAreaContent\"]')[1];\n"
                 "return {content: content, area: area.getBoundingClientRect().bottom,\n"
                 "        next: next ? next.getBoundingClientRect().top : -1};")
                 .arg(text->Dyn().GetInt(u"Id"));
  const claBrowserProbe::Result r = browser.OpenFile(pages.files[0], o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject v = r.value.toObject();
  EXPECT_GT(v.value(QStringLiteral("content")).toDouble(), 0);
  EXPECT_LE(v.value(QStringLiteral("content")).toDouble(), v.value(QStringLiteral("area")).toDouble() + 0.5)
      << "the text's last line lies inside its area";
  EXPECT_GE(v.value(QStringLiteral("next")).toDouble() + 0.5, v.value(QStringLiteral("content")).toDouble())
      << "and above the footer";
}

// A shared area (an area template) whose text was saved too small, shown by several pages that the
// build exports side by side, in windows of texts of their own: the text is fitted once, before
// the first page that shows it, what the pages' own areas hold below it moves clear on every page,
// and a build on one thread writes the same site.
TEST_F(ContentFit, ABuildFitsASharedAreaBeforeAnyPageThatShowsIt) {
  const auto build = [&](claSiteBuild::Workers workers, const QString& folder) {
    NewPage();
    project->TemplateArea.push_back(std::make_unique<claPageArea>(
        project.get(), std::make_unique<claDynamicVariables>(project.get()), project->GetId(), QStringLiteral("Header")));
    claPageArea& shared = *project->TemplateArea.back();
    shared.Dyn().Assign(u"Width", qint64(980));
    shared.Dyn().Assign(u"Height", qint64(40));
    claPageItem* text = Make(Kind::Text, shared);
    text->Dyn().Assign(u"Height", qint64(20));
    std::vector<claPageItem*> below;
    for (int i = 0; i < 6; ++i) {
      claPage* other = i == 0 ? page : claSiteFixtures::AddPage(*project, 0, QStringLiteral("page%1").arg(i), QStringLiteral("Page %1").arg(i));
      claPageArea* area = i == 0 ? main : claSiteFixtures::AddArea(*project, *other, 980, 60);
      area->Dyn().Assign(u"TemplateArea", shared.Id());
      below.push_back(claSiteFixtures::AddItem(*project, *area, 0, 40, 45, 300, 30, claColor(200, 0, 0)));
      // A text of the page's own, so that the pages fall into windows of texts of their own.
      Make(Kind::Text, *area)->Dyn().Assign(u"Left", qint64(500));
    }
    claSiteBuild::Request request{.folder = folder, .workers = workers, .windowTexts = 2};
    claPerformProgress progress;
    const claSiteBuild::Result result = claSiteBuild(*project, request, &progress).Run();
    ASSERT_EQ(result.ending, claSiteBuild::Ending::Built) << result.failure.toStdString();
    const Box frame = FrameOf(*text);
    EXPECT_GE(frame.height, Needed(*text).height) << "the shared text holds its lines";
    for (claPageItem* item : below) EXPECT_GE(FrameOf(*item).top, frame.Bottom()) << "every page's block lies below it";
    EXPECT_EQ(claItemGrowth::FitAll(*project), 0) << "every frame the pages show was fitted";
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  build(claSiteBuild::Workers::Pool, folder.filePath(QStringLiteral("pool")));
  if (HasFatalFailure()) return;
  build(claSiteBuild::Workers::OneThread, folder.filePath(QStringLiteral("one")));
  if (HasFatalFailure()) return;
  for (const QString& name : {QStringLiteral("index.html"), QStringLiteral("page3.html"), QStringLiteral("page5.html")}) {
    QFile pool(folder.filePath(QStringLiteral("pool/") + name)), one(folder.filePath(QStringLiteral("one/") + name));
    ASSERT_TRUE(pool.open(QIODevice::ReadOnly)) << name.toStdString();
    ASSERT_TRUE(one.open(QIODevice::ReadOnly)) << name.toStdString();
    // The two builds fit the shared text a second or more apart, and the pages' addresses of their
    // styles and scripts carry the site's change to the second: what the stamp leaves out is equal.
    static const QRegularExpression kStamp(QStringLiteral("\\?cdate=[0-9]{14}"));
    const QString poolText = QString::fromUtf8(pool.readAll()), oneText = QString::fromUtf8(one.readAll());
    EXPECT_TRUE(poolText.contains(kStamp)) << name.toStdString();
    EXPECT_EQ(QString(poolText).replace(kStamp, QStringLiteral("?cdate=")).toStdString(),
              QString(oneText).replace(kStamp, QStringLiteral("?cdate=")).toStdString())
        << name.toStdString();
  }
}

// A font template enlarged in the template dialog: every text whose runs take their size from it
// grows, with what lies below it, and keeps the room as its new size; a text of its own size stays
// as it was. Neither the template's values nor that growth is an undo step: Undo then takes back
// the edit before, and the frames it gives back (and Redo brings again) hold their texts as the
// template now lays them out, clear of the block below.
TEST_F(ContentFit, AnEnlargedFontTemplateGrowsEveryTextThatUsesItWithoutAnUndoStep) {
  NewPage();
  claFontTemplates& templates = project->FontTemplates();
  auto [style, store] = templates.NewTemplateStyle();
  store->Assign(u"SizeEnabled", true);
  store->Assign(u"Size", qint64(14));
  const qint64 body = templates.AddFont(std::move(style), std::move(store), QStringLiteral("Body"));
  // The size of the template's runs is the template's; the last text's runs have their own.
  const auto text = [&](claPageArea& area, qint64 top, const QString& format) {
    auto d = std::make_unique<claDynamicVariables>(project.get());
    d->Assign(u"Text", (QStringLiteral("A text of a few lines that wraps in its box as the owner typed it, "
                                       "every word of it shown.") +
                        format)
                           .toUtf8());
    auto made = claPageItem::New<claItemText>(project.get(), std::move(d), project->GetId());
    claPageItem* item = made.get();
    area.Space[0]->Item.push_back(std::move(made));
    item->Dyn().Assign(u"Left", qint64(40));
    item->Dyn().Assign(u"Top", top);
    item->Dyn().Assign(u"Width", qint64(200));
    item->Dyn().Assign(u"Height", qint64(10));
    return item;
  };
  const QString usesBody = QStringLiteral("|d~1|x~%1|c~000000000|z~8|t~0~20~0|\\").arg(body);
  claPageItem* first = text(*main, 20, usesBody);
  claPageItem* inFooter = text(*footer, 20, usesBody);
  claPageItem* own = text(*main, 20, QStringLiteral("|d~1|f~Arial|x~0|c~000000000|se|s~14|z~8|t~0~20~0|\\"));
  own->Dyn().Assign(u"Left", qint64(500));
  claPageArea* aside = claSiteFixtures::AddArea(*project, *page, 980, 60);
  const qint64 asideText = text(*aside, 20, usesBody)->Dyn().GetInt(u"Id");
  claItemGrowth::FitAll(*project);
  claPageItem* belowFirst = claSiteFixtures::AddItem(*project, *main, 0, 40, FrameOf(*first).Bottom() + 10, 300, 30, claColor(200, 0, 0));
  claPageItem* belowFooter =
      claSiteFixtures::AddItem(*project, *footer, 0, 40, FrameOf(*inFooter).Bottom() + 10, 300, 30, claColor(0, 0, 200));
  // Two edits before the template's change, each in its own step: an area with a text that uses
  // the template removed, and the first text made narrower, as its Width row does; that one grows
  // down in its step and pushes the block below.
  Journal().StopStep(Multilingual::GetString(QStringLiteral("UndoDelete")));
  ASSERT_EQ(page->Area.back().get(), aside);
  // As the area's Delete command takes it out of its page.
  Journal().ChangeRemoveArea(*aside, *page, qint64(page->Area.size()) - 1);
  page->Area.pop_back();
  Journal().StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
  first->Dyn().SetValue(u"Width", qint64(150));
  ASSERT_TRUE(first->GrowToContent());
  Paint();
  const State before = StateNow();
  const Box ownBefore = FrameOf(*own);
  const std::map<claPageItem*, Box> fitted{{first, FrameOf(*first)}, {inFooter, FrameOf(*inFooter)}};
  const qsizetype steps = Journal().StepNames().size();
  const int records = Journal().RecordCount();

  auto ui = std::make_shared<claScriptedFontUi>();
  ui->TemplatesScript = [&](claFontTemplatesDialog& dialog) {
    // The template's style made larger, as its style dialog writes it into the registry.
    claFont* edited = dialog.FontTemplates->GetFont(body);
    ASSERT_NE(edited, nullptr);
    edited->Dyn()->Assign(u"Size", qint64(30));
    dialog.Changed = true;
  };
  const std::shared_ptr<claFontUi> previous = claFontUi::Install(ui);
  EXPECT_TRUE(templates.ShowFontTemplatesEditor());
  claFontUi::Install(previous);
  Paint();

  EXPECT_EQ(Journal().StepNames().size(), steps) << "the template's change is no undo step";
  EXPECT_EQ(Journal().RecordCount(), records) << "nor is the growth it causes";
  for (const auto& [item, was] : fitted) {
    const Box frame = FrameOf(*item);
    EXPECT_GE(frame.height, Needed(*item).height) << "the frame holds the larger text";
    EXPECT_GT(frame.height, was.height) << "every text that uses the template grew";
  }
  EXPECT_EQ(FrameOf(*own), ownBefore) << "a text of its own size stays";
  EXPECT_EQ(FrameOf(*belowFirst).top - FrameOf(*first).Bottom(), 10) << "what lay below moved clear";
  EXPECT_EQ(FrameOf(*belowFooter).top - FrameOf(*inFooter).Bottom(), 10);
  EXPECT_LE(FrameOf(*inFooter).Bottom(), ContentBottom(*footer)) << "the area holds the frame";
  EXPECT_NE(StateNow(), before);
  const Box footerText = FrameOf(*inFooter);

  // Undo takes back the narrowing, not the template: the frame it gives back is fitted to the text
  // at the template's new size and pushes the block below clear again.
  Journal().Undo();
  EXPECT_EQ(templates.GetFont(body)->Dyn()->GetInt(u"Size"), 30) << "the template keeps its values";
  EXPECT_EQ(first->Dyn().GetInt(u"Width"), 200);
  EXPECT_GE(FrameOf(*first).height, Needed(*first).height) << "no step gives back a frame too small";
  EXPECT_EQ(FrameOf(*belowFirst).top - FrameOf(*first).Bottom(), 10) << "nor one under the grown text";
  EXPECT_EQ(FrameOf(*inFooter), footerText) << "the frames the step did not touch keep their new size";
  EXPECT_LE(FrameOf(*first).Bottom(), ContentBottom(*main));
  EXPECT_EQ(claItemGrowth::FitAll(*project), 0) << "every frame holds its content";
  Journal().Redo();
  EXPECT_EQ(first->Dyn().GetInt(u"Width"), 150);
  EXPECT_GE(FrameOf(*first).height, Needed(*first).height);
  EXPECT_EQ(FrameOf(*belowFirst).top - FrameOf(*first).Bottom(), 10);
  EXPECT_LE(FrameOf(*belowFirst).Bottom(), ContentBottom(*main)) << "the area holds what was pushed";
  EXPECT_EQ(claItemGrowth::FitAll(*project), 0);
  EXPECT_EQ(Journal().StepNames().size(), steps);

  // The area removed before the change comes back whole, its text fitted to the template as it is.
  Journal().Undo();
  Journal().Undo();
  ASSERT_EQ(page->Area.size(), size_t(4)) << "the removed area is back";
  claPageItem* back = page->Area.back()->Item().size() > 1 ? page->Area.back()->Item()[1].get() : nullptr;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Dyn().GetInt(u"Id"), asideText);
  EXPECT_GE(FrameOf(*back).height, Needed(*back).height);
  EXPECT_LE(FrameOf(*back).Bottom(), ContentBottom(*page->Area.back()));
  EXPECT_EQ(claItemGrowth::FitAll(*project), 0);
}
