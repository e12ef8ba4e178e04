// The Quit command as the running program carries it out: inside the application's own event
// loop, with the program's binding of the command, each document window asked once; a Cancel
// ends the whole quit; a quit given during a job waits for it; a result box, shown or not,
// never holds the program.
#include "claApplication.h"
#include "claSiteFixtures.h"
#include "claTestUserInterface.h"
#include "claWaitFor.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claMenuBar.h"
#include "claPerformThread.h"
#include "claProject.h"
#include "winDocument.h"
#include "winPublishDone.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Ends the application's loop when the program did not end it itself.
constexpr int kStillRunning = 7;

void TurnLoop() {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
}

struct QuitCase {
  const char* name;
  bool job;             // the quit is given while a preview build holds the window
  bool printFirst;      // Print is given just before the quit
  winDocument::SaveAnswer answer;
  bool resultBox;       // a publish result box is there; `hiddenBox`: hidden by the desktop
  bool hiddenBox;
  bool ends;            // the program ends
};

class QuitCommand : public ::testing::TestWithParam<QuitCase> {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    savedAsk = winDocument::AskSaveChanges;
    savedPrint = winDocument::PrintDialog;
    winDocument::AskSaveChanges = [this](winDocument&) {
      log << QStringLiteral("ask");
      TurnLoop();
      return GetParam().answer;
    };
    winDocument::PrintDialog = [this](winDocument&, QPrinter&) {
      log << QStringLiteral("print");
      TurnLoop();
      return false;
    };
    App().AddMenuHandlers();
    for (int i = 0; i < 2; ++i) {
      auto* window = new winDocument;
      window->setAttribute(Qt::WA_DeleteOnClose);
      auto project = std::make_unique<claProject>();
      claSiteFixtures::BuildGeneratedSite(*project, 8, 1, 2);
      window->SetProject(std::move(project));
      window->resize(900, 600);
      window->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
      windows << window;
    }
    windows[0]->SetSaveChanged();
    // The user works in the first window: its shortcuts act.
    windows[0]->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(windows[0].data()));
  }
  void TearDown() override {
    for (const QPointer<winDocument>& window : windows) {
      if (!window) continue;
      window->QuitEdit.Set(false);
      WaitFor([&] { return !window || !claPerformThread::Busy(window.data()); }, kPublishRun, "the job's end");
      if (window) {
        winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::DontSave; };
        window->close();
      }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    winDocument::AskSaveChanges = savedAsk;
    winDocument::PrintDialog = savedPrint;
    TestUserInterface().Clear();
  }

  QList<QPointer<winDocument>> windows;
  QStringList log;
  decltype(winDocument::AskSaveChanges) savedAsk;
  decltype(winDocument::PrintDialog) savedPrint;
};

}  // namespace

TEST_P(QuitCommand, EachWindowIsAskedOnceAndTheProgramEndsOrSaysWhy) {
  const QuitCase c = GetParam();
  winDocument* first = windows[0];
  QPointer<QWidget> box;
  if (c.resultBox) {
    first->ShowWebsitePublishedMessage(false, QString());
    box = first->findChild<winPublishDone*>();
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.data()));
    if (c.hiddenBox) box->hide();
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
  }

  int status = -1;
  bool timedOut = false;
  QTimer guard;  // goes with the test, so it can never end a later test's event loop
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  guard.start(int(kEventTurn.ms));
  QTimer::singleShot(0, &guard, [&] {
    if (c.job) {
      first->QuitEdit.Set(true);
      QTest::keyClick(first->windowHandle(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
      if (!WaitFor([&] { return first->QuitEdit.Waiting() == 1; }, kEventTurn, "the preview's worker at its start"))
        return;
    }
    if (c.printFirst) QTest::keyClick(first->windowHandle(), Qt::Key_P, Qt::ControlModifier);
    // Given in the first window, where the result box would be.
    QTest::keyClick(first->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    if (c.job) {
      EXPECT_TRUE(log.isEmpty()) << "nothing ran under the job";
      first->QuitEdit.Set(false);
    }
    // The program ends by itself, or the test ends the loop once nothing waits any more.
    WaitFor([&] { return !windows[0] || (!claPerformThread::Busy(windows[0].data()) && windows[0]->WaitingCommands().isEmpty()); },
            kPublishRun, "the quit to be carried out");
    // Runs only while the application's loop still does: it goes with `guard`.
    QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(kStillRunning); });
  });
  status = QCoreApplication::exec();
  EXPECT_FALSE(timedOut);
  QStringList expected;
  if (c.printFirst) expected << QStringLiteral("print");
  expected << QStringLiteral("ask");  // the changed window, once
  EXPECT_EQ(log, expected);
  if (c.ends) {
    EXPECT_EQ(status, 0) << "the program ended";
    EXPECT_TRUE(winDocument::DocumentWindows().isEmpty());
  } else {
    EXPECT_EQ(status, kStillRunning) << "the Cancel ended the whole quit";
    ASSERT_TRUE(windows[0] && windows[1]);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(windows[1]->isVisible()) << "a cancelled quit asks no further window";
  }
  EXPECT_TRUE(TestUserInterface().Errors().isEmpty()) << TestUserInterface().Errors().join(u'\n').toStdString();
  if (c.resultBox) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull()) << "the result box went with the quit";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuitCommand,
    ::testing::Values(
        QuitCase{"CancelWithoutAJob", false, false, winDocument::SaveAnswer::Cancel, false, false, false},
        QuitCase{"CancelDuringAJob", true, false, winDocument::SaveAnswer::Cancel, false, false, false},
        QuitCase{"PrintThenQuitDuringAJob", true, true, winDocument::SaveAnswer::DontSave, false, false, true},
        QuitCase{"WithAResultBoxOverTheWindow", false, false, winDocument::SaveAnswer::DontSave, true, false, true},
        QuitCase{"WithAHiddenResultBox", false, false, winDocument::SaveAnswer::DontSave, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
// A window of the program that will not close (a dialog busy with its own work, say).
class Refusing : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};
}  // namespace

// Every document window closed, but another window of the program refuses: the program does not
// end, and says which window holds it.
TEST(QuitHeld, AWindowThatStaysIsNamed) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  TestUserInterface().Clear();
  App().AddMenuHandlers();
  Refusing refusing;
  refusing.setWindowTitle(QStringLiteral("Busy Helper"));
  refusing.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&refusing));
  QTimer guard;
  guard.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timedOut = true;
    QCoreApplication::exit(1);
  });
  guard.start(int(kEventTurn.ms));
  QTimer::singleShot(0, &guard, [&] {
    claMenuBar bar;
    bar.Route(QStringLiteral("FileQuit"));
    QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(kStillRunning); });
  });
  const int status = QCoreApplication::exec();
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(status, kStillRunning) << "the program did not end";
  const QStringList errors = TestUserInterface().Errors();
  ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
  EXPECT_TRUE(errors[0].contains(QStringLiteral("Busy Helper"))) << errors[0].toStdString();
  refusing.hide();
  TestUserInterface().Clear();
}
