// The tab strip's fitting, hit tests and clicks, and the document toolbar's items and rebuilds.
#include "Multilingual.h"
#include "claTabbar.h"
#include "claTestUserInterface.h"
#include "claToolbar.h"
#include "claUiColor.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

claTestUserInterface& TestUserInterface();

namespace {
// A move is caused by no button, so button is empty for it, while buttons tells which are held:
// LeftButton makes a drag, NoButton plain hovering.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(p), widget->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

QImage Square(int side, QColor colour) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// The document window's four tabs: "Responsive" fixed with an icon, three flexible ones sharing
// one button of three pictures.
struct WindowTabs {
  // The handlers must be connected before OpenStrip: Open leads to RefreshTabs, and the tabs are
  // added only in the ResetTabs handler. The picture is taken at the end, so it shows the strip as
  // first painted, before any pointer event.
  explicit WindowTabs(int width) {
    strip.resize(width, 23);
    QObject::connect(&strip, &claTabbar::Open, &strip, &claTabbar::RefreshTabs);
    QObject::connect(&strip, &claTabbar::ResetTabs, &strip, [this] {
      strip.AddTab(QStringLiteral("Responsive"), 1, {}, Square(14, Qt::darkGray), nullptr);
      for (const char* caption : {"Standard", "Mobil", "Dark Mode"})
        strip.AddTab(QString::fromLatin1(caption), 0, {}, QImage(), button);
    });
    QObject::connect(&strip, &claTabbar::Action, &strip, [this](const claTabbarTab& tab) {
      actions << tab.Caption;
      pressedDuringAction = strip.Pressed();
    });
    strip.OpenStrip();
    image = strip.grab().toImage();
  }
  // Looks at row 10, about the middle of the 23 high strip, for the exact border colour.
  bool Separator(int x) const {
    const claUiColor c;
    return image.pixelColor(x, 10) == QColor(c.TabbarBorder.Red(), c.TabbarBorder.Green(), c.TabbarBorder.Blue());
  }
  // Returns the tab's index from 0, -1 for no tab, or -10 for the marker of hidden tabs. Whether
  // the point is on a button is dropped here.
  int Hit(int x, int y = 10) const {
    bool onButton = false;
    return strip.GetTabFromPosition(x, y, onButton);
  }
  // The three pictures are, in order, the button while its tab is hovered, with the pointer on it,
  // and pressed. Distinct colours let one pixel tell which was drawn.
  std::shared_ptr<const std::vector<QImage>> button = std::make_shared<const std::vector<QImage>>(
      std::vector<QImage>{Square(10, Qt::gray), Square(10, Qt::black), Square(10, Qt::blue)});
  claTabbar strip;
  QImage image;
  QStringList actions;
  // A value that is neither a tab, -1 nor -10, so an Action that never came cannot look like a
  // result.
  int pressedDuringAction = -99;
};
}  // namespace

TEST(claTabbar, TabsFitTheWidthAndTheRestHideBehindTheMarker) {
  WindowTabs narrow(368);
  // Nothing here chooses a tab, yet the third is selected, and at this width it is among the
  // hidden ones.
  EXPECT_EQ(narrow.strip.Selected, 2);
  EXPECT_EQ(narrow.strip.LastDrawn(), 1);
  EXPECT_TRUE(narrow.strip.HasMore());
  EXPECT_TRUE(narrow.Separator(130));
  EXPECT_TRUE(narrow.Separator(318));  // 130 + (368 − 50 − 130)
  // The last 50 columns of 368 belong to the marker, which follows the separator at 318.
  EXPECT_EQ(narrow.Hit(319), -10);
  EXPECT_EQ(narrow.Hit(317), 1);
  EXPECT_EQ(narrow.Hit(130), 0);  // a separator belongs to the tab on its left
  EXPECT_EQ(narrow.Hit(131), 1);
  // Column 0 and row 0 belong to no tab.
  EXPECT_EQ(narrow.Hit(0), -1);
  EXPECT_EQ(narrow.Hit(50, 0), -1);

  // The fixed tab takes 130, leaving 470 for three flexible tabs, so their borders fall at 130,
  // 287 and 444 and no marker is needed.
  WindowTabs wide(600);
  EXPECT_EQ(wide.strip.LastDrawn(), 3);
  EXPECT_FALSE(wide.strip.HasMore());
  // 470 / 3 rounded up: 157 each; the selected third tab (from 287) covers its left neighbour's line.
  for (int x : {130, 444}) EXPECT_TRUE(wide.Separator(x)) << x;
  EXPECT_EQ(wide.Hit(287), 1);
  EXPECT_EQ(wide.Hit(288), 2);
  EXPECT_EQ(wide.Hit(590), 3);

  // 120 is less than the 130 of the fixed tab, so not even that one is drawn. The marker takes the
  // last 50 columns, from about 70: 80 hits it and 50 hits nothing.
  WindowTabs tiny(120);
  EXPECT_EQ(tiny.strip.LastDrawn(), -1);
  EXPECT_EQ(tiny.Hit(80), -10);
  EXPECT_EQ(tiny.Hit(50), -1);
}

