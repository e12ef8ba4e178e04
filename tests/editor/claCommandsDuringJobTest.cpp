// A command given while a job holds the document window (its progress sheet up) is carried out
// once the job has ended, or refused with a message that names it; it is never lost.
#include "claSiteFixtures.h"
#include "claTestUserInterface.h"
#include "claWaitFor.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claMenuBar.h"
#include "claPerformThread.h"
#include "claProject.h"
#include "winDocument.h"
#include "winPerform.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CommandsDuringJob : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    savedChooser = winDocument::ChooseSaveFile;
    savedAsk = winDocument::AskSaveChanges;
    winDocument::ChooseSaveFile = [this](winDocument&, const QString&, const QString&, winDocument::FileType) {
      ++saveDialogs;
      // The dialog was shown after the job: while it runs the window is no longer busy.
      busyWhenAsked = busyWhenAsked || claPerformThread::Busy(window.get());
      return QString();  // cancelled
    };
    winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::DontSave; };
    window = std::make_unique<winDocument>();
    auto project = std::make_unique<claProject>();
    claSiteFixtures::BuildGeneratedSite(*project, 2000, 1, 2);
    window->SetProject(std::move(project));
    window->show();
  }
  void TearDown() override {
    window.reset();
    winDocument::ChooseSaveFile = savedChooser;
    winDocument::AskSaveChanges = savedAsk;
  }
  winPerform* Sheet() const { return window->findChild<winPerform*>(); }

  std::unique_ptr<winDocument> window;
  decltype(winDocument::ChooseSaveFile) savedChooser;
  decltype(winDocument::AskSaveChanges) savedAsk;
  int saveDialogs = 0;
  bool busyWhenAsked = false;
};

}  // namespace

// Save As pressed on the sheet while the preview of 2,000 pages builds shows its dialog once the
// build has ended (pressed twice, once); Undo, with nothing left to undo by then, is refused in
// words; a close asked meanwhile closes the window after the job.
TEST_F(CommandsDuringJob, ShortcutsAndACloseGivenDuringAPreviewBuildAreCarriedOutAfterIt) {
  claMenuBar* bar = window->MainMenu();
  ASSERT_NE(bar, nullptr);
  bar->Route(QStringLiteral("ViewPreviewInBrowser"));
  // The job's end comes through the event loop, which has not turned since: it is running.
  ASSERT_TRUE(claPerformThread::Busy(window.get()));
  winPerform* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->isVisible());

  QTest::keyClick(sheet, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(sheet, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(sheet, Qt::Key_Z, Qt::ControlModifier);
  window->close();
  EXPECT_TRUE(window->isVisible()) << "the window stays while its job runs";
  EXPECT_EQ(saveDialogs, 0) << "nothing runs under the sheet";
  EXPECT_EQ(bar->Deferred(), QStringList({QStringLiteral("FileSaveAs"), QStringLiteral("EditUndo"), QStringLiteral("FileClose")}));
  sheet->timProgress_Action();
  EXPECT_TRUE(sheet->staLater()->isVisible()) << "the sheet says what waits";
  EXPECT_TRUE(sheet->staLater()->text().contains(QStringLiteral("Save As"))) << sheet->staLater()->text().toStdString();

  ASSERT_TRUE(WaitFor([&] { return !claPerformThread::Busy(window.get()) && !window->isVisible(); }, kPublishRun,
                      "the preview's end and the close that waited for it"));
  EXPECT_EQ(TestUserInterface().OpenedUrls().size(), 1) << "the preview was shown";
  EXPECT_EQ(saveDialogs, 1) << "Save As showed its dialog once, after the job";
  EXPECT_FALSE(busyWhenAsked);
  const QStringList errors = TestUserInterface().Errors();
  ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
  EXPECT_TRUE(errors[0].contains(bar->CaptionOf(QStringLiteral("EditUndo")))) << errors[0].toStdString();
  EXPECT_TRUE(bar->Deferred().isEmpty());
}
