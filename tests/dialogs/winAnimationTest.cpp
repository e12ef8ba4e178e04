// The animation editor offscreen: its layout, the kind and add menus, the step list's texts and
// moves, the option pages shown and saved in the user's notation, the link button, and a whole
// edit from the trigger's property button to the stored value and its undo step.
#include "Multilingual.h"
#include "RecordingCanvasView.h"
#include "TestAnimationTrigger.h"
#include "claAnimation.h"
#include "claAnimationKinds.h"
#include "claAnimationValue.h"
#include "claDialogButton.h"
#include "claHost.h"
#include "claItemAnimation.h"
#include "claLink.h"
#include "claLinkDialogService.h"
#include "claMiniButton.h"
#include "claPage.h"
#include "claPushButtonLink.h"
#include "claSoundPopup.h"
#include "claUndoManager.h"
#include "winAnimation.h"
#include "support/claWaitFor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTableWidget>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  // A move reports no changed button, while a press or release reports the left one. The buttons
  // argument is the state after the event, so a release has to pass Qt::NoButton.
  QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
  QApplication::sendEvent(target, &event);
}
QString Tabs(std::initializer_list<const char*> fields) { return TabJoined(fields); }

// Gives each test a new project with one page, one area and the animation trigger "intro". The
// English strings are loaded because the tests compare captions literally.
class AnimationWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    area = AddAnimationPage(project, &page);
    trigger = PlaceItem<claItemAnimation>(project, *area, QStringLiteral("intro"));
  }
  // One test makes German the default locale. Resetting it here also works when an assertion ends
  // that test early, so later tests do not inherit the comma notation.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  // Places the object in the page's area unless another area is given, and returns the id by which
  // steps refer to it.
  qint64 Object(const QString& htmlId, claPageArea* in = nullptr) { return PlaceObject(project, in ? *in : *area, htmlId); }
  QRect Place(const winAnimation& w, const QWidget* control) const {
    // Maps to window coordinates, since a control on an option page has a position relative to its
    // own parent.
    return QRect(control->mapTo(&w, QPoint(0, 0)), control->size());
  }
  claProject project;
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  claItemAnimation* trigger = nullptr;
  // Refers into project, so it has to be declared after it: members are initialised in the order
  // of their declaration.
  claAnimation& service = project.Animation();
};

// Stands in for the link dialog: confirms with the link it was given.
class ChosenLink : public claLinkDialogService {
 public:
  ChosenLink(claLink& link, QString chosen) : mLink(link), mChosen(std::move(chosen)) {}
  bool Edit() override {
    // Reads the link before replacing it, so seen tells which step's link the button had loaded.
    // The link is held by reference and must outlive this object.
    ++opened;
    seen = mLink.Link;
    mLink.Link = mChosen;
    return true;
  }
  int opened = 0;
  QString seen;

 private:
  claLink& mLink;
  QString mChosen;
};
}  // namespace

