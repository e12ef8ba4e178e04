/*
 * Checks the look, the press handling and the menus of claMiniButton in its push, toggle and menu
 * types. Looks are tested by rendering the button and comparing it with background pictures or
 * single pixels. Menus are tested by connecting to ConstructingMenu, where entries are added, then
 * calling GetMenu, which raises that signal and returns the filled menu; triggering an entry comes
 * back as MenuAction with the entry's tag. A button has to be opened with EnsureOpen before it
 * takes entries, which OpenButton does.
 */
#include "claCanvasButtonMenu.h"
#include "claCanvasButtonMenuItem.h"
#include "claControlPictures.h"
#include "claControlTestSupport.h"
#include "claMiniButton.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct OpenButton {
  explicit OpenButton(qint64 type = claMiniButton::PushButton) {
    button.Type = type;
    button.EnsureOpen();
  }
  claMiniButton button;
};

// Rebuilds the background a bare button should show. Size, format and smooth scaling have to match
// the button's rendering, because BackgroundOf compares complete images.
QImage Background(const QImage& picture) {
  QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter g(&image);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(QRectF(0, 0, 22, 22), picture);
  return image;
}

// Which background picture a plain rendering shows, told by comparing whole images.
QString BackgroundOf(const QImage& rendered) {
  if (rendered == Background(claControlPictures::picMiniButton())) return QStringLiteral("normal");
  if (rendered == Background(claControlPictures::picMiniButtonPressed())) return QStringLiteral("pressed");
  if (rendered == Background(claControlPictures::picMiniButtonDisabled())) return QStringLiteral("disabled");
  return QStringLiteral("other");
}

QImage Square(int size, int inkSize, QColor ink) {
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  // The temporary painter ends with this statement, so the image is no longer being painted on
  // when it is returned.
  QPainter(&icon).fillRect(0, 0, inkSize, inkSize, ink);
  return icon;
}

// Chooses entry `index` of the next menu that pops up, then closes it.
void ChooseInNextPopup(int index) {
  QTimer::singleShot(0, [index] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* menu = qobject_cast<QMenu*>(w);
      if (!menu || !menu->isVisible()) continue;
      if (index >= 0) menu->actions().at(index)->trigger();
      // Triggering an action from code does not close its menu, so the popup would stay open
      // without this.
      menu->close();
    }
  });
}

}  // namespace

TEST(claMiniButton, PicturesAreDoubleResolutionResources) {
  for (const QImage& picture : {claControlPictures::picMiniButton(), claControlPictures::picMiniButtonPressed(),
                                claControlPictures::picMiniButtonDisabled()}) {
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(44, 44));
  }
  // BackgroundOf takes the first match, so it can tell the states apart only while these pictures
  // differ.
  EXPECT_NE(claControlPictures::picMiniButton(), claControlPictures::picMiniButtonPressed());
  EXPECT_NE(claControlPictures::picMiniButton(), claControlPictures::picMiniButtonDisabled());
}

// Disabled outranks everything: a toggle that is on looks pressed while enabled but disabled once
// switched off.
TEST(claMiniButton, BackgroundFollowsValuePressAndEnabledState) {
  struct Case {
    const char* name;
    qint64 type;
    bool value, pressed, enabled;
    const char* background;
  };
  const Case cases[] = {
      {"push, idle", claMiniButton::PushButton, false, false, true, "normal"},
      {"push, held", claMiniButton::PushButton, false, true, true, "pressed"},
      {"toggle on", claMiniButton::ToggleButton, true, false, true, "pressed"},
      {"toggle on, disabled", claMiniButton::ToggleButton, true, false, false, "disabled"},
      {"push, disabled", claMiniButton::PushButton, false, false, false, "disabled"},
  };
  for (const Case& c : cases) {
    OpenButton b(c.type);
    b.button.Value = c.value;
    if (c.pressed) Press(&b.button, {5, 5});
    b.button.setEnabled(c.enabled);
    EXPECT_EQ(BackgroundOf(Render(&b.button)), QString::fromLatin1(c.background)) << c.name;
  }
}

