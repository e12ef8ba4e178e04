/*
 * Checks how a modal dialog opens, ends, answers and chooses its size and place. Since ShowModal()
 * blocks, each test that uses it first queues a step with During(), which clicks or closes from
 * inside the dialog's event loop; the returned button, or null, then tells how it ended.
 * TestDialog logs its event handlers so that their order can be compared. The size tests share the
 * fixture's remembered size, and the last test checks the placement arithmetic with fixed numbers,
 * independent of the real screen.
 */
#include "Multilingual.h"
#include "claDialogButton.h"
#include "claDialogWindow.h"
#include "claRememberedSizes.h"
#include "claScreenPlacement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Has one button for each role, plus an extra one that is registered as neither action nor cancel
// button. The controls are built by their member initialisers, so the constructor body can already
// lay them out.
class TestDialog : public claDialogWindow {
 public:
  TestDialog() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    layout->addWidget(extra);
    field->setText(QStringLiteral("typed"));
  }
  QLineEdit* field = new QLineEdit(this);
  claDialogButton* ok = new claDialogButton(QStringLiteral("designed OK"), this);
  claDialogButton* cancel = new claDialogButton(QStringLiteral("designed Cancel"), this);
  claDialogButton* extra = new claDialogButton(QStringLiteral("Stop"), this);
  QStringList events;
  // An empty caption means that the handler leaves the button's text alone.
  QString captionInOpen;
  QString captionInChange;

 protected:
  void Event_Open() override {
    events << QStringLiteral("Open");
    SetActionButton(ok);
    SetCancelButton(cancel);
    if (!captionInOpen.isEmpty()) ok->setText(captionInOpen);
  }
  void Event_ChangeButtonCaption() override {
    events << QStringLiteral("ChangeButtonCaption");
    if (!captionInChange.isEmpty()) cancel->setText(captionInChange);
  }
  void Event_Resized() override { events << QStringLiteral("Resized"); }
  void Event_Close() override { events << QStringLiteral("Close"); }
};

class DialogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Supplies the default captions, which differ from the "designed" ones so that a test can see
    // them being replaced.
    Multilingual::LoadLanguageText(u"ButtonOK: OK\nButtonCancel: Cancel\n");
    claRememberedSizes::SetCurrent(&sizes);
  }
  // The current sizes point at a member of this fixture, so the pointer is cleared before that
  // member goes.
  void TearDown() override { claRememberedSizes::SetCurrent(nullptr); }

  // Runs `step` inside the dialog's modal show.
  static void During(std::function<void()> step) { QTimer::singleShot(0, qApp, std::move(step)); }

  claRememberedSizes sizes;
};

TEST_F(DialogWindow, ShowModalAnswersTheButtonThatEndedItAndLeavesTheControlsReadable) {
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    TestDialog dialog;
    // Queued before ShowModal(), which does not return until the dialog ends. The step may capture
    // the dialog by reference because it runs while ShowModal() is still waiting.
    During([&] { (confirm ? dialog.ok : dialog.cancel)->click(); });
    claDialogButton* answer = dialog.ShowModal();
    EXPECT_EQ(answer, confirm ? dialog.ok : dialog.cancel);
    // Comparing the answer with ActionButton() is how a caller tells confirmation from cancelling.
    EXPECT_EQ(answer == dialog.ActionButton(), confirm);
    // Hidden, not closed: the caller reads the controls, then closes.
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_FALSE(dialog.events.contains(QStringLiteral("Close")));
    EXPECT_EQ(dialog.field->text(), QStringLiteral("typed"));
    dialog.close();
    EXPECT_EQ(dialog.events.count(QStringLiteral("Close")), 1);
  }
}

