// Items that grow by an edit of their own: a form given a field and a text given a larger style
// or more words raise their frames to their content, their area follows as for a drop, one Undo
// takes the edit and the growth back together, and the exported page's Send button is where a
// visitor's click reaches it.
#include "RecordingCanvasView.h"

#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claColor.h"
#include "claCreateWebsite.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claFormElement.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claItemForm.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claTestTools.h"
#include "claToolItem.h"
#include "claToolItemFormElement.h"
#include "claTools.h"
#include "claUndoManager.h"

#include <QImage>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kFormId = 7;
constexpr qint64 kTextId = 8;

// A page with a content area and a footer area below it, shown on a canvas that records what the
// model asks of it.
class GrowingItems : public ::testing::Test {
 public:
  RecordingCanvasView canvas;
  claProject project{&canvas};
  claPage* page = nullptr;
  claPageArea* content = nullptr;
  claPageArea* footer = nullptr;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claDynamicVariables::SetVarSet(0);
    project.Dyn().Assign(u"IdCounter", qint64(100));
    page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Contact"));
    // Lower than every item put into it: the items give it its height, as a drop leaves it.
    content = claSiteFixtures::AddArea(project, *page, 980, 100);
    footer = claSiteFixtures::AddArea(project, *page, 980, 120);
    // The footer is a plain band with a colour, as a design's footer is.
    footer->Dyn().Assign(u"BackgroundColor", claColor(40, 40, 40));
    canvas.page = page;
    canvas.area = content;
  }
  void TearDown() override {
    Host().DragItem().DragEnded();
    claDynamicVariables::SetVarSet(0);
  }
  claUndoManager& Journal() { return *project.UndoManager(); }

  // The form the palette's Form entry drops: its preset fields at the entry's size, 400 x 340.
  claItemForm* AddForm() {
    auto made = claPageItem::New<claItemForm>(&project, nullptr, kFormId);
    claToolItemForm::SetDefaultElements(*made);
    made->SaveContent();
    claDynamicVariables& d = made->Dyn();
    d.Assign(u"Left", qint64(40));
    d.Assign(u"Top", qint64(0));
    d.Assign(u"Width", qint64(400));
    d.Assign(u"Height", qint64(340));
    d.Assign(u"Email", QStringLiteral("owner@example.com"));
    d.Assign(u"HasPrivacyOptIn", false);
    claItemForm* raw = made.get();
    content->Item().push_back(std::move(made));
    return raw;
  }
  claItemText* AddText(const QString& runs) {
    auto store = std::make_unique<claDynamicVariables>(&project);
    store->Assign(u"Text", runs.toUtf8());
    auto made = claPageItem::New<claItemText>(&project, std::move(store), kTextId);
    claDynamicVariables& d = made->Dyn();
    d.Assign(u"Left", qint64(40));
    d.Assign(u"Top", qint64(20));
    d.Assign(u"Width", qint64(300));
    d.Assign(u"Height", qint64(120));
    claItemText* raw = made.get();
    content->Item().push_back(std::move(made));
    return raw;
  }
  static QString Run(const QString& text, int size) {
    return text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~%1|z~8|t~0~20~0|\\").arg(size);
  }
  // The canvas's paint of the area: what the items drew last is what the model then knows.
  void Paint() {
    QImage surface(1000, 1200, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(surface, 1.0);
    content->Update(g, 0, 0, 980, content->GetAreaHeight(), false);
  }
  // Form fields › Edit: one element of the palette's entry `tool` dropped into the form, then
  // the edit ends.
  void AddField(claItemForm& form, size_t tool) {
    content->Selected = {nullptr, &form};
    ASSERT_TRUE(form.CallEditActivate(-32000, -32000));
    claTools tools;
    tools.Editor = &canvas;
    form.CallBuildTools(&tools);
    ASSERT_GT(tools.Tools().size(), tool);
    claToolDrag drag = tools.Tools()[tool]->PrepareDrag(QPoint(200, 100));
    ASSERT_NE(drag.data, nullptr);
    form.CallDropObject(drag.data.get(), 0);
    form.CallEditDeactivate(-32000, -32000);
  }
  // What the item's own drawing says it needs, borders and paddings included.
  // The second drawing is placed with the needs the first one measured.
  static qint64 NeededHeight(claPageItem& item) {
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(scratch, 1.0);
    item.Draw(g, 0, 0, false);
    item.Draw(g, 0, 0, false);
    return item.DrawHeight;
  }
};

