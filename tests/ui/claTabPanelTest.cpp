/*
 * Drives a tab panel by real clicks on its tab bar and by SetValue, and compares the shown tab,
 * OldValue and the number of Change signals. While enabled, a change updates OldValue and is
 * signalled; while disabled, the panel goes back to OldValue in silence. OldValue is thus the
 * value a disabled panel is held at.
 */
#include "claTabPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {

struct Panel {
  Panel() {
    for (const char* title : {"FTP", "Cloud", "Other"}) panel.addTab(new QWidget, QString::fromLatin1(title));
    // Connected after the tabs are added, so nothing raised while filling the panel is counted.
    QObject::connect(&panel, &claTabPanel::Change, [this] { ++changes; });
    panel.show();
  }
  // Clicks the middle of the tab through the bar itself, the way a user changes tabs, in contrast
  // to SetValue.
  void ClickTab(int index) {
    QTabBar* bar = panel.tabBar();
    const QPointF at = bar->tabRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
  }
  claTabPanel panel;
  int changes = 0;
};

TEST(TabPanel, EnabledPanelAcceptsTabChangesAndTellsItsOwner) {
  Panel p;
  p.ClickTab(1);
  EXPECT_EQ(p.panel.Value(), 1);
  EXPECT_EQ(p.panel.OldValue, 1);
  EXPECT_EQ(p.changes, 1);
  p.panel.SetValue(2);
  EXPECT_EQ(p.panel.OldValue, 2);
  EXPECT_EQ(p.changes, 2);
}

TEST(TabPanel, DisabledPanelRefusesChangesAndTellsNobody) {
  Panel p;
  p.panel.setEnabled(false);
  p.ClickTab(1);
  p.panel.SetValue(2);
  EXPECT_EQ(p.panel.Value(), 0);
  EXPECT_EQ(p.panel.OldValue, 0);
  EXPECT_EQ(p.changes, 0);

  // Setting OldValue first moves a disabled panel quietly.
  p.panel.OldValue = 2;
  p.panel.SetValue(2);
  EXPECT_EQ(p.panel.Value(), 2);
  EXPECT_EQ(p.changes, 0);

  // Enabling changes nothing by itself; the next change is heard again.
  p.panel.setEnabled(true);
  EXPECT_EQ(p.panel.Value(), 2);
  EXPECT_EQ(p.changes, 0);
  p.ClickTab(0);
  EXPECT_EQ(p.panel.Value(), 0);
  EXPECT_EQ(p.changes, 1);
}

TEST(TabPanel, DisabledBeforeAnyChangeReturnsToTheStartValue) {
  Panel p;
  p.panel.OldValue = 1;  // as a window layout may give it
  p.panel.setEnabled(false);
  p.panel.SetValue(2);
  // The panel showed 0 and was asked for 2, yet ends on 1, because OldValue decides.
  EXPECT_EQ(p.panel.Value(), 1);
  EXPECT_EQ(p.changes, 0);
}

}  // namespace
