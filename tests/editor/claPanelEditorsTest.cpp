// The special value editors of the panel through the real canvas and rows: the site's settings
// when nothing is on the canvas, the area template chooser, sizes that move together, follow ids,
// the content editing and group buttons, and the rows that restyle a text's selection on the
// canvas (one undo step per confirmed change, nothing for a cancel).
#include "CanvasPanelFixture.h"
#include "core/claFontTestSupport.h"
#include "model/FakeLinkDialog.h"

#include "claItemFactory.h"
#include "claItemGroup.h"
#include "claItemSocialMarketing.h"
#include "claItemText.h"
#include "claLink.h"
#include "claPageItem.h"
#include "claProperties.h"
#include "claPropertiesEdit.h"
#include "claPropertyEditAreaTemplate.h"
#include "claPropertyEditButtonContentPageArea.h"
#include "claPropertyEditButtonContentPageItem.h"
#include "claPropertyEditButtonFontText.h"
#include "claPropertyEditButtonGroupGroup.h"
#include "claPropertyEditButtonLinkText.h"
#include "claPropertyEditPopupTextSelectionFont.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditText.h"
#include "claPropertyEditTextFollow.h"
#include "claPropertyEditTextItemSize.h"
#include "claPropertyField.h"
#include "claPropertyRows.h"
#include "claStyledText.h"
#include "claTools.h"

#include <QDir>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {
QString T(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

struct PanelFixture : CanvasPanelFixture {
  // The project's journal, recording for real, so that undo can be tried.
  claUndoManager& RealJournal() {
    project.SetUndoManager(std::make_unique<claUndoManager>(&project));
    return *project.UndoManager();
  }
  // Shows the page with its area selected for editing its items.
  void EditArea() {
    page->SelectedArea = 1;
    page->EditSeletedArea = true;
    area->Edit = true;
    canvas->SetItem(page, nullptr, false);
  }
  // The first row of type Row in the panel, from the section titled by `titleKey` (any when null).
  template <class Row>
  Row* Find(const char* titleKey = nullptr) {
    claProperties& c = panel->Properties();
    for (qsizetype i = 1; i <= c.SectionCount(); ++i) {
      if (titleKey && c.Section(i)->Title() != T(titleKey)) continue;
      for (qsizetype r = 1; r <= c.Section(i)->RowCount(); ++r)
        if (auto* row = dynamic_cast<Row*>(c.Section(i)->Row(r))) return row;
    }
    return nullptr;
  }
  // A click on a row's value side, as the panel passes it on.
  void Click(claPropertyElement* row) {
    ASSERT_NE(row, nullptr);
    panel->EnsureLaidOut();
    row->CallMouseDown(300, 5);
    row->CallMouseUp(300, 5);
  }
};

QStringList Captions(const claPropertyEditPopup& popup) {
  QStringList out;
  for (const auto& row : popup.Menu()) out << row.text;
  return out;
}
}  // namespace

// Selecting the project's entry leaves neither a page nor an area template on the canvas: the panel
// then holds the site's six sections with the first open, and the palette stays empty.
TEST(PanelEditors, NothingOnTheCanvasShowsTheSiteSettings) {
  PanelFixture f;
  f.canvas->SetItem(nullptr, nullptr, false);
  claProperties& content = f.panel->Properties();
  ASSERT_EQ(content.SectionCount(), 6);
  EXPECT_EQ(content.Section(1)->Title(), T("ProjectPropertyProject"));
  EXPECT_TRUE(content.IsOpen(1));
  EXPECT_FALSE(content.IsOpen(2));
  EXPECT_TRUE(f.tools.Tools().empty());

  f.canvas->SetItem(f.page, nullptr, false);
  ASSERT_GE(f.panel->Properties().SectionCount(), 1);
  EXPECT_NE(f.panel->Properties().Section(1)->Title(), T("ProjectPropertyProject"));
}