TEST_F(AnimationWindow, ControlsStandAtTheirPlaces) {
  winAnimation w;
  w.show();
  EXPECT_EQ(w.size(), QSize(891, 450));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Edit Animation"));
  EXPECT_EQ(w.ActionButton(), w.pusOK());
  struct Case {
    const char* name;
    QRect place;
  };
  const Case cases[] = {
      {"pusOK", {757, 410, 114, 20}},      {"lstAnimation", {20, 14, 623, 382}}, {"canRemove", {54, 408, 22, 22}},
      {"canAdd", {20, 408, 22, 22}},       {"canRepeat", {88, 408, 22, 22}},     {"pagOptions", {642, 34, 249, 362}},
      {"Label1", {662, 42, 209, 274}},     {"Label2", {662, 14, 209, 20}},       {"Label3", {662, 69, 68, 12}},
      {"txtDuration2", {742, 67, 61, 18}}, {"Label4", {811, 69, 60, 12}},        {"popDirection3", {742, 122, 129, 20}},
      {"Label7", {662, 126, 68, 13}},      {"Label17", {662, 43, 68, 12}},       {"pusLink9", {742, 43, 129, 15}},
      {"cheFade3", {662, 180, 209, 15}},   {"popRotation3", {742, 151, 129, 20}}, {"popEasing3", {742, 93, 129, 20}},
      {"cheFade4", {662, 151, 209, 15}},   {"popRotation4", {742, 122, 129, 20}}, {"popSound1", {742, 41, 129, 20}},
      {"Label44", {662, 43, 76, 12}},      {"popSound2", {742, 39, 129, 20}},    {"popEasing5", {742, 93, 129, 20}},
      {"popOrigin6", {742, 93, 129, 20}},  {"txtTimes7", {742, 93, 61, 18}},     {"Label39", {662, 95, 68, 12}},
      {"popEasing8", {742, 93, 129, 20}},  {"txtLeft8", {742, 121, 61, 18}},     {"txtTop8", {742, 147, 61, 18}},
      {"txtDegree8", {742, 173, 61, 18}},  {"Label52", {662, 175, 68, 14}},      {"popSound10", {742, 39, 129, 20}},
      {"txtOpacity10", {742, 93, 61, 18}}, {"Label61", {811, 95, 60, 12}},       {"txtScale10", {742, 119, 61, 18}},
      {"txtBlur10", {742, 145, 61, 18}},   {"txtGrayscale10", {742, 171, 61, 18}}, {"Label63", {811, 173, 60, 12}},
  };
  for (const Case& c : cases) {
    const QWidget* control = w.Control<QWidget>(QString::fromLatin1(c.name));
    // Stops at a name that is not found, because Place would dereference the null pointer.
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(Place(w, control), c.place) << c.name;
  }
  // Page 0 shows; the unit labels of page 10 read "%"; remove starts disabled.
  EXPECT_EQ(w.pagOptions()->currentIndex(), 0);
  EXPECT_EQ(w.pagOptions()->count(), 11);
  for (const char* unit : {"Label61", "Label62", "Label63"}) EXPECT_EQ(w.Control<QLabel>(QString::fromLatin1(unit))->text(), QStringLiteral("%"));
  EXPECT_FALSE(w.canRemove()->isEnabled());
  // Column 5 holds each step's option string, which the tests read as plain text but the user does
  // not see.
  EXPECT_TRUE(w.lstAnimation()->isColumnHidden(5));
  EXPECT_EQ(w.canRepeat()->Type, claMiniButton::ToggleButton);
  EXPECT_EQ(w.canAdd()->Type, claMiniButton::MenuButton);
}

TEST_F(AnimationWindow, KindMenuHoldsSeventeenKindsInThreeGroups) {
  winAnimation w;
  const QList<QAction*> entries = w.AnimationMenu()->actions();
  ASSERT_EQ(entries.size(), 19);
  // The kinds in menu order, with -1 for a separator: 17 kinds and 2 separators make the 19
  // entries. Kind 16, the link step, is absent because it comes from the add menu instead.
  const qint64 order[] = {0, 2, 4, 6, 8, 10, -1, 12, 13, 14, 15, 17, -1, 1, 3, 5, 7, 9, 11};
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(entries[i]->isSeparator(), order[i] < 0) << i;
    if (order[i] >= 0) {
      EXPECT_EQ(entries[i]->data().toLongLong(), order[i]) << i;
      EXPECT_EQ(entries[i]->text(), Multilingual::GetString(claAnimationKinds::CaptionKey(order[i])));
    }
  }
  EXPECT_EQ(w.GetAnimationName(0), QStringLiteral("Show"));
  // The link kind has a dash for a name, and a number past the last kind gives an empty text.
  EXPECT_EQ(w.GetAnimationName(16), QStringLiteral("-"));
  EXPECT_EQ(w.GetAnimationName(18), QString());
  // The direction popup stores up and down; the origin popup has separators at rows 3 and 7.
  const QComboBox* direction = w.Control<QComboBox>(QStringLiteral("popDirection3"));
  // The item data is the word written to the options, independent of the translated caption.
  EXPECT_EQ(direction->itemData(2).toString(), QStringLiteral("up"));
  EXPECT_EQ(direction->itemData(3).toString(), QStringLiteral("down"));
  const QComboBox* origin = w.Control<QComboBox>(QStringLiteral("popOrigin6"));
  ASSERT_EQ(origin->count(), 9);
  EXPECT_EQ(origin->itemData(4).toString(), QStringLiteral("top"));
  EXPECT_EQ(origin->itemData(8).toString(), QStringLiteral("centerMiddle"));
  // A separator carries no data, so seven of the nine rows can be stored.
  EXPECT_FALSE(origin->itemData(3).isValid());
}