TEST(claMiniButton, DisabledIconIsGreySilhouetteStampedAtItsOwnSize) {
  OpenButton b;
  // 44 pixels is twice the button's 22, so this icon fills the face when drawn at half size.
  b.button.Icon = Square(44, 44, Qt::black);
  QImage enabled = Render(&b.button);
  EXPECT_EQ(Pixel(enabled, 11, 11), QColor(Qt::black));

  b.button.setEnabled(false);
  QImage disabled = Render(&b.button);
  EXPECT_EQ(Pixel(disabled, 11, 11), QColor(0x97, 0x97, 0x97));

  // An icon of the button's own size covers only the top-left quarter of the silhouette.
  b.button.Icon = Square(22, 22, Qt::black);
  disabled = Render(&b.button);
  EXPECT_EQ(Pixel(disabled, 5, 5), QColor(0x97, 0x97, 0x97));
  EXPECT_EQ(Pixel(disabled, 16, 16), Pixel(Background(claControlPictures::picMiniButtonDisabled()), 16, 16));
  // A coloured icon never shows while disabled: a light one leaves the silhouette faint.
  b.button.Icon = Square(44, 44, QColor(255, 0, 0));
  disabled = Render(&b.button);
  // Grey has equal channels, whereas any of the icon's red showing through would raise red above
  // green.
  EXPECT_EQ(Pixel(disabled, 11, 11).red(), Pixel(disabled, 11, 11).green());
}

TEST(claMiniButton, CaptionIsBlackWhenEnabledAndGreyWhenDisabled) {
  OpenButton b;
  b.button.Caption = QStringLiteral("B");
  b.button.Bold = true;
  // Looks at fully opaque pixels alone and gives 255 when there are none. The caption is the
  // darkest thing on the face, so the result stands for the text colour.
  auto darkest = [](const QImage& image) {
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) == 255) darkest = qMin(darkest, qGray(image.pixel(x, y)));
    return darkest;
  };
  EXPECT_LT(darkest(Render(&b.button)), 40);
  b.button.setEnabled(false);
  const int disabledDarkest = darkest(Render(&b.button));
  // The grey 0x97 is 151, and two levels are allowed for rounding. The upper bound 0xC0 makes sure
  // that a caption was drawn at all.
  EXPECT_GE(disabledDarkest, 0x97 - 2);
  EXPECT_LT(disabledDarkest, 0xC0);

  OpenButton empty;
  // Text styles without a caption must leave the bare background.
  empty.button.Bold = empty.button.Italic = empty.button.Underline = true;
  EXPECT_EQ(BackgroundOf(Render(&empty.button)), QStringLiteral("normal"));
}

TEST(claMiniButton, MenuMarkerOnlyOnMenuButtonsGreyWhenDisabled) {
  OpenButton menu(claMiniButton::MenuButton);
  // This pixel near the lower right corner lies within the marker.
  EXPECT_EQ(Pixel(Render(&menu.button), 17, 17), QColor(Qt::black));
  menu.button.setEnabled(false);
  EXPECT_EQ(Pixel(Render(&menu.button), 17, 17), QColor(0x97, 0x97, 0x97));
  OpenButton push;
  EXPECT_EQ(BackgroundOf(Render(&push.button)), QStringLiteral("normal"));
}

TEST(claMiniButton, ToggleFlipsBeforeActionAndAlsoOnReleaseOutside) {
  OpenButton b(claMiniButton::ToggleButton);
  std::vector<bool> seen;
  // Reads Value from inside the signal, which proves that the flip comes first.
  QObject::connect(&b.button, &claMiniButton::Action, [&] { seen.push_back(b.button.Value); });
  Click(&b.button, {10, 10});
  EXPECT_EQ(seen, std::vector<bool>{true});

  // Pressed inside, dragged out (raised look), back in (pressed look), out again, released outside.
  Press(&b.button, {10, 10});
  EXPECT_TRUE(b.button.IsActive());
  Drag(&b.button, {30, 10});
  EXPECT_FALSE(b.button.IsActive());
  Drag(&b.button, {12, 12});
  EXPECT_TRUE(b.button.IsActive());
  // Column 0 counts as outside, so the button loses its pressed look here.
  Drag(&b.button, {0, 12});
  EXPECT_FALSE(b.button.IsActive());
  Release(&b.button, {0, 12});
  // The release outside still flipped Value back to false, yet raised no second Action, as the
  // unchanged count shows.
  EXPECT_FALSE(b.button.Value);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(BackgroundOf(Render(&b.button)), QStringLiteral("normal"));
}