// T1 <- T2 <- T3 name each other in a chain; T4 and T5 name each other (a damaged file); T6 names a
// template that is gone. No menu offers a template whose chain leads back to the edited area, and
// every walk ends.
TEST(PanelEditors, AreaTemplateChooserNeverOffersALoop) {
  PanelFixture f;
  const auto add = [&](qint64 id, qint64 follows) {
    f.project.TemplateArea.push_back(
        std::make_unique<claPageArea>(&f.project, nullptr, id, QStringLiteral("T%1").arg(id - 70)));
    f.project.TemplateArea.back()->Dyn().Assign(u"TemplateArea", follows);
  };
  f.project.TemplateArea.resize(1);
  add(71, 0);
  add(72, 71);
  add(73, 72);
  add(74, 75);
  add(75, 74);
  add(76, 999);
  const auto ids = [&](qint64 edited) {
    QList<qint64> out;
    for (const claPageArea* t : claPageArea::ChoosableTemplates(f.project, edited)) out << t->Id();
    return out;
  };
  struct Case {
    const char* name;
    qint64 edited;
    QList<qint64> offered;
  } const cases[] = {
      {"T1: T2 and T3 use it", 71, {74, 75, 76}},
      {"T2: T3 uses it", 72, {71, 74, 75, 76}},
      {"T3: used by none", 73, {71, 72, 74, 75, 76}},
      {"T4 of a loop: T5 names it", 74, {71, 72, 73, 76}},
      {"an ordinary area", f.area->Id(), {71, 72, 73, 74, 75, 76}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.edited), c.offered) << c.name;

  // The row of an ordinary area whose template is gone: "none" shows, the id stays stored, and
  // building the panel wrote nothing.
  f.area->Dyn().Assign(u"TemplateArea", qint64(998));
  const quint64 generation = f.area->Dyn().Generation();
  f.page->SelectedArea = 1;
  f.canvas->SetItem(f.page, nullptr, false);
  auto* chooser = f.Find<claPropertyEditAreaTemplate>("AreaPropertyPageArea");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(Captions(*chooser), (QStringList{T("AreaPropertyAreaTemplateNone"), "-", "T1", "T2", "T3", "T4", "T5", "T6"}));
  EXPECT_EQ(chooser->CurrentCaption(), T("AreaPropertyAreaTemplateNone"));
  EXPECT_EQ(f.area->TemplateAreaId(), 998);
  EXPECT_EQ(f.area->Dyn().Generation(), generation);
}

// An item of 200 x 150 keeping its ratio: a new width scales the height in the same undo step, so
// one undo restores both. A remembered size of 0 scales nothing, and a padding delta never takes
// the owner's height below 0.
TEST(PanelEditors, SizeRowsMoveThePartnerInTheSameStep) {
  PanelFixture f;
  claUndoManager& journal = f.RealJournal();
  claPageItem& item = f.AddItem("Shape", 10, 10);
  item.Dyn().Assign(u"Width", qint64(200));
  item.Dyn().Assign(u"Height", qint64(150));
  item.Dyn().Assign(u"KeepAspectRatio", true);
  claPropertyEditTextItemSize width(&item.Dyn(), QStringLiteral("W"), QStringLiteral("Width"), nullptr);
  claPropertyEditTextItemSize height(&item.Dyn(), QStringLiteral("H"), QStringLiteral("HEIGHT"), nullptr);
  ASSERT_TRUE(width.CallSetFocus());
  EXPECT_TRUE(width.CallChangeValue(QStringLiteral("100")));
  EXPECT_EQ(item.Dyn().GetInt(u"Height"), 75);
  height.CallSetFocus();
  EXPECT_TRUE(height.CallChangeValue(QStringLiteral("100")));
  EXPECT_EQ(item.Dyn().GetInt(u"Width"), 133);  // 100 x (100 / 75), rounded
  journal.Undo();
  EXPECT_EQ(item.Dyn().GetInt(u"Width"), 100);
  EXPECT_EQ(item.Dyn().GetInt(u"Height"), 75);
  journal.Undo();
  EXPECT_EQ(item.Dyn().GetInt(u"Width"), 200);
  EXPECT_EQ(item.Dyn().GetInt(u"Height"), 150);

  // bad input: from a remembered 0 there is no ratio; the height stays a whole number as it was
  item.Dyn().Assign(u"Width", qint64(0));
  width.CallSetFocus();
  EXPECT_TRUE(width.CallChangeValue(QStringLiteral("50")));
  EXPECT_EQ(item.Dyn().GetInt(u"Height"), 150);
  EXPECT_EQ(claPropertyEditTextItemSize::AspectFactor(0, 50), 0.0);
  EXPECT_EQ(claPropertyEditTextItemSize::AspectFactor(40, -5), 0.0);
  EXPECT_EQ(claPropertyEditTextItemSize::AspectFactor(40, 20), 0.5);

  // bad input: a padding that shrinks by more than the height leaves the height at 0
  claPropertyRow padding = claPropertyRow::Bound(claPropertyRow::Kind::TextHeightReduce, &item.Dyn(),
                                                 QStringLiteral("ItemPropertyPaddingTop"), QStringLiteral("PaddingTop"));
  padding.changeSize = true;
  item.Dyn().Assign(u"PaddingTop", qint64(30));
  item.Dyn().Assign(u"Height", qint64(10));
  WriteSizeChangingValue(padding, 30, 0);
  EXPECT_EQ(item.Dyn().GetInt(u"PaddingTop"), 0);
  EXPECT_EQ(item.Dyn().GetInt(u"Height"), 0);
}