TEST_F(AnimationWindow, AddMenuListsPageObjectsAreaObjectsAndTheLink) {
  winAnimation w;
  w.SetAnimation(&service);
  // Asks for the entries anew on each call, so the result follows the latest CollectPageObjects.
  const auto captions = [&] {
    QStringList out;
    for (const auto& e : w.AddMenuEntries()) out << (e.separator ? QStringLiteral("-") : e.caption + (e.enabled ? "" : " (off)"));
    return out;
  };
  // Nothing can be animated.
  service.CollectPageObjects(page, nullptr);
  // With nothing to animate, a disabled line takes the place of the objects, while the link can
  // still be added.
  EXPECT_EQ(captions(), (QStringList{QStringLiteral("No object has an HTML ID (off)"), QStringLiteral("-"), QStringLiteral("Open Link")}));
  // Only an object of an area template.
  claPageArea& footer = *project.TemplateArea.emplace_back(
      std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("Footer")));
  footer.Dyn().Assign(u"Name", QStringLiteral("Footer"));
  const qint64 logo = Object(QStringLiteral("logo"), &footer);
  service.CollectPageObjects(page, nullptr);
  // An object of an area template carries the area's name in brackets. An empty group brings no
  // separator of its own, so a single one stands before the link.
  EXPECT_EQ(captions(), (QStringList{QStringLiteral("logo (in Footer)"), QStringLiteral("-"), QStringLiteral("Open Link")}));
  // Both groups, one separator between them.
  const qint64 pic = Object(QStringLiteral("pic1"));
  service.CollectPageObjects(page, nullptr);
  EXPECT_EQ(captions(), (QStringList{QStringLiteral("pic1"), QStringLiteral("-"), QStringLiteral("logo (in Footer)"),
                                     QStringLiteral("-"), QStringLiteral("Open Link")}));
  // The tag is what AddStep takes: the object's id, or kLinkTag for a link step.
  EXPECT_EQ(w.AddMenuEntries().front().tag.toLongLong(), pic);
  EXPECT_EQ(w.AddMenuEntries()[2].tag.toLongLong(), logo);
  EXPECT_EQ(w.AddMenuEntries().back().tag.toString(), winAnimation::kLinkTag);
}