// Running tags start at 1 and skip the separator, so "Second" has tag 2 although it is the third
// entry by position. GetMenuLength does count the separator, hence 4. The second round gives the
// same tags again, so both the entries and the numbering start afresh.
TEST(claMiniButton, MenuIsRebuiltWithRunningTagsAtEveryConstruction) {
  OpenButton b(claMiniButton::MenuButton);
  int constructions = 0;
  QObject::connect(&b.button, &claMiniButton::ConstructingMenu, [&] {
    ++constructions;
    b.button.AddMenuItem(QStringLiteral("First"));
    b.button.AddSeperator();
    b.button.AddMenuItem(QStringLiteral("Second"), false);
    b.button.AddMenuItem(QStringLiteral("Named"), true, QStringLiteral("name"));
    // Turns on the entry that was just added as disabled. The next call names a tag that no entry
    // has and changes nothing.
    b.button.MenuItemEnabled(2, true);
    b.button.MenuItemEnabled(99, false);
  });
  std::vector<QVariant> chosen;
  QObject::connect(&b.button, &claMiniButton::MenuAction, [&](const QVariant& tag) { chosen.push_back(tag); });

  for (int round = 0; round < 2; ++round) {
    claCanvasButtonMenu* menu = b.button.GetMenu();
    ASSERT_EQ(b.button.GetMenuLength(), 4);
    const QList<QAction*> entries = menu->actions();
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_TRUE(entries[2]->isEnabled()) << "MenuItemEnabled found the entry with running tag 2";
    entries[0]->trigger();
    entries[2]->trigger();
    entries[3]->trigger();
  }
  EXPECT_EQ(constructions, 2);
  ASSERT_EQ(chosen.size(), 6u);
  for (int round = 0; round < 2; ++round) {
    // Three choices were recorded per round, so round 1 begins at index 3.
    EXPECT_EQ(chosen[round * 3 + 0].toLongLong(), 1);
    EXPECT_EQ(chosen[round * 3 + 1].toLongLong(), 2);
    EXPECT_EQ(chosen[round * 3 + 2].toString(), QStringLiteral("name"));
  }
}

// Two entries share tag 5 on purpose; the search stops at the first, so "B" stays enabled.
TEST(claMiniButton, MenuItemEnabledChangesOnlyTheFirstMatch) {
  OpenButton b(claMiniButton::MenuButton);
  QObject::connect(&b.button, &claMiniButton::ConstructingMenu, [&] {
    b.button.AddMenuItem(QStringLiteral("A"), true, qint64(5));
    b.button.AddMenuItem(QStringLiteral("B"), true, qint64(5));
    b.button.MenuItemEnabled(5, false);
  });
  const QList<QAction*> entries = b.button.GetMenu()->actions();
  EXPECT_FALSE(entries[0]->isEnabled());
  EXPECT_TRUE(entries[1]->isEnabled());
}

TEST(claMiniButton, DisabledButtonHandsOutDisabledMenuAndDropsChoices) {
  OpenButton b(claMiniButton::MenuButton);
  b.button.SetHelpTag(QStringLiteral("Tools"));
  QObject::connect(&b.button, &claMiniButton::ConstructingMenu, [&] { b.button.AddMenuItem(QStringLiteral("X")); });
  int actions = 0, menuActions = 0;
  QObject::connect(&b.button, &claMiniButton::Action, [&] { ++actions; });
  QObject::connect(&b.button, &claMiniButton::MenuAction, [&] { ++menuActions; });
  claCanvasButtonMenu* enabledMenu = b.button.GetMenu();
  // Taken from a menu handed out while the button was enabled. Its choice is dropped as well, so
  // the button's state counts when the choice is made, not when the menu was built.
  QAction* kept = enabledMenu->actions().at(0);
  b.button.setEnabled(false);
  claCanvasButtonMenu* menu = b.button.GetMenu();
  EXPECT_FALSE(menu->isEnabled());
  EXPECT_EQ(menu->title(), QStringLiteral("Tools"));
  menu->actions().at(0)->trigger();
  kept->trigger();
  // Direct calls from code raise no signal on a disabled button either.
  b.button.CallAction();
  b.button.CallMenuAction(1);
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(menuActions, 0);
}

