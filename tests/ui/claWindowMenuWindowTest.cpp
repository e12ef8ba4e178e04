/*
 * Runs real windows through opening, resizing and closing, and checks the Window menu and the
 * remembered size that go with them. Showing a window for the first time calls the start window
 * closer, sizes and places the window, and raises Open last. From then on the user's resizes are
 * stored in the current claRememberedSizes, unless the window opts out. The attached menus list
 * the open windows, and a closed window leaves the list and is deleted once pending events have
 * run.
 */
#include "claRememberedSizes.h"
#include "claScreenPlacement.h"
#include "claWindowMenuItem.h"
#include "claWindowMenuWindow.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Logs the order of its events. Tests create it with new and never delete it, because closing the
// window does that.
class TestWindow : public claWindowMenuWindow {
 public:
  explicit TestWindow(const QString& title, bool dontRemember = false) : mDontRemember(dontRemember) {
    setWindowTitle(title);
    resize(400, 300);
  }
  QStringList events;
  QSize sizeInOpenBeforeResize;

 protected:
  void Event_OpenBeforeResize() override {
    events << QStringLiteral("OpenBeforeResize");
    sizeInOpenBeforeResize = size();
  }
  bool Event_DontRememberSize() override { return mDontRemember; }
  // Leaves the window one pixel smaller each way: 400 x 300 becomes 399 x 299, the size several
  // tests expect after opening.
  void Event_Open() override {
    events << QStringLiteral("Open");
    // A resize during the opening is the opening's own, not the user's.
    resize(width() - 1, height() - 1);
  }
  void Event_Resized() override { events << QStringLiteral("Resized"); }
  void Event_Close() override { events << QStringLiteral("Close"); }

 private:
  bool mDontRemember;
};

// processEvents() does not carry out deleteLater() requests, so these are sent explicitly. Without
// the second call a closed window would still exist when its pointer is checked.
void Settle() {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sending aboutToShow brings the entries up to date without opening the menu. Only window entries
// are returned, so Minimize and the separator drop out. The states are appended to checked, which
// a caller using the list twice must clear first.
QStringList WindowEntries(QMenu& menu, QList<bool>* checked = nullptr) {
  Q_EMIT menu.aboutToShow();
  QStringList texts;
  const QList<QAction*> actions = menu.actions();
  for (QAction* action : actions) {
    if (!qobject_cast<claWindowMenuItem*>(action)) continue;
    texts << action->text();
    if (checked) *checked << action->isChecked();
  }
  return texts;
}

class WindowMenuWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    claRememberedSizes::SetCurrent(&sizes);
    menu.addAction(QStringLiteral("Minimize"));
    menu.addSeparator();
    claWindowMenuWindow::AttachWindowMenu(&menu);
  }
  void TearDown() override {
    // The windows are closed and deleted while the size store is still current; only then is it
    // unset, since it ends with the fixture.
    for (claWindowMenuWindow* w : claWindowMenuWindow::OpenWindows()) w->close();
    Settle();
    claRememberedSizes::SetCurrent(nullptr);
    // The closer may refer to a local variable of the finished test, so it must not survive into
    // the next one.
    claWindowMenuWindow::SetStartWindowCloser({});
  }

  claRememberedSizes sizes;
  QMenu menu;
};

TEST_F(WindowMenuWindow, MenuListsOpenWindowsInOpeningOrderAndChecksTheFrontOne) {
  auto* first = new TestWindow(QStringLiteral("First & Co"));
  auto* second = new TestWindow(QStringLiteral("Second[*]"));
  first->show();
  second->show();
  second->activateWindow();
  Settle();

  QList<bool> checked;
  // A single & in a menu text would mark a shortcut letter, so it is doubled. [*] is Qt's place
  // for the modified mark in a window title and is left out of the entry.
  EXPECT_EQ(WindowEntries(menu, &checked), (QStringList{QStringLiteral("First && Co"), QStringLiteral("Second")}));
  EXPECT_EQ(checked, (QList<bool>{false, true}));
  // The fixed entries stay in front.
  EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Minimize"));

  // Choosing the entry of the window behind brings it to the front.
  first->MenuItem()->trigger();
  Settle();
  EXPECT_EQ(QApplication::activeWindow(), first);
  checked.clear();
  WindowEntries(menu, &checked);
  EXPECT_EQ(checked, (QList<bool>{true, false}));

  // A modal dialog in front: the window right behind it keeps its mark.
  QDialog modal;
  QList<bool> checkedBehindModal;
  // Queued before exec(), which returns only when the dialog ends; reject() ends it once the marks
  // are read.
  QTimer::singleShot(0, &modal, [&] {
    Settle();
    WindowEntries(menu, &checkedBehindModal);
    modal.reject();
  });
  modal.exec();
  EXPECT_EQ(checkedBehindModal, (QList<bool>{true, false}));

  // Closing takes the entry away; a second menu shows the same entries.
  QPointer<TestWindow> gone = first;
  EXPECT_TRUE(first->FileClose());
  Settle();
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(WindowEntries(menu), QStringList{QStringLiteral("Second")});
  // Attached while a window is already open, so the menu has to pick up earlier windows too.
  QMenu other;
  claWindowMenuWindow::AttachWindowMenu(&other);
  EXPECT_EQ(WindowEntries(other), QStringList{QStringLiteral("Second")});
}

