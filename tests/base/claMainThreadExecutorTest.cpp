#include "Multilingual.h"
#include "claTestUserInterface.h"
#include "claErrorMessage.h"
#include "claException.h"
#include "claMainThreadExecutor.h"
#include "claUserInterface.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

QThread* MainThread() { return QCoreApplication::instance()->thread(); }

// Runs `until` to true in the main thread's event loop; false when it did not happen in time.
bool SpinUntil(const std::function<bool()>& until, int timeoutMs = 10000) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (until()) loop.quit();
  });
  poll.start(1);
  bool timedOut = false;
  QTimer::singleShot(timeoutMs, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  if (!until()) loop.exec();
  return !timedOut || until();
}

// Runs `job` on a new QThread while the main event loop turns, and joins it. A worker that is
// never released would block the test run, so that case ends the run with a message.
void RunOnWorker(std::function<void()> job) {
  std::unique_ptr<QThread> thread(QThread::create(std::move(job)));
  std::atomic<bool> done{false};
  QObject::connect(thread.get(), &QThread::finished, thread.get(), [&done] { done = true; }, Qt::DirectConnection);
  thread->start();
  if (!SpinUntil([&] { return done.load(); })) qFatal("A worker was never released by the main thread.");
  thread->wait();
}

class RecordingExecutor : public claMainThreadExecutor {
 public:
  explicit RecordingExecutor(int input, std::function<void()> during = {})
      : mInput(input), mDuring(std::move(during)) {
    Run();
  }
  int Result = 0;
  int Runs = 0;
  QThread* RanOn = nullptr;

 protected:
  void Event_RunInMainThread() override {
    ++Runs;
    RanOn = QThread::currentThread();
    if (mDuring) mDuring();
    Result = mInput * 2;
  }

 private:
  int mInput;
  std::function<void()> mDuring;
};

class ThrowingExecutor : public claMainThreadExecutor {
 public:
  explicit ThrowingExecutor(std::function<void()> thrower) : mThrower(std::move(thrower)) { Run(); }

 protected:
  void Event_RunInMainThread() override { mThrower(); }

 private:
  std::function<void()> mThrower;
};

// A kind of work with nothing to do.
class IdleExecutor : public claMainThreadExecutor {
 public:
  IdleExecutor() { Run(); }
};

}  // namespace

TEST(MainThreadExecutor, OnMainThreadRunsAtOnceWithoutEventLoop) {
  RecordingExecutor work(21);
  EXPECT_EQ(work.Runs, 1);
  EXPECT_EQ(work.Result, 42);
  EXPECT_EQ(work.RanOn, MainThread());
  EXPECT_EQ(work.CallerThread(), nullptr);
  EXPECT_FALSE(work.RunFinished());

  // Nothing was queued behind it, and a second Run does not repeat the work.
  QCoreApplication::processEvents();
  work.Run();
  EXPECT_EQ(work.Runs, 1);
}