// A push button offers itself as one plain entry named by its help tag, while a menu button
// becomes a submenu with that title. Choosing from either raises the signals of the original
// button.
TEST(claMiniButton, MenusOfferedInAnotherMenuReachTheButton) {
  OpenButton push;
  push.button.SetHelpTag(QStringLiteral("Add"));
  OpenButton tools(claMiniButton::MenuButton);
  tools.button.SetHelpTag(QStringLiteral("Tools"));
  QObject::connect(&tools.button, &claMiniButton::ConstructingMenu, [&] {
    tools.button.AddMenuItem(QStringLiteral("One"));
    tools.button.AddMenuItem(QStringLiteral("Two"), false);
  });
  int pushActions = 0;
  std::vector<qint64> toolTags;
  QObject::connect(&push.button, &claMiniButton::Action, [&] { ++pushActions; });
  QObject::connect(&tools.button, &claMiniButton::MenuAction, [&](const QVariant& t) { toolTags.push_back(t.toLongLong()); });

  QMenu context;
  QAction* addEntry = push.button.GetMenu()->AppendTo(&context);
  EXPECT_EQ(addEntry->text(), QStringLiteral("Add"));
  EXPECT_EQ(addEntry->menu(), nullptr);
  tools.button.GetMenu()->AppendTo(&context);
  // Copies made with Clone stay usable after the button rebuilt its own menu.
  const QList<QAction*> entries = tools.button.GetMenu()->actions();
  auto* copied = qobject_cast<claCanvasButtonMenuItem*>(entries.at(0))->Clone(&context);
  EXPECT_FALSE(qobject_cast<claCanvasButtonMenuItem*>(entries.at(1))->Clone(&context)->isEnabled());
  tools.button.GetMenu();
  // Deferred deletes wait for the event loop, so they are delivered by hand. An entry or copy that
  // still leaned on a replaced menu would fail in the triggers below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  addEntry->trigger();
  QMenu* submenu = context.actions().at(1)->menu();
  ASSERT_NE(submenu, nullptr);
  EXPECT_EQ(submenu->title(), QStringLiteral("Tools"));
  submenu->actions().at(0)->trigger();
  copied->trigger();
  EXPECT_EQ(pushActions, 1);
  // Tag 1 arrives twice, once through the submenu and once through the cloned entry, so a clone
  // keeps its tag.
  EXPECT_EQ(toolTags, (std::vector<qint64>{1, 1}));
}

TEST(claMiniButton, PressOnMenuButtonPopsUpMenuAndRaisesNoAction) {
  OpenButton b(claMiniButton::MenuButton);
  b.button.show();
  QObject::connect(&b.button, &claMiniButton::ConstructingMenu, [&] {
    b.button.AddMenuItem(QStringLiteral("One"));
    b.button.AddMenuItem(QStringLiteral("Two"));
  });
  int actions = 0;
  QVariant chosen;
  QObject::connect(&b.button, &claMiniButton::Action, [&] { ++actions; });
  QObject::connect(&b.button, &claMiniButton::MenuAction, [&](const QVariant& t) { chosen = t; });
  // Has to come before the press, which shows the menu and waits in it. Index 1 is "Two", whose
  // running tag is 2.
  ChooseInNextPopup(1);
  Press(&b.button, {5, 5});
  Release(&b.button, {5, 5});
  EXPECT_EQ(chosen.toLongLong(), 2);
  EXPECT_EQ(actions, 0);
  // The button must not stay in its pressed look once the menu is gone.
  EXPECT_FALSE(b.button.IsActive());
}

// Without EnsureOpen there is no menu to add to, and the call throws instead of dropping the entry
// silently.
TEST(claMiniButton, EntriesBeforeOpeningAreANilObjectError) {
  claMiniButton button;
  EXPECT_THROW(button.AddMenuItem(QStringLiteral("x")), claNilObjectException);
}

TEST(claMiniButton, RightClickShowsNoContextMenu) {
  OpenButton b;
  // With this policy Qt does not pass the request on to the parent widget, so a parent's context
  // menu stays away too.
  EXPECT_EQ(b.button.contextMenuPolicy(), Qt::PreventContextMenu);
}