TEST(claTabbar, AReleaseOverATabButTheFirstReportsItAndTheMarkerBeeps) {
  // The test interface is shared with other tests, so its beep count has to start from zero.
  TestUserInterface().Clear();
  WindowTabs w(368);
  auto click = [&w](int x) {
    SendMouse(&w.strip, QEvent::MouseButtonPress, QPoint(x, 10), Qt::LeftButton);
    SendMouse(&w.strip, QEvent::MouseButtonRelease, QPoint(x, 10), Qt::NoButton);
  };
  // x = 60 is on the fixed tab, which was added without button pictures and raises no Action.
  click(60);
  EXPECT_TRUE(w.actions.isEmpty());
  // x = 200 is on the second tab but not on its button; a release anywhere on such a tab reports
  // it. The tab still counts as pressed while Action runs and is let go afterwards.
  click(200);
  EXPECT_EQ(w.actions, QStringList{QStringLiteral("Standard")});
  EXPECT_EQ(w.pressedDuringAction, 1);
  EXPECT_EQ(w.strip.Pressed(), -1);
  // x = 340 is on the marker: one beep, and the list of actions does not grow.
  click(340);
  EXPECT_EQ(w.actions.size(), 1);
  EXPECT_EQ(TestUserInterface().Beeps(), 1);
  // Pressed off the tabs and released on one: the release decides.
  SendMouse(&w.strip, QEvent::MouseButtonPress, QPoint(340, 10), Qt::LeftButton);
  SendMouse(&w.strip, QEvent::MouseMove, QPoint(200, 10), Qt::LeftButton);
  EXPECT_EQ(w.strip.Pressed(), 1);
  SendMouse(&w.strip, QEvent::MouseButtonRelease, QPoint(200, 10), Qt::NoButton);
  EXPECT_EQ(w.actions.size(), 2);
}

TEST(claTabbar, TheButtonShowsUnderThePointerOnly) {
  WindowTabs w(600);
  SendMouse(&w.strip, QEvent::MouseMove, QPoint(200, 10), Qt::NoButton);
  EXPECT_EQ(w.strip.Hover(), 1);
  QImage shown = w.strip.grab().toImage();
  // The second tab ends at 287; a gap of 4 and the button's 10 columns put its left edge at 273.
  // The pixels below are taken at 278, row 8, inside the square.
  const int buttonLeft = 287 - 4 - 10;
  EXPECT_EQ(w.strip.Tab[1].ButtonLeft, buttonLeft);
  EXPECT_EQ(shown.pixelColor(buttonLeft + 5, 8), QColor(Qt::gray));
  SendMouse(&w.strip, QEvent::MouseMove, QPoint(buttonLeft + 5, 8), Qt::NoButton);
  EXPECT_TRUE(w.strip.ButtonHover());
  shown = w.strip.grab().toImage();
  EXPECT_EQ(shown.pixelColor(buttonLeft + 5, 8), QColor(Qt::black));
  SendMouse(&w.strip, QEvent::MouseButtonPress, QPoint(buttonLeft + 5, 8), Qt::LeftButton);
  shown = w.strip.grab().toImage();
  EXPECT_EQ(shown.pixelColor(buttonLeft + 5, 8), QColor(Qt::blue));
  SendMouse(&w.strip, QEvent::MouseButtonRelease, QPoint(buttonLeft + 5, 8), Qt::NoButton);
  EXPECT_EQ(w.actions, QStringList{QStringLiteral("Standard")});
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&w.strip, &leave);
  EXPECT_EQ(w.strip.Hover(), -1);
}