// A profile address pasted into a follow row is journaled as the id it was cut to: undo gives the
// value before, redo the id, never the typed address.
TEST(PanelEditors, FollowRowsKeepTheProfileIdThroughUndoAndRedo) {
  struct Case {
    const char* typed;
    const char* id;
  } const cases[] = {
      {"https://www.facebook.com/myPage/", "myPage"},
      {"HTTPS://vimeo.com/someone?lang=en", "someone"},
      {"http://example.org/?x=1", "example.org"},
      {"http://example.org/a//", "a"},
      {"myName", "myName"},
      {"example.org/myPage", "example.org/myPage"},  // no scheme: as typed
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(claItemSocialMarketing::FollowProfileId(QString::fromLatin1(c.typed)), QString::fromLatin1(c.id)) << c.typed;

  PanelFixture f;
  claUndoManager& journal = f.RealJournal();
  claPageItem& social = f.AddItem("SocialMarketing", 10, 10);
  social.Dyn().Assign(u"Facebook", true);
  claPropertyEditTextFollow row(&social.Dyn(), QStringLiteral("Facebook"), QStringLiteral("FacebookId"), nullptr,
                                QStringLiteral("Facebook"));
  const QString before = social.Dyn().GetString(u"FacebookId");
  row.CallSetFocus();
  EXPECT_TRUE(row.CallChangeValue(QStringLiteral("https://www.facebook.com/myPage/")));
  EXPECT_EQ(social.Dyn().GetString(u"FacebookId"), "myPage");
  journal.Undo();
  EXPECT_EQ(social.Dyn().GetString(u"FacebookId"), before);
  journal.Redo();
  EXPECT_EQ(social.Dyn().GetString(u"FacebookId"), "myPage");
}

// Two items selected: the panel's group button groups them in the area's one "UndoGroup" step.
// The page-level and item-level content buttons start the editing they name and write nothing.
TEST(PanelEditors, GroupAndContentButtonsRunTheirCommands) {
  PanelFixture f;
  claPageItem& a = f.AddItem("Shape", 10, 10);
  claPageItem& b = f.AddItem("Shape", 100, 10);
  f.EditArea();
  f.area->Selected = {nullptr, &a, &b};
  f.canvas->UpdateSelection(false);
  auto* group = f.Find<claPropertyEditButtonGroupGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ButtonCaption(), T("GroupPropertyGroupGroup"));
  f.Click(group);
  ASSERT_EQ(f.area->Item().size(), 2u);
  EXPECT_NE(dynamic_cast<claItemGroup*>(f.area->Item()[1].get()), nullptr);
  EXPECT_EQ(f.journal->log.count("Step " + T("UndoGroup")), 1);
  // The one selected group is no editable item: no item-level content button.
  EXPECT_EQ(f.Find<claPropertyEditButtonContentPageItem>(), nullptr);

  // Page level: the area selected, not edited.
  f.area->Edit = false;
  f.page->EditSeletedArea = false;
  f.area->Selected = {nullptr};
  f.canvas->SetItem(f.page, nullptr, false);
  auto* openArea = f.Find<claPropertyEditButtonContentPageArea>("AreaPropertyContent");
  ASSERT_NE(openArea, nullptr);
  const QStringList journaled = f.journal->log;
  f.Click(openArea);
  EXPECT_TRUE(f.area->Edit);
  EXPECT_TRUE(f.page->EditSeletedArea);
  EXPECT_EQ(f.journal->log, journaled);

  // Item level: a text item selected in the edited area starts its in-place editing.
  claPageItem& text = f.AddItem("Text", 10, 200);
  f.area->Selected = {nullptr, &text};
  f.canvas->UpdateSelection(false);
  auto* openItem = f.Find<claPropertyEditButtonContentPageItem>();
  ASSERT_NE(openItem, nullptr);
  EXPECT_EQ(openItem->ButtonCaption(), T("ButtonEdit"));
  f.Click(openItem);
  EXPECT_TRUE(text.claEditorPart::Edit);
  EXPECT_EQ(f.journal->log, journaled);
}

