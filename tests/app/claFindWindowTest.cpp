// Edit > Find opens the one find window; its texts and box stay the user's until it is closed.
#include "Multilingual.h"
#include "claApplication.h"
#include "claMenuBar.h"
#include "claRememberedSizes.h"
#include "claWindowMenuItem.h"
#include "winFind.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "support/claWaitFor.h"

namespace {
// Keeps hidden windows out of the list, so a find window that was closed but still awaits deletion
// does not count.
QList<winFind*> FindWindows() {
  QList<winFind*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* find = qobject_cast<winFind*>(widget); find && find->isVisible()) windows << find;
  return windows;
}

// QPointer turns null when the window is destroyed, which is how the loop knows it can stop. The
// caller's own pointer dangles afterwards and must not be used again. A failed ASSERT here leaves
// this helper, not the test that called it.
void CloseAndDrop(winFind* window) {
  QPointer<winFind> gone = window;
  window->close();
  // Closed windows delete themselves later.
  for (int i = 0; gone && i < 50; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(gone.isNull());
}

class FindWindow : public ::testing::Test {
 protected:
  void SetUp() override { App().AddMenuHandlers(); }
  // The find window outlives the test that opened it, so whatever is still visible is closed here.
  // FindWindows returns a finished list, so deleting windows during the loop does not disturb it.
  void TearDown() override {
    for (winFind* window : FindWindows()) CloseAndDrop(window);
  }
  claMenuBar bar;
};
}  // namespace

TEST_F(FindWindow, FindShowsOneWindowWithItsFixedControls) {
  // The captions are the language file's; the German ones are the window's original words.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt"));
  // The destructor puts the English table back on each way out of the test, including the early
  // return of a failed ASSERT. The table is shared by the process, and later tests would otherwise
  // read German captions.
  struct English {
    ~English() { Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt")); }
  } english;
  ASSERT_TRUE(bar.Route(QStringLiteral("EditFind")));
  ASSERT_EQ(FindWindows().size(), 1);
  // The size was asserted above because first() on an empty list is not allowed.
  winFind* window = FindWindows().first();
  EXPECT_EQ(window->windowTitle(), "Finden und ersetzen");
  EXPECT_EQ(window->size(), QSize(591, 260));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  ASSERT_NE(window->MenuItem(), nullptr);

  // Geometries are relative to the parent widget. Both text areas and the Finden button end at x =
  // 571 (132 + 439 and 466 + 105), which leaves 20 pixels to the window's width of 591. The three
  // buttons stand 12 apart: 212 + 125 = 337, then 349; 349 + 105 = 454, then 466.
  const struct {
    QWidget* control;
    QRect geometry;
    QString text;
  } controls[] = {
      {window->Label1(), {20, 14, 100, 20}, "Finden"},
      {window->Label2(), {20, 102, 100, 20}, "Ersetzen mit"},
      {window->TextArea1(), {132, 14, 439, 75}, ""},
      {window->TextArea2(), {132, 101, 439, 75}, ""},
      {window->PushButton1(), {466, 188, 105, 20}, "Finden"},
      {window->PushButton2(), {349, 188, 105, 20}, "Ersetzen"},
      {window->PushButton3(), {212, 188, 125, 20}, "Alles ersetzen"},
      {window->CheckBox1(), {20, 220, 250, 20}, "Im gesamten Projekt"},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    EXPECT_EQ(c.control->geometry(), c.geometry);
    // isVisibleTo asks about the control's own state relative to the window, so the answer does
    // not depend on whether the window itself is on screen.
    EXPECT_TRUE(c.control->isVisibleTo(window));
    EXPECT_TRUE(c.control->isEnabled());
    // These widgets share no text accessor, so the one cast that fits supplies the text. The check
    // box is a QAbstractButton as well and takes the same path as the push buttons.
    QString text;
    if (auto* label = qobject_cast<QLabel*>(c.control)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(c.control)) text = button->text();
    if (auto* area = qobject_cast<QPlainTextEdit*>(c.control)) text = area->toPlainText();
    EXPECT_EQ(text, c.text);
  }
  EXPECT_TRUE(window->PushButton1()->isDefault());
  EXPECT_FALSE(window->CheckBox1()->isChecked());
  // Tab moves on to the next control instead of putting a tab character into the search text.
  EXPECT_TRUE(window->TextArea1()->tabChangesFocus());
}

// Find again brings the same window with what was typed; after a close, a fresh one opens.
TEST_F(FindWindow, TheWindowKeepsItsTextsUntilClosed) {
  ASSERT_TRUE(bar.Route(QStringLiteral("EditFind")));
  winFind* window = winFind::Shared();
  window->TextArea1()->setPlainText("Sommer");
  window->TextArea2()->setPlainText("Winter");
  window->CheckBox1()->setChecked(true);
  // With both texts filled in, clicking the three buttons must neither close the window nor alter
  // the search text.
  for (QPushButton* button : {window->PushButton1(), window->PushButton2(), window->PushButton3()}) button->click();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->TextArea1()->toPlainText(), "Sommer");

  ASSERT_TRUE(bar.Route(QStringLiteral("EditFind")));
  // The lists compare pointers, so this proves both that there is one window and that it is the
  // same object as before.
  EXPECT_EQ(FindWindows(), QList<winFind*>{window});
  EXPECT_EQ(window->TextArea2()->toPlainText(), "Winter");
  EXPECT_TRUE(window->CheckBox1()->isChecked());

  CloseAndDrop(window);
  ASSERT_TRUE(bar.Route(QStringLiteral("EditFind")));
  ASSERT_EQ(FindWindows().size(), 1);
  // Shared() is asked again because the old pointer died with CloseAndDrop.
  EXPECT_TRUE(winFind::Shared()->TextArea1()->toPlainText().isEmpty());
  EXPECT_FALSE(winFind::Shared()->CheckBox1()->isChecked());
  // Find Again reaches the application and does nothing.
  EXPECT_TRUE(bar.Route(QStringLiteral("EditFindagain")));
  EXPECT_EQ(FindWindows().size(), 1);
}

