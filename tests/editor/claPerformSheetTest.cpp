// A job over a real document window on the offscreen platform: the progress sheet follows the
// job's record, closes before the finish, and the window cannot be closed while the job runs.
#include "JobTestSupport.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claException.h"
#include "claPerformThread.h"
#include "claTestUserInterface.h"
#include "winDocument.h"
#include "winPerform.h"

#include <QLabel>
#include <QProgressBar>
#include <QSemaphore>
#include <gtest/gtest.h>

namespace {

class SteppedJob : public claPerformThread {
 public:
  SteppedJob(claEventLog& log, QObject* document, bool fail)
      : claPerformThread(document, QStringLiteral("Exporting website…")), mLog(log), mFail(fail) {}
  // The worker waits at each step for the test to let it go on.
  QSemaphore Step{0};
  QPointer<winPerform> SheetAtFinish;

 protected:
  void Event_ThreadRun() override {
    Step.acquire();
    Progress.Maximum = 10;
    Progress.Value = 4;
    Step.acquire();
    Progress.Maximum = 0;
    Step.acquire();
    if (mFail) throw claIOException(QStringLiteral("The disk is full."));
  }
  void Event_ThreadFinish() override {
    mLog.Add(QStringLiteral("finish") + (Failed() ? QStringLiteral(", failed") : QString()));
    SheetAtFinish = Document()->findChild<winPerform*>();
  }

 private:
  claEventLog& mLog;
  bool mFail;
};

class PerformSheetTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    App().SetSleepInhibitor(std::make_shared<claRecordingSleepInhibitor>(mLog));
  }
  void TearDown() override {
    App().SetSleepInhibitor(nullptr);
    TestUserInterface().Clear();
    QCoreApplication::processEvents();
  }
  claEventLog mLog;
};

TEST_P(PerformSheetTest, SheetFollowsProgressAndTheWindowStaysUntilTheFinish) {
  const bool fail = GetParam();
  winDocument window;
  window.resize(800, 600);
  window.show();
  auto job = std::make_shared<SteppedJob>(mLog, &window, fail);
  job->Run();

  auto* sheet = window.findChild<winPerform*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_TRUE(window.HoldingCommands()) << "the window takes no input of its own while the sheet is up";
  EXPECT_EQ(sheet->size(), QSize(384, 86));
  EXPECT_EQ(sheet->staMessage()->text(), QStringLiteral("Exporting website…"));
  // A job that has not counted its work yet shows the busy bar.
  ASSERT_TRUE(WaitFor([&] { return sheet->proPerform()->maximum() == 0; }));

  job->Step.release();
  ASSERT_TRUE(WaitFor([&] { return sheet->proPerform()->maximum() == 10 && sheet->proPerform()->value() == 4; }));

  // The window refuses to close while its job runs; the close is carried out after it.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.WaitingCommands(), QStringList{QStringLiteral("FileClose")});

  job->Step.release();
  ASSERT_TRUE(WaitFor([&] { return sheet->proPerform()->maximum() == 0; })) << "a maximum of 0 turns busy again";

  QPointer<winPerform> watch(sheet);
  job->Step.release();
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }));
  EXPECT_TRUE(watch.isNull()) << "the sheet is gone after the job";
  EXPECT_TRUE(job->SheetAtFinish.isNull()) << "the finish runs after the sheet closed";
  EXPECT_EQ(mLog.Entries(), (QStringList{QStringLiteral("activity begins: Solvanto Exporting website…"),
                                         fail ? QStringLiteral("finish, failed") : QStringLiteral("finish"),
                                         QStringLiteral("activity ends")}));
  const auto errors = TestUserInterface().ProgramErrors();
  ASSERT_EQ(errors.size(), fail ? 1 : 0);
  if (fail) EXPECT_TRUE(errors[0].Report.startsWith(QStringLiteral("claIOException\nThe disk is full.\n0")));

  EXPECT_TRUE(WaitFor([&] { return !window.isVisible(); })) << "the close given during the job was carried out";
}

INSTANTIATE_TEST_SUITE_P(WorkEndsOrThrows, PerformSheetTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Throws" : "Returns"; });

}  // namespace
