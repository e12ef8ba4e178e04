// The font windows offscreen: each run is ended by a click queued before ShowModal, and the
// model's state is checked in the controls and, after the click, in the style's record.
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claFontUi.h"
#include "claMiniButton.h"
#include "claProject.h"
#include "claPropertyEditButtonFont.h"
#include "claPropertyEditButtonFontTemplates.h"
#include "claPropertyEditSection.h"
#include "claPropertyRows.h"
#include "claPropertyRowsPanel.h"
#include "claRememberedSizes.h"
#include "claTestUserInterface.h"
#include "claUndoManager.h"
#include "claColorEditField.h"
#include "claColorField.h"
#include "claFontMissingWarning.h"
#include "claDialogButton.h"
#include "ui/claControlTestSupport.h"
#include "winEditFontTemplates.h"
#include "claFontCombobox.h"
#include "winFont.h"
#include "winFontDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {
const QChar CR(13);

class FontWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    mPrevious = claFontUi::Install(std::make_unique<winFontDialogs>());
    TestUserInterface().Clear();
  }
  void TearDown() override { claFontUi::Install(std::move(mPrevious)); }

  // Plays the user's part in the next modal window of type W once it shows.
  template <class W>
  static void When(std::function<void(W&)> user) {
    QTimer::singleShot(0, qApp, [user] {
      auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
      ASSERT_NE(window, nullptr) << "no modal window of the expected kind";
      user(*window);
    });
  }
  static void ClickMini(claMiniButton* b) { Click(b, QPoint(11, 11)); }

 private:
  std::shared_ptr<claFontUi> mPrevious;
};

struct ItemStyle {
  explicit ItemStyle(claProject* p) : store(p), style(&store, QStringLiteral("Text"), p, true, true) {}
  claDynamicVariables store;
  claFont style;
};
}  // namespace

TEST_F(FontWindows, StyleReachesTheControlsAndOkWritesTheEditsInOneStep) {
  claProject p;
  ItemStyle item(&p);
  claDynamicVariables& d = item.store;
  d.Assign(u"TextFontEnabled", true);
  d.Assign(u"TextFont", QString(QStringLiteral("Georgia") + CR + QStringLiteral("Times") + CR + QStringLiteral("serif")));
  d.Assign(u"TextSizeEnabled", true);
  d.Assign(u"TextSize", qint64(18));
  d.Assign(u"TextAlignmentEnabled", true);
  d.Assign(u"TextAlignment", qint64(2));
  const int stepsBefore = int(p.UndoManager()->StepNames().size());

  QHash<QString, bool> changes;
  bool checked = false;
  When<winFont>([&](winFont& w) {
    EXPECT_EQ(w.height(), 401);  // template row and paragraph group
    EXPECT_TRUE(w.popFontTemplate()->isVisible());
    EXPECT_TRUE(w.groParagraph()->isVisible());
    EXPECT_TRUE(w.canAlignment(3)->isVisible());  // this style offers justified text
    EXPECT_GT(w.groStyle()->y(), 32);              // moved below the template row
    EXPECT_TRUE(w.cheFont()->isChecked());
    EXPECT_TRUE(w.cheFont()->isEnabled());
    EXPECT_EQ(w.comFont()->currentText(), QStringLiteral("Georgia"));
    EXPECT_TRUE(w.comFont()->isEnabled());
    EXPECT_EQ(w.comSize()->currentText(), QStringLiteral("18"));
    EXPECT_FALSE(w.cheColor()->isChecked());
    EXPECT_FALSE(w.canColor()->isEnabled());  // a clear group's controls are disabled
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.canAlignment(i)->Value, i == 2) << i;
    EXPECT_EQ(w.popFontTemplate()->currentIndex(), 0);  // the master template
    // The user: a new size, bold on (style group ticked first), centred text.
    w.comSize()->setEditText(QStringLiteral("24"));
    w.cheStyle()->setChecked(true);
    EXPECT_TRUE(w.canBold()->isEnabled());
    ClickMini(w.canBold());
    ClickMini(w.canAlignment(1));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.canAlignment(i)->Value, i == 1) << i;
    checked = true;
    w.pusOK()->click();
  });
  EXPECT_TRUE(item.style.ShowFontEditor(&changes, claFont::kNoTemplate));
  ASSERT_TRUE(checked);
  EXPECT_EQ(d.GetInt(u"TextSize"), 24);
  EXPECT_TRUE(d.GetBool(u"TextStyleEnabled"));
  EXPECT_TRUE(d.GetBool(u"TextBold"));
  EXPECT_EQ(d.GetInt(u"TextAlignment"), 1);
  EXPECT_EQ(d.GetString(u"TextFont"),
            QString(QStringLiteral("Georgia") + CR + QStringLiteral("Times") + CR + QStringLiteral("serif")));
  for (const char* group : {"Size", "Style", "Alignment"}) EXPECT_TRUE(changes.value(QString::fromLatin1(group))) << group;
  EXPECT_FALSE(changes.contains(QStringLiteral("Color")));
  EXPECT_EQ(int(p.UndoManager()->StepNames().size()), stepsBefore + 1);
}