TEST_F(WindowMenuWindow, OpeningOrderClosesTheStartWindowFirstAndRaisesOpenLast) {
  int closerCalls = 0;
  claWindowMenuWindow::SetStartWindowCloser([&] { ++closerCalls; });
  auto* window = new TestWindow(QStringLiteral("Doc"));
  window->show();
  EXPECT_EQ(closerCalls, 1);
  // Only the first two events are compared, since others may follow them.
  EXPECT_EQ(window->events.mid(0, 2), (QStringList{QStringLiteral("OpenBeforeResize"), QStringLiteral("Open")}));
  EXPECT_EQ(window->sizeInOpenBeforeResize, QSize(400, 300));
  // Showing a hidden window again is no second opening: neither the closer nor Open runs again.
  window->hide();
  window->show();
  EXPECT_EQ(closerCalls, 1);
  EXPECT_EQ(window->events.count(QStringLiteral("Open")), 1);
}

TEST_F(WindowMenuWindow, DocumentWindowTakesTheRememberedSizeAndStoresUserResizes) {
  sizes.SetWindowMenuWindowSize(QSize(5000, 4000));
  auto* window = new TestWindow(QStringLiteral("Doc"));
  const QRect available = claScreenPlacement::AvailableArea();
  const QSize frame = claScreenPlacement::FrameExtra(window);
  window->show();
  Settle();
  const QSize fitted = claScreenPlacement::FitSize(QSize(5000, 4000), frame, available);
  // The opening's own resizes (sizing, and the one in Open) are not remembered.
  EXPECT_EQ(sizes.WindowMenuWindowSize(), QSize(5000, 4000));
  // The window opens at the remembered size fitted to the screen, less the one pixel that Open
  // takes off.
  EXPECT_EQ(window->size(), fitted - QSize(1, 1));

  // Read back without Settle, so the new size must be stored during the resize itself.
  window->resize(640, 480);
  EXPECT_EQ(sizes.WindowMenuWindowSize(), QSize(640, 480));
  EXPECT_TRUE(window->events.contains(QStringLiteral("Resized")));

  // Going to full screen changes the size too, but 640 x 480 has to stay remembered.
  window->showFullScreen();
  Settle();
  EXPECT_EQ(sizes.WindowMenuWindowSize(), QSize(640, 480));
}

TEST_F(WindowMenuWindow, OptedOutWindowKeepsItsSizeIsCentredAndStoresNothing) {
  sizes.SetWindowMenuWindowSize(QSize(700, 500));
  auto* window = new TestWindow(QStringLiteral("Preferences"), true);
  const QSize frame = claScreenPlacement::FrameExtra(window);
  window->show();
  Settle();
  // The stored 700 x 500 is ignored: the window keeps its own 400 x 300, less the pixel from Open.
  EXPECT_EQ(window->size(), QSize(399, 299));
  // Centred with the size it had when it was placed.
  EXPECT_EQ(window->pos(),
            claScreenPlacement::CentredPosition(QSize(400, 300), frame, claScreenPlacement::AvailableArea()));
  window->resize(450, 350);
  EXPECT_EQ(sizes.WindowMenuWindowSize(), QSize(700, 500));
}

TEST_F(WindowMenuWindow, RememberedSizeBelowOneIsNone) {
  // One side below 1 is enough to discard the whole size, even with a usable height of 500.
  sizes.SetWindowMenuWindowSize(QSize(0, 500));
  auto* window = new TestWindow(QStringLiteral("Doc"));
  window->show();
  EXPECT_EQ(window->size(), QSize(399, 299));
}

TEST_F(WindowMenuWindow, FileCloseItemClosesItsWindow) {
  auto* window = new TestWindow(QStringLiteral("Doc"));
  QAction fileClose(QStringLiteral("Close"));
  // The item is tied to the window before it is shown, and triggering it takes the same way out as
  // a close: the window is deleted and no longer listed.
  window->BindFileClose(&fileClose);
  window->show();
  QPointer<TestWindow> guard = window;
  fileClose.trigger();
  Settle();
  EXPECT_TRUE(guard.isNull());
  EXPECT_TRUE(claWindowMenuWindow::OpenWindows().isEmpty());
}

}  // namespace
