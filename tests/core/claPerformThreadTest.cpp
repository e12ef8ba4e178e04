// Background jobs without a window: the order of their handlers and threads, the sheet and the
// activity that always end, errors reported once, and a job that outlives its creator's pointer.
#include "JobTestSupport.h"
#include "NoThreadStarts.h"
#include "Multilingual.h"
#include "claException.h"
#include "claHost.h"
#include "claPerformThread.h"
#include "claTestUserInterface.h"

#include <QSemaphore>
#include <gtest/gtest.h>

namespace {

// The host of these tests: the default host's behaviour, with sheets that note when they open and
// close and a recording activity.
class JobHost : public claHost {
 public:
  explicit JobHost(claEventLog& log) : mLog(log) {
    auto ui = std::make_unique<claTestUserInterface>();
    mUi = ui.get();
    SetUserInterface(std::move(ui));
    SetSleepInhibitor(std::make_shared<claRecordingSleepInhibitor>(log));
  }
  std::unique_ptr<claJobSheet> OpenJobSheet(QObject*, const QString& caption, const claPerformProgress&) override {
    mLog.Add(QStringLiteral("sheet opens: ") + caption);
    return std::make_unique<Sheet>(mLog);
  }
  claTestUserInterface& Ui() { return *mUi; }

 private:
  class Sheet : public claJobSheet {
   public:
    explicit Sheet(claEventLog& log) : mLog(log) {}
    ~Sheet() override { mLog.Add(QStringLiteral("sheet closes")); }

   private:
    claEventLog& mLog;
  };
  claEventLog& mLog;
  claTestUserInterface* mUi;
};

// A job that notes each handler with its thread, and can be told to throw in one of them or to
// hold its work until released.
class LoggingJob : public claPerformThread {
 public:
  enum class Throw { None, Start, Run, Finish };
  LoggingJob(claEventLog& log, QObject* document, Throw where = Throw::None)
      : claPerformThread(document, QStringLiteral("Working")), mLog(log), mThrow(where) {}
  QSemaphore Release{0};
  bool Hold = false;

 protected:
  void Event_ThreadStart() override {
    mLog.Add(QStringLiteral("start on ") + ThreadName());
    if (mThrow == Throw::Start) throw claException(QStringLiteral("no folder"));
  }
  void Event_ThreadRun() override {
    mLog.Add(QStringLiteral("run on ") + ThreadName());
    if (Hold) Release.acquire();
    if (mThrow == Throw::Run) throw claIOException(QStringLiteral("disk gone"));
  }
  void Event_ThreadFinish() override {
    mLog.Add(QStringLiteral("finish on ") + ThreadName() + (Failed() ? QStringLiteral(", failed") : QString()));
    if (mThrow == Throw::Finish) throw claException(QStringLiteral("finish broke"));
  }

 private:
  claEventLog& mLog;
  Throw mThrow;
};

class PerformThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claHost::Install(&mHost);
  }
  void TearDown() override {
    // Jobs let go of themselves at the next turn of the loop.
    QCoreApplication::processEvents();
    claHost::Install(nullptr);
  }
  claEventLog mLog;
  JobHost mHost{mLog};
  QObject mDocument;
};

TEST_F(PerformThreadTest, HandlersRunInOrderOnTheirThreadsAfterRunReturned) {
  auto job = std::make_shared<LoggingJob>(mLog, &mDocument);
  job->Hold = true;
  job->Run();
  // Run does not wait for the work.
  EXPECT_TRUE(claPerformThread::Busy(&mDocument));
  EXPECT_TRUE(job->Running());
  job->Release.release();
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }));
  EXPECT_FALSE(claPerformThread::Busy(&mDocument));
  EXPECT_EQ(mLog.Entries(), (QStringList{QStringLiteral("activity begins: Solvanto Working"),
                                         QStringLiteral("sheet opens: Working"), QStringLiteral("start on main"),
                                         QStringLiteral("run on worker"), QStringLiteral("sheet closes"),
                                         QStringLiteral("finish on main"), QStringLiteral("activity ends")}));
  EXPECT_TRUE(mHost.Ui().ProgramErrors().isEmpty());
  // A job runs once.
  job->Run();
  QCoreApplication::processEvents();
  EXPECT_EQ(mLog.Entries().size(), 7);
}