// With the template row and the paragraph box shown, every control stands where the window was
// designed, in window points, and the keyboard walks the controls in the designed order.
TEST_F(FontWindows, ControlsStandAtTheirDesignedPlacesAndTabInTheirOrder) {
  claProject p;
  ItemStyle item(&p);
  item.store.Assign(u"TextFontEnabled", true);
  item.store.Assign(u"TextFont", QStringLiteral("Georgia"));
  bool checked = false;
  When<winFont>([&](winFont& w) {
    ASSERT_EQ(w.height(), 401);
    const auto at = [&w](QWidget* c) { return QRect(c->mapTo(&w, QPoint(0, 0)), c->size()); };
    const struct {
      QWidget* control;
      QRect place;
    } places[] = {
        {w.groStyle(), {20, 46, 564, 174}},       {w.comFont(), {252, 82, 317, 18}},
        {w.canBold(), {218, 114, 22, 22}},        {w.canAlternative(), {218, 80, 22, 22}},
        {w.canItalic(), {247, 114, 22, 22}},      {w.canUnderline(), {276, 114, 22, 22}},
        {w.cheFont(), {37, 80, 146, 20}},         {w.txtColor(), {247, 179, 80, 22}},
        {w.canColor(), {218, 179, 22, 22}},       {w.cheColor(), {37, 181, 146, 20}},
        {w.cheSize(), {37, 149, 146, 20}},        {w.cheStyle(), {37, 114, 146, 20}},
        {w.canFontWarning(), {187, 80, 22, 22}},  {w.comSize(), {218, 151, 80, 18}},
        {w.canStrike(), {305, 114, 22, 22}},      {w.groParagraph(), {20, 232, 564, 105}},
        {w.cheAlignment(), {37, 300, 152, 20}},   {w.canAlignment(0), {218, 298, 22, 22}},
        {w.canAlignment(1), {247, 298, 22, 22}},  {w.canAlignment(2), {276, 298, 22, 22}},
        {w.comLineSpace(), {218, 268, 80, 18}},   {w.cheLineSpace(), {37, 266, 152, 20}},
        {w.canAlignment(3), {305, 298, 22, 22}},  {w.pusOK(), {504, 361, 80, 20}},
        {w.pusCancel(), {384, 361, 108, 20}},     {w.staFontTemplate(), {20, 15, 119, 20}},
        {w.popFontTemplate(), {218, 14, 366, 20}},
    };
    // The boxes open at tops 15 and 201 and stand 32 lower under the template row: one point below
    // the design, with everything inside them.
    for (const auto& c : places) {
      const bool inBox = c.control->parentWidget() != &w || c.control == w.groStyle() || c.control == w.groParagraph();
      EXPECT_EQ(at(c.control), c.place.translated(0, inBox ? 1 : 0)) << c.control->objectName().toStdString();
    }

    QStringList order;
    QWidget* first = w.cheAlignment();
    QWidget* next = first;
    do {
      if ((next->focusPolicy() & Qt::TabFocus) && next->window() == &w && !next->objectName().isEmpty() &&
          !next->objectName().startsWith(QLatin1String("qt_")))
        order << next->objectName();
      next = next->nextInFocusChain();
    } while (next && next != first && order.size() < 40);
    EXPECT_EQ(order, QStringList({"cheAlignment", "comLineSpace", "cheLineSpace", "comFont", "txtColor", "cheColor",
                                  "cheSize", "cheStyle", "cheFont", "comSize", "pusOK", "pusCancel",
                                  "popFontTemplate"}));

    // The fallbacks button follows the font text while the font box is on.
    EXPECT_TRUE(w.canAlternative()->isEnabled());
    w.comFont()->setEditText(QString());
    EXPECT_FALSE(w.canAlternative()->isEnabled());
    w.comFont()->setEditText(QStringLiteral("G"));
    EXPECT_TRUE(w.canAlternative()->isEnabled());
    w.comFont()->setEditText(QString());
    // Switching the group off and on enables it whatever the text; the next change corrects it.
    w.cheFont()->setChecked(false);
    EXPECT_FALSE(w.canAlternative()->isEnabled());
    w.cheFont()->setChecked(true);
    EXPECT_TRUE(w.canAlternative()->isEnabled());
    checked = true;
    w.pusCancel()->click();
  });
  item.style.ShowFontEditor(nullptr, claFont::kNoTemplate);
  EXPECT_TRUE(checked);
}