TEST_F(AnimationWindow, StartTextsNameTheStepTheyFollow) {
  winAnimation w;
  claAnimationValue value;
  // A step lists object id, HTML id, kind, start rule, delay and options. Rule 0 starts after what
  // came before and rule 1 starts along with it. For 0, 0, 1, 1, 0 the second step opens a group
  // that steps 3 and 4 join, so both name step 2, and step 5 follows that group and names step 2
  // as well.
  for (const qint64 start : {0, 0, 1, 1, 0}) value.steps.push_back({5, QStringLiteral("a"), 0, start, 0, QString()});
  w.SetValue(value);
  QTableWidget* list = w.lstAnimation();
  const QStringList expected{QStringLiteral("Immediately"), QStringLiteral("After step 1"), QStringLiteral("With step 2"),
                             QStringLiteral("With step 2"), QStringLiteral("After step 2")};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(list->item(i, 3)->text(), expected[i]) << i;
    EXPECT_EQ(list->item(i, 0)->text(), QString::number(i + 1));
  }
  // Asks what row 4 would read under rule 1, without changing the row. A rule that does not exist
  // gives an empty text.
  EXPECT_EQ(w.GetStartText(1, 4), QStringLiteral("With step 2"));
  EXPECT_EQ(w.GetStartText(7, 4), QString());
  // Starts 0, 1, 1 and 1, 1, 1 (after a move) both name step 1.
  value.steps = {{5, QStringLiteral("a"), 0, 1, 0, QString()}, {5, QStringLiteral("a"), 0, 1, 0, QString()},
                 {5, QStringLiteral("a"), 0, 1, 0, QString()}};
  w.SetValue(value);
  EXPECT_EQ(list->item(2, 3)->text(), QStringLiteral("With step 1"));

  // Choosing a start renews the later rows; a dragged row renumbers once its event is over.
  value.steps.clear();
  for (const char* id : {"a", "b", "c"}) value.steps.push_back({5, QString::fromLatin1(id), 0, 0, 0, QString()});
  w.SetValue(value);
  // Row 1 now runs with step 1, so the row after it changes from "After step 2" to "After step 1"
  // although its own rule is still 0.
  w.ChooseStart(1, 1);
  EXPECT_EQ(list->item(2, 3)->text(), QStringLiteral("After step 1"));
  // Moves "a" to the end, giving b, c, a with the rules 1, 0, 0. The numbers and start texts are
  // renewed later by a timer, so the cells may be read only once it has stopped.
  w.MoveRow(0, 2);
  EXPECT_TRUE(w.timAnimationCorrectEntries()->isActive());
  ASSERT_TRUE(WaitFor([&] { return !w.timAnimationCorrectEntries()->isActive(); }, kEventTurn, "the rows' renumbering"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->item(i, 0)->text(), QString::number(i + 1));
  EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("b"));
  EXPECT_EQ(list->item(0, 3)->text(), QStringLiteral("Immediately"));  // its start rule 1 stays as a tag
  EXPECT_EQ(list->item(2, 1)->text(), QStringLiteral("a"));
  EXPECT_EQ(list->item(2, 3)->text(), QStringLiteral("After step 2"));
  // The selection goes along with the moved row.
  EXPECT_EQ(list->currentRow(), 2);
}

TEST_F(AnimationWindow, RowsMoveByDraggingThemWithTheMouse) {
  winAnimation w;
  claAnimationValue value;
  for (const char* id : {"a", "b", "c"}) value.steps.push_back({5, QString::fromLatin1(id), 0, 0, 0, QString()});
  w.SetValue(value);
  w.show();
  QTableWidget* list = w.lstAnimation();
  QWidget* viewport = list->viewport();
  // visualItemRect answers in viewport coordinates, which is why the mouse events are sent to the
  // viewport and not to the table.
  const QPoint from = list->visualItemRect(list->item(0, 1)).center();
  const QPoint to = list->visualItemRect(list->item(2, 1)).center();
  Mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
  // Covers the way in four equal parts while the button is held, the last of which lands exactly
  // on the target. A press and release without moves between them would be a click, not a drag.
  for (int step = 1; step <= 4; ++step) Mouse(viewport, QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
  Mouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
  ASSERT_TRUE(WaitFor([&] { return !w.timAnimationCorrectEntries()->isActive(); }, kEventTurn, "the rows' renumbering"));
  EXPECT_EQ(list->item(2, 1)->text(), QStringLiteral("a"));
  EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("b"));
  EXPECT_EQ(list->item(2, 0)->text(), QStringLiteral("3"));
}

