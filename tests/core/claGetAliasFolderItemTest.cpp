// The target of an alias page, looked up on the main thread for a build on a worker.
#include "RecordingCanvasView.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claGetAliasFolderItem.h"
#include "claHost.h"
#include "claProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {
// Runs `job` on a worker while the main thread's event loop turns; false when the worker was not
// released in time (it is then left to the end of the run rather than blocking it).
bool RunOnWorker(std::function<void()> job) {
  // The worker does not start until start() is called, so the signal below is connected before the
  // thread can finish.
  std::unique_ptr<QThread> thread(QThread::create(std::move(job)));
  std::atomic<bool> done{false};
  // The direct connection runs the lambda on the finishing thread itself, with no need for the
  // main event loop, which is why the flag is atomic.
  QObject::connect(thread.get(), &QThread::finished, thread.get(), [&done] { done = true; }, Qt::DirectConnection);
  thread->start();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done) loop.quit();
  });
  poll.start(1);
  // The loop ends either through the poll, about a millisecond after the job is done, or here
  // after ten seconds.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  // The flag tells which of the two ended the loop. Destroying a QThread that still runs aborts
  // the program, so the pointer gives it up instead.
  if (!done) {
    thread.release();
    return false;
  }
  // The finished signal comes shortly before the thread has really ended, so join it before the
  // pointer deletes it.
  thread->wait();
  return true;
}

// A host whose lookup asks a test function instead of a person.
class AskingHost : public claHost {
 public:
  // Called only for references that ResolveSaveInfo cannot find. A test that looks up such a
  // reference must set it first, because calling an empty std::function throws.
  std::function<QString(bool& changed)> answer;
  // The thread of the latest lookup, recorded whether or not the reference resolved.
  QThread* askedOn = nullptr;
  QString GetFolderItemFromSaveInfo(const QString& saveInfo, const QString& projectFile, claProject*, bool& changed,
                                    const QString&, bool) override {
    askedOn = QThread::currentThread();
    const QString found = ResolveSaveInfo(saveInfo, projectFile);
    return found.isEmpty() ? answer(changed) : found;
  }
};

// Gives each test a project in a temporary folder holding one real target, site/files/logo.png.
// The canvas is declared before the project because the project is constructed with its address.
class AliasLookup : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  RecordingCanvasView canvas;
  claProject project{&canvas};
  AskingHost host;

  void SetUp() override {
    ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("site/files")));
    Touch(QStringLiteral("site/files/logo.png"));
    // Only the path is set and no such file is written: relative references need just its folder.
    project.File = temp.path() + QStringLiteral("/site/site.svp");
  }
  // The host is a member of the fixture, so it must be uninstalled before the fixture is
  // destroyed, or later lookups would reach a dead object.
  void TearDown() override { claHost::Install(nullptr); }
  // Creates an empty file. The folder must exist already, since QFile does not create folders.
  void Touch(const QString& relative) {
    QFile f(temp.path() + u'/' + relative);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
};
}  // namespace