TEST_F(FontWindows, CancelWritesNothingButKeepsTheTouchedGroups) {
  claProject p;
  ItemStyle item(&p);
  item.store.Assign(u"TextSizeEnabled", true);
  item.store.Assign(u"TextSize", qint64(18));
  QHash<QString, bool> changes;
  When<winFont>([](winFont& w) {
    w.comSize()->setEditText(QStringLiteral("30"));
    w.pusCancel()->click();
  });
  EXPECT_FALSE(item.style.ShowFontEditor(&changes, claFont::kNoTemplate));
  EXPECT_EQ(item.store.GetInt(u"TextSize"), 18);
  EXPECT_TRUE(changes.value(QStringLiteral("Size")));
}

TEST_F(FontWindows, MasterTemplateShowsEveryGroupTickedAndLocked) {
  claProject p;
  When<winFont>([](winFont& w) {
    EXPECT_EQ(w.height(), 369);
    EXPECT_FALSE(w.popFontTemplate()->isVisible());
    EXPECT_FALSE(w.staFontTemplate()->isVisible());
    for (QCheckBox* box : {w.cheFont(), w.cheSize(), w.cheColor(), w.cheStyle(), w.cheAlignment(), w.cheLineSpace()}) {
      EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
      EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    }
    w.pusOK()->click();
  });
  EXPECT_TRUE(p.FontTemplates().GetFont(0)->ShowFontEditor(nullptr, 0));
}

TEST_F(FontWindows, StyleRowRunsTheDialogAndReportsOnlyAConfirmedEdit) {
  claProject p;
  ItemStyle item(&p);
  claPropertyEditSection section(QStringLiteral("Text"));
  claPropertyRows rows;
  item.style.CallBuildProperties(&rows, false);
  claPropertyRowsPanel::Deliver(&section, rows);
  ASSERT_EQ(section.RowCount(), 1);
  auto* row = dynamic_cast<claPropertyEditButtonFont*>(section.Row(1));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Font(), &item.style);
  EXPECT_EQ(row->Caption(), Multilingual::GetString(QStringLiteral("FontPropertyFontStyle")));

  // A press and release on the button runs the dialog; the row's record keeps what was touched.
  for (const bool ok : {false, true}) {
    When<winFont>([ok](winFont& w) {
      w.cheColor()->setChecked(true);
      (ok ? w.pusOK() : w.pusCancel())->click();
    });
    row->CallMouseDown(250, 5);
    row->CallMouseUp(250, 5);
    EXPECT_EQ(item.store.GetBool(u"TextColorEnabled"), ok);
  }
  EXPECT_TRUE(row->FontChanged().value(QStringLiteral("Color")));
}

