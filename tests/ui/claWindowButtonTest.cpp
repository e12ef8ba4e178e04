/*
 * Checks a window button's painting by single pixels and its menu by triggering the entries.
 * EnsureOpen raises Open, where the handler sets type, icon or help tag, and builds the first
 * menu; GetMenu builds it anew through ConstructingMenu. A chosen entry comes back as MenuAction
 * with its number, while a button without entries raises Action. Handlers that are to take part in
 * the opening must therefore be connected before EnsureOpen.
 */
#include "claCanvasButtonMenu.h"
#include "claControlPictures.h"
#include "claControlTestSupport.h"
#include "claUiColor.h"
#include "claWindowButton.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Gives the shape of the icon; the tests expect it in the text colour of the button's state.
QImage BlackSquare(int size) {
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::black);
  return icon;
}

struct OpenButton {
  // Type and Icon are set inside the Open handler, so it is connected before EnsureOpen runs.
  explicit OpenButton(qint64 type = claWindowButton::PlainButton) {
    button.resize(31, 23);
    QObject::connect(&button, &claWindowButton::Open, [this, type] {
      button.Type = type;
      button.Icon = BlackSquare(32);
    });
    button.EnsureOpen();
  }
  claWindowButton button;
};

}  // namespace

// Icon pictures hold twice the size they are drawn at: 32 x 32 becomes 16 x 16 on the button.
TEST(claWindowButton, AddIconSizesTheColourBuffers) {
  EXPECT_EQ(claControlPictures::picIconAdd().size(), QSize(32, 32));
}

TEST(claWindowButton, DrawsRuleBackgroundAndHalfSizeIconCentred) {
  OpenButton b;
  const claUiColor colours;
  const QImage image = Render(&b.button);
  // Row 0 is the rule along the top; (2, 10) is background left of the icon.
  EXPECT_EQ(Pixel(image, 15, 0), colours.BorderGrey.ToQColor());
  EXPECT_EQ(Pixel(image, 2, 10), colours.WindowButtonBackground.ToQColor());
  // A 32 x 32 buffer in a 31 x 23 button: 16 x 16 at (7, 4).
  for (QPoint inside : {QPoint(7, 4), QPoint(22, 19), QPoint(15, 12)})
    EXPECT_EQ(Pixel(image, inside.x(), inside.y()), colours.WindowButtonText.ToQColor()) << inside.x();
  // The icon covers columns 7 to 22 and rows 4 to 19, so these points lie one pixel past each of
  // its four edges.
  for (QPoint outside : {QPoint(6, 10), QPoint(23, 10), QPoint(15, 3), QPoint(15, 20)})
    EXPECT_EQ(Pixel(image, outside.x(), outside.y()), colours.WindowButtonBackground.ToQColor()) << outside.x();
}

TEST(claWindowButton, IconColourFollowsStateDisabledWinningOverPressed) {
  const claUiColor colours;
  OpenButton b;
  Press(&b.button, {10, 10});
  EXPECT_EQ(Pixel(Render(&b.button), 15, 12), colours.WindowButtonTextActive.ToQColor());
  // x = 40 is outside the 31 wide button, so the pressed colour goes; dragging back in brings it
  // again without a new press.
  Drag(&b.button, {40, 10});
  EXPECT_EQ(Pixel(Render(&b.button), 15, 12), colours.WindowButtonText.ToQColor());
  Drag(&b.button, {10, 10});
  // Disabled in the middle of a press: the button still counts as active, but is painted in the
  // disabled colour.
  b.button.setEnabled(false);
  EXPECT_TRUE(b.button.IsActive());
  EXPECT_EQ(Pixel(Render(&b.button), 15, 12), colours.WindowButtonTextDisabled.ToQColor());
}

TEST(claWindowButton, WithoutIconOnlyRuleAndBackground) {
  claWindowButton button;
  button.resize(31, 23);
  button.EnsureOpen();
  const claUiColor colours;
  const QImage image = Render(&button);
  EXPECT_EQ(Pixel(image, 15, 12), colours.WindowButtonBackground.ToQColor());
}