TEST_F(PerformThreadTest, AFailingHandlerStillEndsSheetAndActivityAndIsReportedOnce) {
  struct Case {
    const char* name;
    LoggingJob::Throw where;
    QStringList expected;
    QString reportedType;
  };
  const Case cases[] = {
      {"work throws: reported after the sheet closed, the finish still runs",
       LoggingJob::Throw::Run,
       {QStringLiteral("activity begins: Solvanto Working"), QStringLiteral("sheet opens: Working"),
        QStringLiteral("start on main"), QStringLiteral("run on worker"), QStringLiteral("sheet closes"),
        QStringLiteral("finish on main, failed"), QStringLiteral("activity ends")},
       QStringLiteral("claIOException")},
      {"finish throws: the activity still ends",
       LoggingJob::Throw::Finish,
       {QStringLiteral("activity begins: Solvanto Working"), QStringLiteral("sheet opens: Working"),
        QStringLiteral("start on main"), QStringLiteral("run on worker"), QStringLiteral("sheet closes"),
        QStringLiteral("finish on main"), QStringLiteral("activity ends")},
       QStringLiteral("claException")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mLog.Clear();
    mHost.Ui().Clear();
    auto job = std::make_shared<LoggingJob>(mLog, &mDocument, c.where);
    job->Run();
    ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }));
    EXPECT_EQ(mLog.Entries(), c.expected);
    EXPECT_FALSE(claPerformThread::Busy(&mDocument));
    const auto errors = mHost.Ui().ProgramErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].Report.startsWith(c.reportedType + QLatin1Char('\n'))) << errors[0].Report.toStdString();
    EXPECT_EQ(errors[0].Message, Multilingual::GetString(QStringLiteral("AppInternalErrorDefaultMessage")));
    EXPECT_FALSE(errors[0].Message.isEmpty());
  }
}

TEST_F(PerformThreadTest, AFailingStartReachesTheCallerAndStartsNoWork) {
  auto job = std::make_shared<LoggingJob>(mLog, &mDocument, LoggingJob::Throw::Start);
  EXPECT_THROW(job->Run(), claException);
  QCoreApplication::processEvents();
  EXPECT_EQ(mLog.Entries(), (QStringList{QStringLiteral("activity begins: Solvanto Working"),
                                         QStringLiteral("sheet opens: Working"), QStringLiteral("start on main"),
                                         QStringLiteral("sheet closes"), QStringLiteral("activity ends")}));
  EXPECT_FALSE(claPerformThread::Busy(&mDocument));
}

// A job whose thread the system refused (a task limit, an address-space cap) left its sheet up
// for ever, waiting for work that never began: it ends with its reason, the finish runs as after
// a failed work, and no error report is offered for what is no fault of the program.
TEST_F(PerformThreadTest, AJobWhoseThreadCannotStartEndsWithItsReason) {
  SOLVANTO_REQUIRE_THREAD_REFUSAL();
  auto job = std::make_shared<LoggingJob>(mLog, &mDocument);
  {
    const NoThreadStarts none;
    ASSERT_TRUE(none.Set());
    job->Run();
  }
  ASSERT_TRUE(WaitFor([&] { return job->IsFinished(); }, kEventTurn, "the job to end"));
  EXPECT_EQ(mLog.Entries(), (QStringList{QStringLiteral("activity begins: Solvanto Working"),
                                         QStringLiteral("sheet opens: Working"), QStringLiteral("start on main"),
                                         QStringLiteral("sheet closes"), QStringLiteral("finish on main, failed"),
                                         QStringLiteral("activity ends")}));
  EXPECT_FALSE(claPerformThread::Busy(&mDocument));
  EXPECT_TRUE(mHost.Ui().ProgramErrors().isEmpty());
  ASSERT_EQ(mHost.Ui().Messages().size(), 1);
  EXPECT_TRUE(mHost.Ui().Messages().front().contains(QStringLiteral("\"Working\" could not start")))
      << mHost.Ui().Messages().front().toStdString();
}

TEST_F(PerformThreadTest, AJobLivesUntilItsFinishWhateverItsCreatorKeeps) {
  std::weak_ptr<LoggingJob> watch;
  {
    auto job = std::make_shared<LoggingJob>(mLog, &mDocument);
    job->Hold = true;
    watch = job;
    job->Run();
  }
  ASSERT_FALSE(watch.expired()) << "the running job was freed with its creator's pointer";
  watch.lock()->Release.release();
  ASSERT_TRUE(WaitFor([&] { return watch.expired(); }));
  EXPECT_TRUE(mLog.Entries().contains(QStringLiteral("finish on main")));
}

}  // namespace