TEST_F(AliasLookup, StoredReferencesResolveAgainstTheProjectFile) {
  const QString logo = temp.path() + QStringLiteral("/site/files/logo.png");
  const QString projectFile = project.File;
  // An empty result means not found. "../site/files/./logo.png" climbs from site to the temporary
  // folder and back down, and must come out as the same cleaned path as "files/logo.png".
  const struct {
    const char* name;
    QString saveInfo;
    QString projectFile;
    QString found;
  } cases[] = {
      {"relative to the project file", QStringLiteral("files/logo.png"), projectFile, logo},
      {"a folder", QStringLiteral("files"), projectFile, temp.path() + QStringLiteral("/site/files")},
      {"up and down again", QStringLiteral("../site/files/./logo.png"), projectFile, logo},
      {"absolute, from an older project", logo, projectFile, logo},
      {"a file address", QUrl::fromLocalFile(logo).toString(), projectFile, logo},
      {"moved away", QStringLiteral("files/old.png"), projectFile, QString()},
      {"empty", QString(), projectFile, QString()},
      {"relative without a project file", QStringLiteral("files/logo.png"), QString(), QString()},
      {"a foreign address", QStringLiteral("https://example.com/logo.png"), projectFile, QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(claHost::ResolveSaveInfo(c.saveInfo, c.projectFile), c.found) << c.name;
}

TEST_F(AliasLookup, TheDefaultHostOnlyResolves) {
  claGetAliasFolderItem inPlace(&project, QStringLiteral("files/logo.png"), QStringLiteral("Logo"), false);
  EXPECT_EQ(inPlace.AliasFolderItem, temp.path() + QStringLiteral("/site/files/logo.png"));
  EXPECT_FALSE(inPlace.FileChanged);
  // Without an installed test host nobody is asked: a missing target gives an empty path, and
  // neither the flag nor the canvas reports a change.
  claGetAliasFolderItem moved(&project, QStringLiteral("files/old.png"), QStringLiteral("Old"), false);
  EXPECT_TRUE(moved.AliasFolderItem.isEmpty());
  EXPECT_FALSE(moved.FileChanged);
  EXPECT_TRUE(canvas.log.isEmpty());
}

TEST_F(AliasLookup, ALocatedTargetMarksTheDocumentChanged) {
  claHost::Install(&host);
  int asked = 0;
  host.answer = [&](bool& changed) -> QString {
    ++asked;
    changed = true;
    return temp.path() + QStringLiteral("/site/files/logo.png");
  };
  // This reference still resolves, so the answer function must not run and the document stays
  // unchanged.
  claGetAliasFolderItem inPlace(&project, QStringLiteral("files/logo.png"), QStringLiteral("Logo"), false);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(canvas.log.isEmpty());

  claGetAliasFolderItem moved(&project, QStringLiteral("files/old.png"), QStringLiteral("Logo"), false);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(moved.FileChanged);
  EXPECT_EQ(moved.AliasFolderItem, temp.path() + QStringLiteral("/site/files/logo.png"));
  // The list is compared as a whole: exactly one notification, from the second lookup and none
  // from the first.
  EXPECT_EQ(canvas.log, QStringList{QStringLiteral("SetSaveChanges")});

  // A document without a window is changed all the same; nothing to tell.
  project.Editor = nullptr;
  claGetAliasFolderItem headless(&project, QStringLiteral("files/old.png"), QStringLiteral("Logo"), false);
  EXPECT_TRUE(headless.FileChanged);
}

TEST_F(AliasLookup, AWorkerWaitsForTheAnswerFromTheMainThread) {
  claHost::Install(&host);
  host.answer = [&](bool& changed) -> QString {
    changed = true;
    return temp.path() + QStringLiteral("/site/files");
  };
  QString found;
  bool changed = false;
  QThread* caller = nullptr;
  QThread* worker = nullptr;
  // The job writes to locals of this test by reference. They are read only after RunOnWorker has
  // joined the thread, and the assertion ends the test first if it has not.
  ASSERT_TRUE(RunOnWorker([&] {
    worker = QThread::currentThread();
    // The constructor returns only once the lookup has been answered on the main thread. That
    // thread must keep its event loop turning meanwhile, which RunOnWorker does; a plain wait()
    // there would block both.
    claGetAliasFolderItem lookup(&project, QStringLiteral("gone"), QStringLiteral("Files"), true);
    found = lookup.AliasFolderItem;
    changed = lookup.FileChanged;
    caller = lookup.CallerThread();
  }));
  // The host is asked on the application's thread, while CallerThread() still names the worker
  // that wanted the answer.
  EXPECT_EQ(host.askedOn, QCoreApplication::instance()->thread());
  EXPECT_EQ(caller, worker);
  EXPECT_EQ(found, temp.path() + QStringLiteral("/site/files"));
  EXPECT_TRUE(changed);
  EXPECT_EQ(canvas.log, QStringList{QStringLiteral("SetSaveChanges")});
}

// A lookup that fails must not leave the build waiting forever: the build gets the error.
TEST_F(AliasLookup, AThrowingLookupReleasesTheWorkerWithTheError) {
  claHost::Install(&host);
  host.answer = [](bool&) -> QString { throw claIOException(QStringLiteral("the chooser failed")); };
  QString error;
  ASSERT_TRUE(RunOnWorker([&] {
    // The error is thrown on the main thread but must surface here, in the worker. It is caught
    // inside the job because an exception that leaves a thread's function ends the program.
    try {
      claGetAliasFolderItem lookup(&project, QStringLiteral("gone"), QStringLiteral("Logo"), false);
    } catch (const claIOException& e) {
      error = e.Message();
    }
  }));
  EXPECT_EQ(error, QStringLiteral("the chooser failed"));
  // A failed lookup must not mark the document as changed.
  EXPECT_TRUE(canvas.log.isEmpty());
}