// Canvas editing of a text: a new paragraph type is one undo step holding one TEXT record, which
// restores text and selection; a text style dialog cancelled after touching a group writes,
// records and applies nothing; a confirmed one applies only the touched groups in one step.
TEST(PanelEditors, CanvasSelectionRowsApplyConfirmedChangesAsOneTextStep) {
  PanelFixture f;
  auto ui = std::make_unique<claScriptedFontUi>();
  claScriptedFontUi* dialogs = ui.get();
  auto previous = claFontUi::Install(std::move(ui));
  claUndoManager& journal = f.RealJournal();
  auto& text = static_cast<claItemText&>(f.AddItem("Text", 10, 10));
  // A frame that holds the text at every style below: the step then holds the text record alone
  // (a frame too small grows in the same step, a growth the item tests check).
  text.Dyn().Assign(u"Width", qint64(900));
  text.Dyn().Assign(u"Height", qint64(3000));
  f.EditArea();
  f.area->Selected = {nullptr, &text};
  f.area->StartEdit(-32000, -32000);
  ASSERT_TRUE(text.claEditorPart::Edit);
  claStyledText& rich = text.Text();
  // The runs of the text's characters (the empty run that ends every text aside).
  const auto runs = [&rich] { return rich.GetStyledText(0, rich.GetCharCount()).toStdString(); };
  const std::string before = runs();
  const qint64 from = rich.SelFrom, to = rich.SelTo;

  auto* type = f.Find<claPropertyEditPopupTextSelectionFont>("TextPropertyEditText");
  ASSERT_NE(type, nullptr);
  const int steps = int(journal.StepNames().size());
  const int records = journal.RecordCount();
  EXPECT_TRUE(type->Choose(2));  // heading 1
  EXPECT_EQ(int(journal.StepNames().size()), steps + 1);
  EXPECT_EQ(journal.RecordCount(), records + 1);
  EXPECT_NE(runs(), before);
  journal.Undo();
  EXPECT_EQ(runs(), before);
  EXPECT_EQ(rich.SelFrom, from);
  EXPECT_EQ(rich.SelTo, to);

  f.canvas->UpdateSelection(false);
  auto* style = f.Find<claPropertyEditButtonFontText>("TextPropertyEditText");
  ASSERT_NE(style, nullptr);
  dialogs->FontScript = [](claFontDialog& d) {
    d.comSize = QStringLiteral("40");
    d.Changed(QStringLiteral("Size"));
    return false;
  };
  const int cancelSteps = int(journal.StepNames().size());
  const int cancelRecords = journal.RecordCount();
  f.Click(style);
  EXPECT_EQ(int(journal.StepNames().size()), cancelSteps);
  EXPECT_EQ(journal.RecordCount(), cancelRecords);
  EXPECT_EQ(runs(), before);

  f.canvas->UpdateSelection(false);
  style = f.Find<claPropertyEditButtonFontText>("TextPropertyEditText");
  ASSERT_NE(style, nullptr);
  dialogs->FontScript = [](claFontDialog& d) {
    d.comSize = QStringLiteral("40");
    d.Changed(QStringLiteral("Size"));
    return true;
  };
  f.Click(style);
  const std::string sized = runs();
  EXPECT_NE(sized, before);
  // One step: one undo gives the text before, one redo the restyled text.
  journal.Undo();
  EXPECT_EQ(runs(), before);
  journal.Redo();
  EXPECT_EQ(runs(), sized);
  claFontUi::Install(std::move(previous));
}