TEST_F(FontWindows, TemplateDialogControlsStandAtTheirPlacesInTabOrder) {
  claRememberedSizes::Current().SetResizableDialogSize(QSize());
  claProject p;
  bool checked = false;
  When<winEditFontTemplates>([&](winEditFontTemplates& w) {
    EXPECT_EQ(w.size(), QSize(498, 292));
    EXPECT_EQ(w.minimumSize(), QSize(480, 250));
    const struct {
      QWidget* control;
      QRect design, grown;  // grown: at 598 x 392
    } places[] = {
        {w.lstFont(), {20, 14, 458, 226}, {20, 14, 558, 326}}, {w.pusOK(), {398, 252, 80, 20}, {498, 352, 80, 20}},
        {w.canAdd(), {20, 252, 22, 22}, {20, 352, 22, 22}},    {w.canDuplicate(), {50, 252, 22, 22}, {50, 352, 22, 22}},
        {w.canEdit(), {80, 252, 22, 22}, {80, 352, 22, 22}},   {w.canRemove(), {110, 252, 22, 22}, {110, 352, 22, 22}},
    };
    for (const auto& c : places) EXPECT_EQ(c.control->geometry(), c.design) << c.control->objectName().toStdString();
    w.resize(598, 392);
    for (const auto& c : places) EXPECT_EQ(c.control->geometry(), c.grown) << c.control->objectName().toStdString();
    QStringList created;
    for (QObject* child : w.children())
      if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->objectName().isEmpty())
        created << widget->objectName();
    EXPECT_EQ(created.mid(0, 6), QStringList({"pusOK", "lstFont", "canAdd", "canRemove", "canDuplicate", "canEdit"}));
    EXPECT_EQ(w.canAdd()->focusPolicy(), Qt::NoFocus);
    checked = true;
    w.pusOK()->click();
  });
  p.FontTemplates().PropertyButtonAction();
  EXPECT_TRUE(checked);
}