struct State {
  qint64 itemHeight, areaHeight;
  QString content;  // a form's list as its record holds it, a text's live runs
  bool operator==(const State&) const = default;
};

State StateOf(claPageItem& item, claPageArea& area) {
  QString content;
  if (auto* text = dynamic_cast<claItemText*>(&item))
    content = text->Text().GetStyledText(0, 0);
  else
    content = item.Dyn().Value(u"ElementTypes").ToString() + u'|' + item.Dyn().Value(u"ElementData").ToString();
  return {item.Dyn().GetInt(u"Height"), area.GetAreaHeight(), content};
}

}  // namespace

// Each edit that leaves the content taller than the frame raises the frame in the edit's own step;
// the area grows with it, and one Undo returns the exact earlier state. An edit that needs no
// more room writes no size at all.
TEST_F(GrowingItems, AnEditThatNeedsMoreRoomGrowsTheItemAndItsAreaInItsOwnStep) {
  struct Case {
    const char* name;
    bool grows;
    std::function<claPageItem*(GrowingItems&)> make;
    std::function<void(GrowingItems&, claPageItem&)> edit;
  };
  const auto form = [](GrowingItems& t) -> claPageItem* { return t.AddForm(); };
  const auto text = [](GrowingItems& t, const QString& runs) -> claPageItem* { return t.AddText(runs); };
  // Canvas editing of a text: the whole text selected, `work` done, the edit ended.
  const auto editText = [](claPageItem& item, const std::function<void(claItemText&)>& work) {
    auto& t = static_cast<claItemText&>(item);
    ASSERT_TRUE(t.CallEditActivate(-32000, -32000));
    t.Text().SetSelection(0, t.Text().GetCharCount());
    work(t);
    t.CallEditDeactivate(-32000, -32000);
  };
  const QString words = QStringLiteral("A few words that fill two lines of this text box at the size it has");
  const Case cases[] = {
      {"a Selection field added to a form", true, form,
       [](GrowingItems& t, claPageItem& item) { t.AddField(static_cast<claItemForm&>(item), 2); }},
      {"a check box added to a form with room for it", false,
       [](GrowingItems& t) -> claPageItem* {
         claItemForm* made = t.AddForm();
         made->Dyn().Assign(u"Height", qint64(600));
         return made;
       },
       [](GrowingItems& t, claPageItem& item) { t.AddField(static_cast<claItemForm&>(item), 3); }},
      {"a text restyled larger", true, [&](GrowingItems& t) { return text(t, Run(words, 14)); },
       [&](GrowingItems&, claPageItem& item) {
         editText(item, [](claItemText& t) {
           t.Text().SelectionDyn().Assign(u"SizeEnabled", true);
           t.Text().SelectionDyn().Assign(u"Size", qint64(48));
           t.ApplySelectionStyle({QStringLiteral("Size")}, false);
         });
       }},
      {"a text restyled smaller", false, [&](GrowingItems& t) { return text(t, Run(words, 14)); },
       [&](GrowingItems&, claPageItem& item) {
         editText(item, [](claItemText& t) {
           t.Text().SelectionDyn().Assign(u"SizeEnabled", true);
           t.Text().SelectionDyn().Assign(u"Size", qint64(10));
           t.ApplySelectionStyle({QStringLiteral("Size")}, false);
         });
       }},
      {"a long text dropped into a text", true, [&](GrowingItems& t) { return text(t, Run(words, 14)); },
       [&](GrowingItems&, claPageItem& item) {
         editText(item, [&](claItemText& t) {
           QMimeData drop;
           drop.setText(QString(words + u' ').repeated(12));
           t.CallDropObject(&drop, 0);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    content->Item().resize(1);
    content->Selected.resize(1);
    canvas.log.clear();
    claPageItem* item = c.make(*this);
    Paint();
    const State before = StateOf(*item, *content);
    ASSERT_GE(before.itemHeight, NeededHeight(*item)) << "the content fits its frame before the edit";
    const qsizetype steps = Journal().StepNames().size();

    c.edit(*this, *item);
    const State after = StateOf(*item, *content);
    ASSERT_NE(after.content, before.content) << "the edit changed the item";
    EXPECT_EQ(Journal().StepNames().size(), steps + 1) << "the edit and its growth are one step";
    if (c.grows) {
      EXPECT_GT(after.itemHeight, before.itemHeight);
      EXPECT_EQ(after.itemHeight, NeededHeight(*item)) << "the frame holds what the item draws";
      EXPECT_EQ(after.areaHeight - before.areaHeight, after.itemHeight - before.itemHeight)
          << "the area grows down with its lowest item";
      EXPECT_TRUE(canvas.log.contains(QStringLiteral("RefreshProperties"))) << "the Height row shows the new value";
    } else {
      EXPECT_EQ(after.itemHeight, before.itemHeight) << "a frame is never made smaller, nor larger without need";
      EXPECT_EQ(after.areaHeight, before.areaHeight);
    }

    Journal().Undo();
    EXPECT_EQ(StateOf(*item, *content), before) << "one Undo takes back edit, item height and area height";
    Journal().Redo();
    EXPECT_EQ(StateOf(*item, *content), after);
  }
}

// A keystroke that wraps the text onto a line below its frame grows it inside the open typing
// group: the growth joins the group's step, so the keystrokes make as many steps as their groups
// of eleven, and each Undo returns the text with the frame it had then.
TEST_F(GrowingItems, TypingPastTheFrameGrowsItInsideTheTypingGroup) {
  claItemText* text = AddText(Run(QStringLiteral("Hello"), 14));
  text->Dyn().Assign(u"Height", qint64(20));
  content->Selected = {nullptr, text};
  Paint();
  ASSERT_TRUE(text->CallEditActivate(-32000, -32000));
  text->Text().SetSelection(5, 5);
  const qint64 stepsBefore = Journal().StepNames().size();
  // The text and the height before the typing and at the end of each group of eleven keystrokes.
  std::vector<std::pair<QString, qint64>> groups{{text->Text().GetText(0, 0), text->Dyn().GetInt(u"Height")}};
  const QString typed = QStringLiteral(" and a few more words that wrap the line onto the next one and on");
  int growths = 0;
  for (int i = 0; i < typed.size(); ++i) {
    const qint64 height = text->Dyn().GetInt(u"Height");
    text->CallKeyDown(QString(typed[i]));
    if (text->Dyn().GetInt(u"Height") > height) ++growths;
    if ((i + 1) % 11 == 0 || i + 1 == typed.size())
      groups.emplace_back(text->Text().GetText(0, 0), text->Dyn().GetInt(u"Height"));
  }
  ASSERT_GE(growths, 2) << "the text wrapped below its frame more than once";
  EXPECT_EQ(Journal().StepNames().size() - stepsBefore, qsizetype(groups.size()) - 1);
  for (size_t g = groups.size() - 1; g-- > 0;) {
    Journal().Undo();
    EXPECT_EQ(text->Text().GetText(0, 0), groups[g].first) << "group " << g;
    EXPECT_EQ(text->Dyn().GetInt(u"Height"), groups[g].second) << "group " << g;
  }
  for (size_t g = 1; g < groups.size(); ++g) {
    Journal().Redo();
    EXPECT_EQ(text->Text().GetText(0, 0), groups[g].first) << "group " << g;
    EXPECT_EQ(text->Dyn().GetInt(u"Height"), groups[g].second) << "group " << g;
  }
  text->CallEditDeactivate(-32000, -32000);
}

// The case as a visitor meets it: the form dropped into an area above a footer is given
// one Selection field; in the exported page the Send button lies above the footer, and the point
// at its middle belongs to the button.
TEST_F(GrowingItems, AFieldAddedToAFormKeepsTheExportedSendButtonClickable) {
  SOLVANTO_REQUIRE_CHROMIUM();
  claItemForm* form = AddForm();
  Paint();
  AddField(*form, 2);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const claExportedPages pages = claExportPages(project, folder.path());
  ASSERT_EQ(pages.files.size(), 1);

  claBrowserProbe browser;
  claBrowserProbe::Options o;
  o.script = QStringLiteral(
      "const b = document.querySelector('#submitButton%1');"
      "if (!b) return {found: false};"
      "b.scrollIntoView({block: 'center'});"
      "const r = b.getBoundingClientRect();"
      "const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
      "return {found: true, hit: hit === b, what: hit ? hit.outerHTML.slice(0, 120) : ''};")
                 .arg(kFormId);
  const claBrowserProbe::Result r = browser.OpenFile(pages.files[0], o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject v = r.value.toObject();
  ASSERT_TRUE(v.value(QStringLiteral("found")).toBool());
  EXPECT_TRUE(v.value(QStringLiteral("hit")).toBool())
      << "the middle of the Send button belongs to " << v.value(QStringLiteral("what")).toString().toStdString();
}