// A stored password shows one bullet per character as the user sees it, however it is encoded.
TEST(PanelEditors, PasswordRowsShowOneBulletPerCharacter) {
  claDynamicVariables d;
  d.SetDefault(u"PasswordProtectionPassword", QString());
  claPropertyEditText row(&d, QStringLiteral("Password"), QStringLiteral("PasswordProtectionPassword"),
                          claPropertyEditText::TypePassword, nullptr, QString(), false);
  struct Case {
    const char* name;
    QString stored;
    qsizetype bullets;
  } const cases[] = {
      {"empty", QString(), 0},
      {"five letters", QStringLiteral("abcde"), 5},
      {"precomposed accent", QString::fromUtf8("caf\u00e9"), 4},
      {"base and combining mark", QString::fromUtf8("cafe\u0301"), 4},
      {"outside the basic plane", QString::fromUtf8("a\U0001F600b"), 3},
      {"blanks as typed", QStringLiteral(" a "), 3},
  };
  for (const Case& c : cases) {
    d.Assign(u"PasswordProtectionPassword", c.stored);
    EXPECT_EQ(row.GetText(true), QString(c.bullets, QChar(0x2022))) << c.name;
    EXPECT_EQ(row.GetText(false), c.stored) << c.name;
  }
}

// Canvas editing: the link row's box links the selected runs in one step; a cancelled link dialog
// writes and records nothing; a confirmed one links the runs in one step that undo takes back.
TEST(PanelEditors, CanvasLinkRowLinksTheSelectionOnlyWhenConfirmed) {
  PanelFixture f;
  claUndoManager& journal = f.RealJournal();
  auto& text = static_cast<claItemText&>(f.AddItem("Text", 10, 10));
  f.EditArea();
  f.area->Selected = {nullptr, &text};
  f.area->StartEdit(-32000, -32000);
  claStyledText& rich = text.Text();
  const auto runs = [&rich] { return rich.GetStyledText(0, rich.GetCharCount()).toStdString(); };
  bool confirm = false;
  claLink::SetDialogFactory([&confirm]() -> std::unique_ptr<claLinkDialog> {
    auto dialog = std::make_unique<FakeLinkDialog>();
    dialog->confirm = confirm;
    dialog->user = [](FakeLinkDialog& d) {
      d.chosen = claLinkDialog::Kind::Custom;
      d.custom = QStringLiteral("https://example.com/a");
      d.newWindow = true;
    };
    return dialog;
  });
  const auto row = [&f] { return f.Find<claPropertyEditButtonLinkText>("TextPropertyEditText"); };
  ASSERT_NE(row(), nullptr);
  const std::string before = runs();

  f.panel->EnsureLaidOut();
  row()->CallMouseDown(10, 5);  // the "HasLink" box
  row()->CallMouseUp(10, 5);
  EXPECT_TRUE(rich.Run(1).Dyn().GetBool(u"HasLink"));
  const std::string boxed = runs();
  const int records = journal.RecordCount();
  const QStringList steps = journal.StepNames();

  f.Click(row());  // cancelled
  EXPECT_EQ(journal.RecordCount(), records);
  EXPECT_EQ(journal.StepNames(), steps);
  EXPECT_EQ(runs(), boxed);

  confirm = true;
  f.Click(row());
  EXPECT_EQ(journal.RecordCount(), records + 1);
  EXPECT_EQ(rich.Run(1).Dyn().GetString(u"Link"), QStringLiteral("3\t1\thttps://example.com/a"));
  journal.Undo();
  EXPECT_EQ(runs(), boxed);
  journal.Undo();
  EXPECT_EQ(runs(), before);
  claLink::SetDialogFactory({});
}