TEST(claWindowButton, EntriesAreNumberedFromOneAtEveryRebuild) {
  claWindowButton button;
  int constructions = 0;
  QObject::connect(&button, &claWindowButton::ConstructingMenu, [&] {
    ++constructions;
    button.AddMenuItem(QStringLiteral("Page"));
    // A separator takes no number, so Template is 2 and Link is 3.
    button.AddSeperator();
    button.AddMenuItem(QStringLiteral("Template"));
    button.AddMenuItem(QStringLiteral("Link"));
  });
  QObject::connect(&button, &claWindowButton::Open, [&] { button.SetHelpTag(QStringLiteral("Add")); });
  button.EnsureOpen();
  EXPECT_EQ(constructions, 1) << "the first menu is built at opening";

  std::vector<qint64> tags;
  QObject::connect(&button, &claWindowButton::MenuAction, [&](const QVariant& tag) { tags.push_back(tag.toLongLong()); });
  // Each round fetches the menu again, because GetMenu rebuilds it. With the build at opening that
  // makes 1 + 2 = 3 constructions, and the numbers start from 1 each time.
  for (int round = 0; round < 2; ++round) {
    claCanvasButtonMenu* menu = button.GetMenu();
    EXPECT_EQ(menu->title(), QStringLiteral("Add"));
    for (QAction* entry : menu->actions())
      if (!entry->isSeparator()) entry->trigger();
  }
  EXPECT_EQ(constructions, 3);
  EXPECT_EQ(tags, (std::vector<qint64>{1, 2, 3, 1, 2, 3}));

  // The title is the help tag as it was at the rebuild.
  button.SetHelpTag(QStringLiteral("Add Item"));
  EXPECT_EQ(button.GetMenu()->title(), QStringLiteral("Add Item"));
}

TEST(claWindowButton, DisabledButtonMenuIsDisabledAndItsChoicesRaiseNothing) {
  claWindowButton button;
  QObject::connect(&button, &claWindowButton::ConstructingMenu, [&] { button.AddMenuItem(QStringLiteral("x")); });
  button.EnsureOpen();
  int raised = 0;
  QObject::connect(&button, &claWindowButton::MenuAction, [&] { ++raised; });
  QObject::connect(&button, &claWindowButton::Action, [&] { ++raised; });
  button.setEnabled(false);
  claCanvasButtonMenu* menu = button.GetMenu();
  EXPECT_FALSE(menu->isEnabled());
  QMenu context;
  menu->AppendTo(&context);
  // Follows the button's entry in the other menu into its submenu and triggers the first choice
  // there. The two direct calls after it must stay silent as well.
  context.actions().at(0)->menu()->actions().at(0)->trigger();
  button.CallAction();
  button.CallMenuAction(1);
  EXPECT_EQ(raised, 0);
}

TEST(claWindowButton, PlainButtonInAnotherMenuRaisesAction) {
  claWindowButton button;
  QObject::connect(&button, &claWindowButton::Open, [&] { button.SetHelpTag(QStringLiteral("Remove")); });
  button.EnsureOpen();
  int actions = 0;
  QObject::connect(&button, &claWindowButton::Action, [&] { ++actions; });
  QMenu context;
  // With no ConstructingMenu handler the menu is empty, so the other menu gets a single entry
  // named after the help tag, and choosing it raises Action.
  QAction* entry = button.GetMenu()->AppendTo(&context);
  EXPECT_EQ(entry->text(), QStringLiteral("Remove"));
  entry->trigger();
  EXPECT_EQ(actions, 1);
}

TEST(claWindowButton, MenuButtonOpensItsMenuOnPress) {
  OpenButton b(claWindowButton::MenuButton);
  b.button.show();
  int constructions = 0;
  // Connected after the opening, so the count below covers only the build caused by the press.
  QObject::connect(&b.button, &claWindowButton::ConstructingMenu, [&] {
    ++constructions;
    b.button.AddMenuItem(QStringLiteral("One"));
    b.button.AddMenuItem(QStringLiteral("Two"));
  });
  qint64 chosen = 0;
  int actions = 0;
  QObject::connect(&b.button, &claWindowButton::MenuAction, [&](const QVariant& tag) { chosen = tag.toLongLong(); });
  QObject::connect(&b.button, &claWindowButton::Action, [&] { ++actions; });
  // Queued before the press so that it can fire while the menu is open. It finds the visible menu
  // among the top-level widgets and takes the second entry, hence the 2 below.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) {
        menu->actions().at(1)->trigger();
        // Triggering an entry from code does not close a menu, so it is closed explicitly.
        menu->close();
      }
  });
  Press(&b.button, {5, 5});
  Release(&b.button, {5, 5});
  EXPECT_EQ(constructions, 1);
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(actions, 0);
  // The press that opened the menu must not leave the button looking pressed.
  EXPECT_FALSE(b.button.IsActive());
}

// Entries can be added only once EnsureOpen has made a menu; before that both calls throw.
TEST(claWindowButton, EntriesBeforeOpeningAreANilObjectError) {
  claWindowButton button;
  EXPECT_THROW(button.AddMenuItem(QStringLiteral("x")), claNilObjectException);
  EXPECT_THROW(button.AddSeperator(), claNilObjectException);
}