// The find window neither takes the size the Window-menu windows share nor gives it its own.
TEST_F(FindWindow, TheRememberedSizeIsLeftAlone) {
  claRememberedSizes& sizes = claRememberedSizes::Current();
  const QSize before = sizes.WindowMenuWindowSize();
  // A size unlike the find window's 591 by 260 makes a mix-up visible in either direction.
  sizes.SetWindowMenuWindowSize({700, 500});
  ASSERT_TRUE(bar.Route(QStringLiteral("EditFind")));
  EXPECT_EQ(winFind::Shared()->size(), QSize(591, 260));
  EXPECT_EQ(sizes.WindowMenuWindowSize(), QSize(700, 500));
  sizes.SetWindowMenuWindowSize(before);
}

// The find items stay hidden in the Edit menu, but Ctrl+F typed in a window opens Find and
// Ctrl+G opens nothing.
TEST_F(FindWindow, CtrlFTypedInAWindowOpensFind) {
  QMainWindow window;
  auto* shown = new claMenuBar(&window);
  window.setMenuBar(shown);
  auto* field = new QLineEdit(&window);
  window.setCentralWidget(field);
  window.show();
  window.activateWindow();
  field->setFocus();
  // Activation and focus arrive asynchronously, and the key clicks below mean something only once
  // the field has the focus.
  ASSERT_WAIT_FOR(QApplication::activeWindow() == &window && field->hasFocus(), kWindowShown, "the window active");
  // The pass hides the find items. Qt disables an invisible action along with its shortcut, so
  // Ctrl+F has to reach Find by another way than the item itself.
  shown->RunEnablingPass();
  EXPECT_FALSE(shown->Item(QStringLiteral("EditFind"))->isVisible());

  // Ctrl+G goes first, while no find window exists; after Ctrl+F the list could no longer be
  // empty.
  QTest::keyClick(field, Qt::Key_G, Qt::ControlModifier);
  EXPECT_TRUE(FindWindows().isEmpty());
  QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
  EXPECT_WAIT_FOR(FindWindows().size() == 1, kWindowShown, "the find window shown");
  // The shortcut must not leave a character in the field that had the focus.
  EXPECT_TRUE(field->text().isEmpty());
}