TEST_F(AnimationWindow, AddingAndRemovingStepsMovesTheSelection) {
  const qint64 pic = Object(QStringLiteral("pic1"));
  service.CollectPageObjects(page, nullptr);
  winAnimation w;
  w.SetAnimation(&service);
  QTableWidget* list = w.lstAnimation();
  w.AddStep(pic);
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("pic1"));
  EXPECT_EQ(list->item(0, 3)->text(), QStringLiteral("Immediately"));
  // A new object step starts with a single option, an empty sound, and therefore shows page 1.
  EXPECT_EQ(list->item(0, 5)->text(), Tabs({"sound", ""}));
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_TRUE(w.canRemove()->isEnabled());
  EXPECT_EQ(w.pagOptions()->currentIndex(), 1);
  w.AddStep(winAnimation::kLinkTag);
  EXPECT_EQ(list->item(1, 1)->text(), QStringLiteral("Open Link"));
  EXPECT_EQ(list->item(1, 2)->text(), QStringLiteral("-"));
  EXPECT_EQ(list->item(1, 4)->text(), QStringLiteral("0"));
  // A link step begins without a link: its option string is empty, and page 9 offers the button to
  // choose one.
  EXPECT_EQ(list->item(1, 5)->text(), QString());
  EXPECT_EQ(w.pagOptions()->currentIndex(), 9);
  w.AddStep(pic);
  list->selectRow(1);
  w.RemoveStep();
  ASSERT_EQ(list->rowCount(), 2);
  // After a removal the row above is selected, here row 0, and the later rows are renumbered: the
  // former step 3 now reads "2".
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(list->item(1, 0)->text(), QStringLiteral("2"));
  EXPECT_EQ(list->item(1, 1)->text(), QStringLiteral("pic1"));
  w.RemoveStep();  // the first row: no selection is left
  EXPECT_EQ(list->rowCount(), 1);
  // No row stands above the first one, so the selection is cleared even though a step remains.
  // That in turn disables the remove button and brings back the empty page 0.
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_FALSE(w.canRemove()->isEnabled());
  EXPECT_EQ(w.pagOptions()->currentIndex(), 0);

  // A kind chosen keeps the options both kinds share.
  list->selectRow(0);
  // The selected step shows page 1, so this field of page 2 does not belong to it. The duration of
  // "2" further down proves that the typed 9 was not picked up.
  w.Control<QLineEdit>(QStringLiteral("txtDuration2"))->setText(QStringLiteral("9"));  // another page: not saved
  w.ChooseKind(0, 4);
  EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("Drive in"));
  // The sound is carried over from the old kind, and the options the old kind lacked are filled
  // with their defaults.
  EXPECT_EQ(list->item(0, 5)->text(),
            Tabs({"sound", "", "duration", "2", "easing", "ease", "direction", "left", "rotation", "none", "fade", "no"}));
  EXPECT_EQ(w.pagOptions()->currentIndex(), 3);
}