TEST_F(DialogWindow, ButtonActionAnsweringTrueKeepsTheDialogOpen) {
  TestDialog dialog;
  int asked = 0;
  // True from the handler means that the click is dealt with and the dialog stays.
  dialog.ok->SetActionHandler([&] {
    ++asked;
    return true;
  });
  bool stillShown = false;
  During([&] {
    dialog.ok->click();
    // Read between the two clicks, while the dialog's loop is still running; the cancel click then
    // ends it so that ShowModal() can return.
    stillShown = dialog.isVisible();
    dialog.cancel->click();
  });
  EXPECT_EQ(dialog.ShowModal(), dialog.cancel);
  EXPECT_TRUE(stillShown);
  EXPECT_EQ(asked, 1);
}

TEST_F(DialogWindow, EndingWithoutAButtonAnswersNone) {
  struct Case {
    const char* name;
    std::function<void(TestDialog&)> end;
    bool answersCancel;
  };
  // The close box answers null, whereas Escape answers the cancel button, so a caller that tests
  // only for the cancel button would take a closed dialog for a confirmed one.
  const std::vector<Case> cases = {
      {"close box", [](TestDialog& d) { d.close(); }, false},
      {"escape presses the cancel button",
       [](TestDialog& d) {
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&d, &escape);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDialog dialog;
    During([&] { c.end(dialog); });
    EXPECT_EQ(dialog.ShowModal(), c.answersCancel ? dialog.cancel : nullptr);
  }
}

TEST_F(DialogWindow, OtherCodeEndsARunningDialogWithAButtonOfItsChoice) {
  TestDialog dialog;
  // Ends the dialog without a click: the button passed in becomes the answer.
  During([&] { dialog.Action(dialog.CancelButton()); });
  EXPECT_EQ(dialog.ShowModal(), dialog.cancel);
}

TEST_F(DialogWindow, AFurtherButtonWithoutItsDialogEndsTheDialogItStandsIn) {
  TestDialog dialog;
  ASSERT_EQ(dialog.extra->w(), nullptr);
  During([&] { dialog.extra->click(); });
  EXPECT_EQ(dialog.ShowModal(), dialog.extra);
}

// Three steps run in order: Event_Open, the default captions, Event_ChangeButtonCaption. "Set in
// Open" is thus overwritten by "OK", while "Close" comes after the default "Cancel" and stays.
TEST_F(DialogWindow, DefaultCaptionsReplaceThoseOfOpenButNotThoseOfChangeButtonCaption) {
  TestDialog dialog;
  dialog.captionInOpen = QStringLiteral("Set in Open");
  dialog.captionInChange = QStringLiteral("Close");
  During([&] { dialog.ok->click(); });
  dialog.ShowModal();
  EXPECT_EQ(dialog.ok->text(), QStringLiteral("OK"));
  EXPECT_EQ(dialog.cancel->text(), QStringLiteral("Close"));
  EXPECT_EQ(dialog.ok->w(), &dialog);
  EXPECT_EQ(dialog.cancel->w(), &dialog);
  ASSERT_GE(dialog.events.size(), 2);
  // Only the first two entries are compared, as others such as Resized may follow.
  EXPECT_EQ(dialog.events.mid(0, 2), (QStringList{QStringLiteral("Open"), QStringLiteral("ChangeButtonCaption")}));
}

TEST_F(DialogWindow, ResizableDialogsShareOneRememberedSize) {
  sizes.SetResizableDialogSize(QSize(3000, 2000));
  TestDialog first;
  first.SetResizeable(true);
  const QRect available = claScreenPlacement::AvailableArea();
  // Measured before show(), so that the expected size below is worked out from the frame as it is
  // known at that point.
  const QSize frame = claScreenPlacement::FrameExtra(&first);
  first.show();
  // Limited to the main screen.
  EXPECT_EQ(first.size(), claScreenPlacement::FitSize(QSize(3000, 2000), frame, available));
  first.resize(420, 310);
  // The new size is stored on the resize itself, before the dialog closes.
  EXPECT_EQ(sizes.ResizableDialogSize(), QSize(420, 310));
  first.close();

  TestDialog second;
  second.SetResizeable(true);
  second.show();
  EXPECT_EQ(second.size(), QSize(420, 310));
  second.close();
}

TEST_F(DialogWindow, MinimumSizeWinsOverTheScreenLimit) {
  const QRect available = claScreenPlacement::AvailableArea();
  sizes.SetResizableDialogSize(QSize(3000, 2000));
  TestDialog dialog;
  dialog.SetResizeable(true);
  // Asks for 50 pixels more than the screen offers, so the limit and the minimum cannot both be
  // met.
  dialog.setMinimumSize(available.width() + 50, 100);
  dialog.show();
  EXPECT_EQ(dialog.width(), available.width() + 50);
  dialog.close();
}

TEST_F(DialogWindow, FixedSizeDialogNeitherTakesNorStoresTheSizeButStillHearsResizedAndClose) {
  sizes.SetResizableDialogSize(QSize(333, 222));
  TestDialog dialog;
  // Any size other than 333 by 222 would do; it shows that the remembered size is not taken over.
  dialog.resize(300, 200);
  dialog.show();
  EXPECT_NE(dialog.size(), QSize(333, 222));
  dialog.close();
  EXPECT_EQ(sizes.ResizableDialogSize(), QSize(333, 222));
  EXPECT_TRUE(dialog.events.contains(QStringLiteral("Resized")));
  EXPECT_TRUE(dialog.events.contains(QStringLiteral("Close")));
}

TEST_F(DialogWindow, MainScreenPlacementCentresDefaultPlacementDoesNot) {
  const QRect available = claScreenPlacement::AvailableArea();
  {
    TestDialog dialog;
    dialog.resize(300, 200);
    const QSize frame = claScreenPlacement::FrameExtra(&dialog);
    dialog.show();
    EXPECT_EQ(dialog.pos(), claScreenPlacement::CentredPosition(dialog.size(), frame, available));
    dialog.close();
  }
  {
    TestDialog dialog;
    // With this placement the dialog stays where move() put it. The offset of 3 and 4 keeps the
    // expected point away from both the corner and the centre.
    dialog.SetPlacement(claDialogWindow::Placement::Default);
    dialog.resize(300, 200);
    dialog.move(available.topLeft() + QPoint(3, 4));
    dialog.show();
    EXPECT_EQ(dialog.pos(), available.topLeft() + QPoint(3, 4));
    dialog.close();
  }
}

TEST(ScreenPlacement, SizesAndCentresWithinTheAvailableArea) {
  // A main screen with a 23-pixel panel at the top, windows with a 22-pixel title bar and a
  // one-pixel border.
  const QRect available(0, 23, 1440, 877);
  // Width 2 is the left and right border; height 23 is the title bar and the bottom border.
  const QSize frame(2, 23);
  struct Case {
    const char* name;
    QSize remembered, minimum, fitted;
  };
  // The frame has to fit as well: 1440 - 2 = 1438 and 877 - 23 = 854. The minimum is applied last,
  // so 1500 by 900 stands although it exceeds that room.
  const Case sizes[] = {
      {"too large for the screen", {3000, 2000}, {0, 0}, {1438, 854}},
      {"fits", {700, 500}, {0, 0}, {700, 500}},
      {"minimum wins over the screen", {3000, 2000}, {1500, 900}, {1500, 900}},
  };
  for (const Case& c : sizes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(claScreenPlacement::FitSize(c.remembered, frame, available, c.minimum), c.fitted);
  }
  // The frame's corner; the client area starts one border and one title bar further.
  EXPECT_EQ(claScreenPlacement::CentredPosition(QSize(500, 400), frame, available), QPoint(469, 250));
  // The window is centred with its frame: x is (1440 - 982) / 2 = 229, and y is 23 + (877 - 643) /
  // 2 = 140, counted from below the panel.
  EXPECT_EQ(claScreenPlacement::CentredPosition(QSize(980, 620), frame, available), QPoint(229, 140));
  // Larger than the room: at the area's corner.
  EXPECT_EQ(claScreenPlacement::CentredPosition(QSize(1500, 900), frame, available), QPoint(0, 23));
}

}  // namespace