TEST_F(FontWindows, TemplateDialogAddsRenamesEditsAndRemovesThroughItsButtons) {
  claProject p;
  claFontTemplates& t = p.FontTemplates();
  const qsizetype builtIns = t.Count();
  bool sawEditor = false;
  When<winEditFontTemplates>([&](winEditFontTemplates& w) {
    QTreeWidget* list = w.lstFont();
    ASSERT_EQ(list->topLevelItemCount(), builtIns);
    EXPECT_TRUE(list->topLevelItem(0)->font(0).italic());
    EXPECT_EQ(list->topLevelItem(0)->text(0), Multilingual::GetString(QStringLiteral("FontTemplatesMasterTemplate")));
    EXPECT_FALSE(list->topLevelItem(0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(w.canAdd()->isEnabled());
    EXPECT_FALSE(w.canEdit()->isEnabled());
    EXPECT_FALSE(w.canRemove()->isEnabled());

    // Add: a new last row, selected, upright, editable; remove becomes available.
    ClickMini(w.canAdd());
    ASSERT_EQ(list->topLevelItemCount(), builtIns + 1);
    QTreeWidgetItem* added = list->topLevelItem(int(builtIns));
    EXPECT_TRUE(added->isSelected());
    EXPECT_FALSE(added->font(0).italic());
    EXPECT_TRUE(added->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(w.canRemove()->isEnabled());
    const qint64 id = added->data(0, Qt::UserRole).toLongLong();
    EXPECT_EQ(id, 1);
    EXPECT_EQ(t.FontName(id), Multilingual::GetString(QStringLiteral("FontTemplatesDefaultFontTemplateName")));

    // Rename in place: a valid name is stored at once; a clash is refused and the old name returns.
    added->setText(0, QStringLiteral("Body"));
    EXPECT_EQ(t.FontName(id), QStringLiteral("Body"));
    added->setText(0, QStringLiteral("MASTERFONT"));
    EXPECT_EQ(added->text(0), QStringLiteral("Body"));
    EXPECT_EQ(t.FontName(id), QStringLiteral("Body"));

    // Edit opens the text style dialog on the selected template; its OK writes the template.
    When<winFont>([&](winFont& f) {
      sawEditor = true;
      EXPECT_EQ(f.height(), 401);  // a user template gets the template row
      f.cheSize()->setChecked(true);
      f.comSize()->setEditText(QStringLiteral("31"));
      f.pusOK()->click();
    });
    ClickMini(w.canEdit());
    EXPECT_TRUE(t.GetFont(id)->Dyn()->GetBool(u"SizeEnabled"));
    EXPECT_EQ(t.GetFont(id)->Dyn()->GetInt(u"Size"), 31);

    // Duplicate copies the values under a fresh default name and id.
    ClickMini(w.canDuplicate());
    ASSERT_EQ(list->topLevelItemCount(), builtIns + 2);
    const qint64 copy = list->topLevelItem(int(builtIns) + 1)->data(0, Qt::UserRole).toLongLong();
    EXPECT_EQ(copy, 2);
    EXPECT_EQ(t.GetFont(copy)->Dyn()->GetInt(u"Size"), 31);

    // Remove asks first: declined keeps the template, accepted removes it and selects the row above.
    TestUserInterface().SetQuestionAnswer(false);
    ClickMini(w.canRemove());
    EXPECT_NE(t.GetFont(copy), nullptr);
    TestUserInterface().SetQuestionAnswer(true);
    ClickMini(w.canRemove());
    EXPECT_EQ(t.GetFont(copy), nullptr);
    ASSERT_EQ(list->topLevelItemCount(), builtIns + 1);
    EXPECT_TRUE(list->topLevelItem(int(builtIns))->isSelected());
    EXPECT_EQ(TestUserInterface().Questions().size(), 2);
    w.pusOK()->click();
  });
  claPropertyEditSection section(QStringLiteral("Project"));
  claPropertyRows rows;
  t.BuildProperties(&rows);
  claPropertyRowsPanel::Deliver(&section, rows);
  auto* row = dynamic_cast<claPropertyEditButtonFontTemplates*>(section.Row(1));
  ASSERT_NE(row, nullptr);
  row->CallMouseDown(250, 5);
  row->CallMouseUp(250, 5);
  EXPECT_TRUE(sawEditor);
  EXPECT_EQ(t.FontName(1), QStringLiteral("Body"));
  // Closing writes back the user templates' names only: the built-in rows' labels are the
  // language's, not the project's.
  EXPECT_EQ(t.FontName(-1), QStringLiteral("LinkFont"));
  EXPECT_EQ(t.FontName(0), QStringLiteral("MasterFont"));
}

// A style on a template shows, in each group it leaves off, the nearest template that sets the
// group: the headline's size and style, strike-through included, not the master's.
TEST_F(FontWindows, SwitchedOffGroupsShowTheNearestTemplatesValues) {
  claProject p;
  claDynamicVariables& headline = *p.FontTemplates().GetFont(claFontTemplates::kHeadline1)->Dyn();
  headline.Assign(claFont::kStrike, true);
  ItemStyle item(&p);
  const struct {
    const char* name;
    qint64 templateId;
    const char* size;
  } cases[] = {{"on the headline", claFontTemplates::kHeadline1, "24"}, {"on the master", claFontTemplates::kMaster, "14"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    item.store.Assign(u"TextTemplateFont", c.templateId);
    const bool onHeadline = c.templateId == claFontTemplates::kHeadline1;
    bool checked = false;
    When<winFont>([&](winFont& w) {
      EXPECT_FALSE(w.cheSize()->isChecked());
      EXPECT_EQ(w.comSize()->currentText(), QString::fromLatin1(c.size));
      EXPECT_EQ(w.canBold()->Value, onHeadline);
      EXPECT_EQ(w.canStrike()->Value, onHeadline);
      EXPECT_FALSE(w.canItalic()->Value);
      checked = true;
      w.pusCancel()->click();
    });
    QHash<QString, bool> changes;
    EXPECT_FALSE(item.style.ShowFontEditor(&changes, claFont::kNoTemplate));
    EXPECT_TRUE(checked);
  }
}