TEST(claTabbar, AnEmptyStripHitsNothing) {
  claTabbar strip;
  strip.resize(300, 23);
  strip.OpenStrip();
  // Grabbing forces a paint, so the hit tests run on a strip that has been drawn with no tabs at
  // all.
  strip.grab();
  bool onButton = false;
  for (int x : {0, 1, 150, 299}) EXPECT_EQ(strip.GetTabFromPosition(x, 10, onButton), -1) << x;
}

namespace {
// Separators have no object name and appear as empty strings, which lets the list check their
// places too.
QStringList Names(const claToolbar& bar) {
  QStringList names;
  for (QAction* a : bar.actions()) names << a->objectName();
  return names;
}
}  // namespace

TEST(claToolbar, OpensWithElevenItemsDesignPushedAndCodeDisabled) {
  // The language file is loaded before the toolbar opens, since the item texts are taken from it.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  QWidget window;
  claToolbar bar(&window);
  bar.OpenToolbar();
  const QStringList names = Names(bar);
  ASSERT_EQ(names.size(), 11);
  EXPECT_EQ(names, (QStringList{"Design", "Code", "Preview", "", "Publish", "Visit", "", "Help", "Manual", "News",
                                "Trevalux"}));
  EXPECT_TRUE(bar.Item("Design")->isChecked());
  EXPECT_FALSE(bar.Item("Code")->isChecked());
  EXPECT_FALSE(bar.Item("Code")->isEnabled());
  EXPECT_TRUE(bar.Item("Publish")->isEnabled());
  EXPECT_EQ(bar.Item("Publish")->text(), Multilingual::GetString(QStringLiteral("DocumentToolbarPublish")));
  EXPECT_EQ(bar.Item("Trevalux")->text(), QStringLiteral("Trevalux"));
  EXPECT_FALSE(bar.Item("Visit")->icon().isNull());
  // The parent window is never shown, so isVisible() would be false whatever the toolbar does;
  // isHidden() tells only whether the bar itself was hidden.
  EXPECT_FALSE(bar.isHidden());

  QStringList clicked;
  QObject::connect(&bar, &claToolbar::Action, &bar, [&clicked](const QString& name) { clicked << name; });
  bar.Item("Visit")->trigger();
  EXPECT_EQ(clicked, QStringList{QStringLiteral("Visit")});
}

// The three toggles belong to the caller and are used as the toolbar's own items, so their state
// has to outlive a rebuild. Opening pushes Design; the test then moves the push to Preview and
// enables Code, and RefreshTools must keep both.
TEST(claToolbar, ARebuildKeepsTheFirstPushedToggleAndCodesState) {
  QWidget window;
  QAction design(&window), code(&window), preview(&window);
  for (QAction* a : {&design, &code, &preview}) a->setCheckable(true);
  claToolbar bar(&window);
  bar.SetToggles(&design, &code, &preview);
  bar.OpenToolbar();
  EXPECT_EQ(bar.Item("Code"), &code);
  design.setChecked(false);
  preview.setChecked(true);
  code.setEnabled(true);
  bar.RefreshTools();
  EXPECT_TRUE(preview.isChecked());
  EXPECT_FALSE(design.isChecked());
  EXPECT_TRUE(code.isEnabled());
  // Still eleven: a rebuild replaces the items and does not append a second set.
  EXPECT_EQ(bar.actions().size(), 11);

  code.setEnabled(false);
  // Code comes before Preview in the toolbar, so Code keeps the push although it is disabled, and
  // Preview loses it.
  code.setChecked(true);  // two pushed: only the first in toolbar order stays
  bar.RefreshTools();
  EXPECT_TRUE(code.isChecked());
  EXPECT_FALSE(preview.isChecked());
  EXPECT_FALSE(code.isEnabled());
}