TEST(MainThreadExecutor, WorkerWaitsUntilWorkRanOnMainThread) {
  int runs = -1, result = -1;
  QThread* ranOn = nullptr;
  QThread* caller = nullptr;
  QThread* worker = nullptr;
  bool finished = false;
  RunOnWorker([&] {
    worker = QThread::currentThread();
    RecordingExecutor work(21);
    // Read on the worker right after construction: the work must be complete here.
    runs = work.Runs;
    result = work.Result;
    ranOn = work.RanOn;
    caller = work.CallerThread();
    finished = work.RunFinished();
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(ranOn, MainThread());
  EXPECT_EQ(caller, worker);
  EXPECT_TRUE(finished);
}

TEST(MainThreadExecutor, TwoWaitingWorkersAreEachReleasedByTheirOwnWork) {
  // Work A opens a nested event loop, as a modal dialog does, and only ends after worker B has
  // handed over and finished its own work; so both workers wait at the same time.
  std::unique_ptr<QThread> threadB;
  std::atomic<bool> workBDone{false}, workerBReturned{false}, workerAReturned{false};
  int resultA = 0, resultB = 0;
  bool bReturnedBeforeA = false;
  bool aStillWaitingWhileBRan = false;

  RunOnWorker([&] {
    RecordingExecutor a(1, [&] {
      threadB.reset(QThread::create([&] {
        RecordingExecutor b(2, [&] {
          aStillWaitingWhileBRan = !workerAReturned;
          workBDone = true;
        });
        resultB = b.Result;
        workerBReturned = true;
      }));
      threadB->start();
      if (!SpinUntil([&] { return workerBReturned.load(); })) qFatal("Worker B was never released.");
      bReturnedBeforeA = !workerAReturned;
    });
    resultA = a.Result;
    workerAReturned = true;
  });
  threadB->wait();

  EXPECT_TRUE(workBDone);
  EXPECT_TRUE(aStillWaitingWhileBRan);
  EXPECT_TRUE(bReturnedBeforeA);
  EXPECT_EQ(resultA, 2);
  EXPECT_EQ(resultB, 4);
}

TEST(MainThreadExecutor, WorkWithoutHandlerStillReleasesWorker) {
  bool finished = false;
  RunOnWorker([&] {
    IdleExecutor idle;
    finished = idle.RunFinished();
  });
  EXPECT_TRUE(finished);
}

TEST(MainThreadExecutor, ExceptionOfTheWorkReachesTheWaitingWorker) {
  // A throwing work must not leave its worker waiting forever; the worker gets the error itself,
  // with its type intact.
  QString ioMessage;
  std::string runtimeMessage;
  bool finished = false;
  QThread* thrownOn = nullptr;
  RunOnWorker([&] {
    try {
      ThrowingExecutor work([&] {
        thrownOn = QThread::currentThread();
        throw claIOException(QStringLiteral("disk full"));
      });
    } catch (const claIOException& e) {
      ioMessage = e.Message();
    }
    try {
      ThrowingExecutor work([] { throw std::runtime_error("not a program error"); });
    } catch (const std::runtime_error& e) {
      runtimeMessage = e.what();
    }
    // The executor that threw still reports that the main thread is done with it.
    std::unique_ptr<ThrowingExecutor> kept;
    try {
      kept = std::make_unique<ThrowingExecutor>([] { throw claException(QStringLiteral("x")); });
    } catch (const claException&) {
    }
    finished = !kept;
  });
  EXPECT_EQ(thrownOn, MainThread());
  EXPECT_EQ(ioMessage, QStringLiteral("disk full"));
  EXPECT_EQ(runtimeMessage, "not a program error");
  EXPECT_TRUE(finished);

  // On the main thread the exception passes straight out of the constructor.
  EXPECT_THROW(ThrowingExecutor([] { throw claIOException(QStringLiteral("main")); }), claIOException);
}

namespace {

class RecordingUi : public claUserInterface {
 public:
  struct Box {
    QString title, message, explanation, button;
    int beepsBefore = 0;
    QThread* thread = nullptr;
  };
  std::vector<Box> boxes;
  int beeps = 0;

  void ShowError(const QString& text) override { ADD_FAILURE() << "plain box shown: " << text.toStdString(); }
  void ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                        const QString& buttonCaption) override {
    boxes.push_back({title, message, explanation, buttonCaption, beeps, QThread::currentThread()});
  }
  void Beep() override { ++beeps; }
};

class ErrorMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    claErrorMessage::SetTextSource([](const QString& key) {
      if (key == QLatin1String("AppErrorMessage")) return QStringLiteral("Ein Fehler ist aufgetreten.");
      if (key == QLatin1String("ButtonOK")) return QStringLiteral("Gut");
      return QString();
    });
  }
  void TearDown() override { claErrorMessage::SetTextSource({}); }
  RecordingUi ui;
};

}  // namespace

TEST_F(ErrorMessageTest, ShowsLocalisedBoxAfterBeepOnMainThread) {
  claErrorMessage error(QStringLiteral("The file could not be written."), &ui);
  ASSERT_EQ(ui.boxes.size(), 1u);
  const RecordingUi::Box& box = ui.boxes[0];
  EXPECT_EQ(box.title, QStringLiteral("Solvanto"));
  EXPECT_EQ(box.message, QStringLiteral("Ein Fehler ist aufgetreten."));
  EXPECT_EQ(box.explanation, QStringLiteral("The file could not be written."));
  EXPECT_EQ(box.button, QStringLiteral("Gut"));
  EXPECT_EQ(box.beepsBefore, 1);
  EXPECT_EQ(box.thread, MainThread());
  EXPECT_EQ(error.Message(), QStringLiteral("The file could not be written."));
}

TEST_F(ErrorMessageTest, ErrorsFromWorkerAppearOnMainThreadInOrder) {
  bool shownBeforeReturn = false;
  RunOnWorker([&] {
    claErrorMessage first(QStringLiteral("first"), &ui);
    shownBeforeReturn = ui.boxes.size() == 1;
    claErrorMessage second(QString(), &ui);
  });
  EXPECT_TRUE(shownBeforeReturn);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].explanation, QStringLiteral("first"));
  // An empty text still shows the localised message, with an empty explanation, after a beep.
  EXPECT_EQ(ui.boxes[1].explanation, QString());
  EXPECT_EQ(ui.boxes[1].message, QStringLiteral("Ein Fehler ist aufgetreten."));
  EXPECT_EQ(ui.boxes[1].beepsBefore, 2);
  EXPECT_EQ(ui.boxes[1].thread, MainThread());
  EXPECT_EQ(ui.beeps, 2);
}

TEST_F(ErrorMessageTest, WithoutTextSourceUsesTheLanguageTableOrTheKey) {
  claErrorMessage::SetTextSource({});
  Multilingual::LoadLanguageText(u"AppErrorMessage: Something went wrong.\n");
  claErrorMessage error(QStringLiteral("x"), &ui);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].message, QStringLiteral("Something went wrong."));
  EXPECT_EQ(ui.boxes[0].button, QStringLiteral("ButtonOK"));  // a key the table lacks shows itself
  Multilingual::LoadLanguageText(u"");
}

TEST(ErrorMessage, WorkerErrorIsShownThroughTheApplicationOnTheMainThread) {
  TestUserInterface().Clear();
  RunOnWorker([&] { claErrorMessage error(QStringLiteral("lost")); });
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].endsWith(QStringLiteral("lost")));
}