TEST_F(AnimationWindow, OptionPagesShowAndSaveEveryKindInTheUsersNotation) {
  // Set before the window is built. The captions stay English, as they come from the string table,
  // while numbers are shown and read with a decimal comma.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  winAnimation w;
  w.SetAnimation(&service);
  struct Case {
    qint64 kind;
    QString stored;
  };
  // Stored options are names and values in turn, and numbers keep the decimal point whatever the
  // locale. The values differ from the defaults in many places, so a control that was not filled
  // shows up after saving.
  const Case cases[] = {
      {1, Tabs({"sound", "pop.mp3"})},
      {3, Tabs({"sound", "", "duration", "1.5"})},
      {5, Tabs({"sound", "", "duration", "0.25", "easing", "easeOutBack", "direction", "down", "rotation", "left", "fade", "yes"})},
      {7, Tabs({"sound", "chime.mp3", "duration", "2", "easing", "linear", "rotation", "right", "fade", "no"})},
      {9, Tabs({"sound", "", "duration", "3", "easing", "easeInExpo", "rotation", "none"})},
      {11, Tabs({"sound", "", "duration", "1", "origin", "centerMiddle"})},
      {13, Tabs({"sound", "", "duration", "2", "times", "7"})},
      {15, Tabs({"sound", "", "duration", "2", "left", "-20", "top", "30", "degree", "90", "easing", "easeOutExpo"})},
      {17, Tabs({"sound", "", "duration", "2", "opacity", "50", "scale", "150", "blur", "3", "grayscale", "100"})},
  };
  QTableWidget* list = w.lstAnimation();
  for (const Case& c : cases) {
    claAnimationValue value;
    value.steps.push_back({5, QStringLiteral("a"), c.kind, 0, 1.5, c.stored});
    w.SetValue(value);
    list->selectRow(0);
    // Showing saves nothing; saving what is shown gives the same string back.
    EXPECT_EQ(list->item(0, 5)->text(), c.stored) << c.kind;
    // Builds the string again from the controls of the page. Since showing has just been proved to
    // leave the cell alone, a difference below comes from loading or reading a control.
    w.SaveOptions(c.kind);
    EXPECT_EQ(list->item(0, 5)->text().toStdString(), c.stored.toStdString()) << c.kind;
    EXPECT_EQ(w.pagOptions()->currentIndex(), winAnimation::OptionPage(c.kind));
  }
  // A comma notation shows 1,5 and keeps 1.5 when another control of the page changes.
  claAnimationValue value;
  value.steps.push_back({5, QStringLiteral("a"), 2, 0, 1.5, Tabs({"sound", "", "duration", "1.5"})});
  w.SetValue(value);
  list->selectRow(0);
  EXPECT_EQ(w.Control<QLineEdit>(QStringLiteral("txtDuration2"))->text(), QStringLiteral("1,5"));
  EXPECT_EQ(list->item(0, 4)->text(), QStringLiteral("1,5"));
  // A change of sound saves the whole page, so the duration is read again from "1,5" and must come
  // out as 1.5, not as 15 or 1.
  w.Control<claSoundPopup>(QStringLiteral("popSound2"))->SetFile(QStringLiteral("pop.mp3"));
  EXPECT_EQ(list->item(0, 5)->text(), Tabs({"sound", "pop.mp3", "duration", "1.5"}));
  // The number is read up to the unit typed behind it: "2,75s" is stored as 2.75.
  w.Control<QLineEdit>(QStringLiteral("txtDuration2"))->setText(QStringLiteral("2,75s"));
  EXPECT_EQ(list->item(0, 5)->text(), Tabs({"sound", "pop.mp3", "duration", "2.75"}));
  // Times are at least 1, whole numbers round.
  value.steps = {{5, QStringLiteral("a"), 12, 0, 0, Tabs({"sound", "", "duration", "2", "times", "4"})}};
  w.SetValue(value);
  list->selectRow(0);
  // Empty, "0" and "-3" are raised to 1, and "2,4" is read with its comma as 2.4 and rounded to 2.
  for (const auto& [typed, stored] : std::initializer_list<std::pair<const char*, const char*>>{
           {"", "1"}, {"0", "1"}, {"-3", "1"}, {"2,4", "2"}, {"7", "7"}}) {
    w.Control<QLineEdit>(QStringLiteral("txtTimes7"))->setText(QString::fromLatin1(typed));
    EXPECT_EQ(list->item(0, 5)->text(), Tabs({"sound", "", "duration", "2", "times", stored})) << typed;
  }
  claAnimationValue back;
  // Edits the delay cell as a user would. GetValue reads it in the locale's notation, so "0,5"
  // becomes 0.5.
  list->item(0, 4)->setText(QStringLiteral("0,5"));
  w.GetValue(back);
  EXPECT_DOUBLE_EQ(back.steps[0].delay, 0.5);
  list->item(0, 4)->setText(QStringLiteral("abc"));
  // Text that is no number is replaced by "0" in the cell itself, so the user sees what will be
  // stored.
  EXPECT_EQ(list->item(0, 4)->text(), QStringLiteral("0"));
}

TEST_F(AnimationWindow, TheLinkButtonEditsTheStepOnlyAndStoresNothing) {
  claLink link(&project);
  service.Link = &link;
  winAnimation w;
  w.SetAnimation(&service);
  claAnimationValue value;
  // The option string of a link step is the link itself, not a list of names and values. The
  // second step has none yet.
  value.steps.push_back({0, QString(), 16, 0, 0, Tabs({"0", "1", "", "intro"})});
  value.steps.push_back({0, QString(), 16, 0, 0, QString()});
  w.SetValue(value);
  ChosenLink chooser(link, Tabs({"3", "1", "https://example.com/"}));
  w.pusLink9()->Link = &chooser;
  const QString stored = trigger->Dyn().GetString(u"Animation");
  w.lstAnimation()->selectRow(1);
  w.pusLink9()->click();
  // The link object is shared by both steps, so it has to be loaded anew for the selected one. Row
  // 0's link appearing here would mean that it had been left over.
  EXPECT_EQ(chooser.seen, QString());  // each step brings its own link
  EXPECT_EQ(w.lstAnimation()->item(1, 5)->text(), Tabs({"3", "1", "https://example.com/"}));
  EXPECT_EQ(w.lstAnimation()->item(0, 5)->text(), Tabs({"0", "1", "", "intro"}));
  // The window has changed its own list and nothing else; the trigger keeps its value while the
  // editor is open.
  EXPECT_EQ(trigger->Dyn().GetString(u"Animation"), stored);
  // The link is local to this test while the service belongs to the fixture's project, so the
  // pointer is cleared before the link goes out of scope.
  service.Link = nullptr;
}

// The property button opens the editor; the close box stores the list as one undo step.
TEST_F(AnimationWindow, TheCloseBoxStoresTheEditAsOneUndoStep) {
  // EditAnimation opens its window through this hook, so the test cannot go on without it.
  ASSERT_TRUE(claHost::Current().AnimationEditor);  // the application installed the window
  RecordingCanvasView canvas;
  canvas.page = page;
  project.Editor = &canvas;
  const qint64 pic = Object(QStringLiteral("pic1"));
  // The stored form starts with the repeat flag. Each step follows after a CR, its fields
  // separated by LF and its options by tabs: here no repeat, then object pic1 with kind 2, start
  // 0, delay 0 and a duration of 2.
  const QString before = QStringLiteral("0\r") + QString::number(pic) + QStringLiteral("\npic1\n2\n0\n0\nsound\t\tduration\t2");
  trigger->Dyn().Assign(u"Animation", before);
  bool seen = false;
  // EditAnimation blocks in the modal window's event loop, so the edits are queued beforehand and
  // run inside that loop.
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<winAnimation*>(QApplication::activeModalWidget());
    // Leaves just this lambda when it fails; seen then stays false and the check after the edit
    // reports it too.
    ASSERT_NE(w, nullptr);
    seen = true;
    EXPECT_EQ(w->lstAnimation()->rowCount(), 1);
    w->AddStep(pic);
    w->ChooseKind(1, 3);
    w->canRepeat()->Value = true;
    // Closing is what confirms here: the list is written back without a press of the OK button.
    w->close();
  });
  EXPECT_TRUE(trigger->EditAnimation());
  EXPECT_TRUE(seen);
  // The expected value differs in two places: the flag turns from 0 to 1, and a second step of
  // kind 3 is appended with the default duration of 2. The first step's text is taken over
  // unchanged.
  const QString after = QStringLiteral("1") + before.mid(1) + QStringLiteral("\r") + QString::number(pic) + QStringLiteral("\npic1\n3\n0\n0\nsound\t\tduration\t2");
  EXPECT_EQ(trigger->Dyn().GetString(u"Animation").toStdString(), after.toStdString());
  EXPECT_EQ(project.UndoManager()->StepNames().last(), QStringLiteral("Modification"));
  // The service lets go of the link once the window is closed, so no pointer outlives the edit.
  EXPECT_EQ(service.Link, nullptr);
  // A single undo takes back both the added step and the repeat flag, which shows that they were
  // recorded together.
  project.UndoManager()->Undo();
  EXPECT_EQ(trigger->Dyn().GetString(u"Animation"), before);
  project.UndoManager()->Redo();
  EXPECT_EQ(trigger->Dyn().GetString(u"Animation"), after);
  // The canvas is destroyed at the end of this test, before the fixture's project, so the project
  // must not keep pointing to it.
  project.Editor = nullptr;
}
