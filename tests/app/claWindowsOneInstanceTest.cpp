// One running program serves every later start: requests arrive whole, only files that are there
// open, and a second real program hands its file over and ends.
#include "JobTestSupport.h"
#include "support/claTestGate.h"
#include "claWindowsOneInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QThread>
#include <atomic>
#include <thread>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Served {
  QStringList opened;
  int fronts = 0;
  void Attach(claWindowsOneInstance& guard) {
    guard.OpenRequested = [this](const QString& file) { opened << file; };
    guard.FrontRequested = [this] { ++fronts; };
  }
};

TEST(WindowsOneInstance, ALaterStartHandsItsRequestsToTheRunningOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("site one.svp"));
  QFile(file).open(QIODevice::WriteOnly);

  claWindowsOneInstance running(dir.path(), QStringLiteral("test.app"));
  ASSERT_TRUE(running.MainInstance());
  Served served;
  served.Attach(running);
  {
    claWindowsOneInstance later(dir.path(), QStringLiteral("test.app"));
    EXPECT_FALSE(later.MainInstance());
    EXPECT_TRUE(later.OpenDocument(file));
    ASSERT_TRUE(WaitFor([&] { return !served.opened.isEmpty(); }));
    EXPECT_EQ(served.opened, QStringList{file});
    EXPECT_EQ(served.fronts, 1);
    EXPECT_TRUE(later.NewDocument());
    ASSERT_TRUE(WaitFor([&] { return served.fronts == 2; }));
    EXPECT_EQ(served.opened.size(), 1);  // a new-document request only brings the program forward
  }
  // The running one never hands over.
  EXPECT_FALSE(running.NewDocument());
  EXPECT_FALSE(running.OpenDocument(file));
}

TEST(WindowsOneInstance, WhatIsNoRequestOfOursOpensNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  claWindowsOneInstance running(dir.path(), QStringLiteral("test.app"));
  ASSERT_TRUE(running.MainInstance());
  Served served;
  served.Attach(running);
  const QByteArray requests[] = {
      "OpenDocument\nrelative/site.svp",
      "OpenDocument\n" + dir.filePath("missing.svp").toUtf8(),
      "OpenDocument\n" + dir.path().toUtf8(),  // a folder
      "OpenDocument",
      "Quit",
      QByteArray(claWindowsOneInstance::kMaxRequest + 10, 'x'),
  };
  for (const QByteArray& request : requests) {
    QLocalSocket socket;
    socket.connectToServer(dir.filePath(QStringLiteral("test.appSocket")));
    ASSERT_TRUE(socket.waitForConnected(claScaled(kEventTurn)));
    socket.write(request);
    socket.waitForBytesWritten(claScaled(kEventTurn));
    socket.disconnectFromServer();
  }
  // The three open requests with a path still bring it forward, and open nothing in the same turn.
  EXPECT_TRUE(WaitFor([&] { return served.fronts >= 3; }, kEventTurn, "the requests with a path to be served"));
  DrainDeferredDeletes();
  EXPECT_TRUE(served.opened.isEmpty());
  EXPECT_EQ(served.fronts, 3);
}

TEST(WindowsOneInstance, TheLockIsFreeAgainOnceTheRunningOneEnds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    claWindowsOneInstance first(dir.path(), QStringLiteral("test.app"));
    ASSERT_TRUE(first.MainInstance());
  }
  claWindowsOneInstance next(dir.path(), QStringLiteral("test.app"));
  EXPECT_TRUE(next.MainInstance());
}

// The real program: a second start with a file hands it over and ends at once with status 0.
TEST(WindowsOneInstance, ASecondProgramHandsItsFileOverAndEnds) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QDir(home.path()).mkpath(QStringLiteral("runtime"));
  QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
  env.insert("XDG_DATA_HOME", home.filePath(QStringLiteral("data")));
  env.insert("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("runtime")));
  // The first is killed: the temporary folder it leaves is the test's, not the system's.
  env.insert("TMPDIR", home.path());
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(QStringLiteral(SOLVANTO_EXECUTABLE), {});
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(home.filePath("runtime/org.solvanto.1Socket")); }, 20000));

  const QString file = home.filePath(QStringLiteral("site.svp"));
  QFile(file).open(QIODevice::WriteOnly);
  QProcess second;
  second.setProcessEnvironment(env);
  second.start(QStringLiteral(SOLVANTO_EXECUTABLE), {file});
  EXPECT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(10000);
}

// A program that holds the lock but listens only a moment later (it is in the middle of its
// start) still gets the request: the later start tries again for a while.
TEST(WindowsOneInstance, ARunningOneThatListensALittleLateStillGetsTheRequest) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QLockFile held(dir.filePath(QStringLiteral("test.app.lock")));
  ASSERT_TRUE(held.tryLock(0));
  const QString socketPath = dir.filePath(QStringLiteral("test.appSocket"));
  std::atomic<bool> listening{false};
  claTestGate notHeard;
  QByteArray received;
  // The listener starts only after the request has found nobody at least once.
  std::thread late([&] {
    notHeard.Wait();
    QLocalServer server;
    listening = server.listen(socketPath);
    // Listens until the request has come, however slow the machine.
    if (!listening || !server.waitForNewConnection(30000)) return;
    QLocalSocket* socket = server.nextPendingConnection();
    while (socket && socket->state() == QLocalSocket::ConnectedState && socket->waitForReadyRead(30000))
      received += socket->readAll();
    if (socket) received += socket->readAll();
  });
  claWindowsOneInstance later(dir.path(), QStringLiteral("test.app"));
  EXPECT_FALSE(later.MainInstance());
  later.NotHeard = [&] { notHeard.Open(); };
  // Tries for longer than a busy machine needs to start the listener; it stops once it is heard.
  later.RetryMs = claScaled(kEventTurn);
  EXPECT_TRUE(later.NewDocument());
  late.join();
  EXPECT_TRUE(notHeard.IsOpen()) << "the first try found a listener: nothing was tried again";
  EXPECT_TRUE(listening);
  EXPECT_FALSE(received.isEmpty()) << "the late listener got no request";
  // Nobody listens any more: after its retries the request counts as not delivered.
  later.RetryMs = 200;
  EXPECT_FALSE(later.NewDocument());
}

// The real program's environment with a home and runtime folder of the test's, in English.
QProcessEnvironment ProgramEnvironment(const QTemporaryDir& home, const QString& runtime) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("LANG", "C");
  env.insert("LANGUAGE", "en");
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")));
  env.insert("XDG_DATA_HOME", home.filePath(QStringLiteral("data")));
  env.insert("XDG_RUNTIME_DIR", runtime);
  return env;
}

// The real program: while another holds the lock but never answers, a start is refused with a
// message instead of running beside it on the same autosave copies.
TEST(WindowsOneInstance, AStartBesideARunningOneThatDoesNotAnswerIsRefused) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString runtime = home.filePath(QStringLiteral("runtime"));
  QDir(home.path()).mkpath(QStringLiteral("runtime"));
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QLockFile held(QDir(runtime).filePath(QStringLiteral("org.solvanto.1.lock")));
  ASSERT_TRUE(held.tryLock(0));
  QProcessEnvironment env = ProgramEnvironment(home, runtime);
  QProcess later;
  later.setProcessEnvironment(env);
  later.start(QStringLiteral(SOLVANTO_EXECUTABLE), {});
  ASSERT_TRUE(later.waitForFinished(30000));
  EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later.exitCode(), 4);
  EXPECT_TRUE(QString::fromUtf8(later.readAllStandardError()).contains(QStringLiteral("already running")));
  // It touched nothing of the running one's: no settings folder was made.
  EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("config"))));
}

// A folder the lock cannot be made in is no running program: the start names the folder instead of
// asking a program that is not there.
TEST(WindowsOneInstance, AFolderTheLockCannotBeMadeInIsNamed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A file where the folder should be: even root cannot make the lock below it.
  const QString file = dir.filePath(QStringLiteral("not a folder"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString folder = file + QStringLiteral("/runtime");
  claWindowsOneInstance guard(folder, QStringLiteral("test.app"));
  EXPECT_FALSE(guard.MainInstance());
  EXPECT_EQ(guard.LockFolderError(), QDir::toNativeSeparators(folder));
  // Beside a program that holds the lock, a start is a later start, as before.
  claWindowsOneInstance serving(dir.path(), QStringLiteral("test.app"));
  ASSERT_TRUE(serving.MainInstance());
  claWindowsOneInstance later(dir.path(), QStringLiteral("test.app"));
  EXPECT_FALSE(later.MainInstance());
  EXPECT_TRUE(later.LockFolderError().isEmpty());
}

// The first program takes the lock but cannot listen (something else stands at its socket's
// name): it keeps the lock, so no second program runs beside it, and knows why it does not serve.
TEST(WindowsOneInstance, AFirstProgramThatCannotListenKeepsTheLockAndSaysWhy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    claWindowsOneInstance serving(dir.path(), QStringLiteral("test.app"));
    EXPECT_TRUE(serving.MainInstance());
    EXPECT_TRUE(serving.Listening());
    EXPECT_TRUE(serving.ListenError().isEmpty());
  }
  // A folder with something in it is not removed as a dead program's socket would be.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("test.appSocket/kept")));
  claWindowsOneInstance first(dir.path(), QStringLiteral("test.app"));
  EXPECT_TRUE(first.MainInstance());
  EXPECT_FALSE(first.Listening());
  EXPECT_TRUE(first.ListenError().startsWith(dir.filePath(QStringLiteral("test.appSocket")))) << first.ListenError().toStdString();
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("test.appSocket/kept"))).isDir());
  claWindowsOneInstance later(dir.path(), QStringLiteral("test.app"));
  EXPECT_FALSE(later.MainInstance());
  later.RetryMs = 200;
  EXPECT_FALSE(later.NewDocument());
}

// The real program in that case tells the user once and goes on running, holding the lock.
TEST(WindowsOneInstance, TheRealProgramThatCannotListenTellsTheUserAndRuns) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString runtime = home.filePath(QStringLiteral("runtime"));
  ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("runtime/org.solvanto.1Socket/kept")));
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = ProgramEnvironment(home, runtime);
  // Killed below: the temporary folder it leaves is the test's, not the system's.
  env.insert("TMPDIR", home.path());
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(QStringLiteral(SOLVANTO_EXECUTABLE), {});
  ASSERT_TRUE(first.waitForStarted(10000));
  QString text;
  const QString told = QStringLiteral("could not set up its channel for later starts");
  EXPECT_TRUE(WaitFor([&] {
    first.waitForReadyRead(50);
    text += QString::fromUtf8(first.readAllStandardError());
    return text.contains(told);
  }, 20000)) << text.toStdString();
  // It goes on: its settings folder appears once the start-up passed the guard.
  EXPECT_TRUE(WaitFor([&] { return QFileInfo(home.filePath(QStringLiteral("config"))).isDir(); }, 20000));
  first.waitForReadyRead(300);
  text += QString::fromUtf8(first.readAllStandardError());
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(text.count(told), 1) << text.toStdString();
  QLockFile lock(QDir(runtime).filePath(QStringLiteral("org.solvanto.1.lock")));
  EXPECT_FALSE(lock.tryLock(0));
  first.kill();
  first.waitForFinished(10000);
}


// The display in the socket's name: one display under each of its names, another one apart.
TEST(WindowsOneInstance, ADisplayIsKnownUnderEachOfItsNames) {
  struct Case {
    const char* name;
    const char* platform;
    const char* x11;
    const char* wayland;
    const char* same;  // the display it is, written plainly
  };
  const Case cases[] = {
      {"a local display", "xcb", ":1", "", ":1"},
      {"its first screen", "xcb", ":1.0", "", ":1"},
      {"the unix form", "xcb", "unix:1", "", ":1"},
      {"blanks around it", "xcb", " :1 ", "", ":1"},
      {"a forwarded display", "xcb", "localhost:10.0", "", "localhost:10"},
      {"another display", "xcb", ":2", "", ":2"},
      {"Wayland", "wayland", "", "wayland-1", ""},
      {"no display", "offscreen", ":1", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString display = claWindowsOneInstance::DisplayOf(QString::fromLatin1(c.platform), QString::fromLatin1(c.x11),
                                                             QString::fromLatin1(c.wayland));
    if (QByteArray(c.platform) == "xcb")
      EXPECT_EQ(display, claWindowsOneInstance::DisplayOf(QStringLiteral("xcb"), QString::fromLatin1(c.same), {}));
    EXPECT_NE(display, claWindowsOneInstance::DisplayOf(QStringLiteral("xcb"), QStringLiteral(":3"), {}));
  }
  EXPECT_NE(claWindowsOneInstance::DisplayOf(QStringLiteral("xcb"), QStringLiteral(":1"), {}),
            claWindowsOneInstance::DisplayOf(QStringLiteral("xcb"), QStringLiteral(":2"), {}));
  EXPECT_NE(claWindowsOneInstance::DisplayOf(QStringLiteral("wayland"), {}, QStringLiteral("wayland-0")),
            claWindowsOneInstance::DisplayOf(QStringLiteral("wayland"), {}, QStringLiteral("wayland-1")));
}

// The folder the starts meet in without a session folder is this user's alone: made with mode
// 0700, a wider one narrowed, a link or a file at its name refused.
TEST(WindowsOneInstance, TheMeetingFolderIsPrivate) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString made = dir.filePath(QStringLiteral("made"));
  EXPECT_EQ(claWindowsOneInstance::PrivateFolder(made), made);
  EXPECT_EQ(QFileInfo(made).permissions() & 0x0077, QFileDevice::Permissions());
  const QString wide = dir.filePath(QStringLiteral("wide"));
  ASSERT_TRUE(QDir().mkpath(wide));
  ASSERT_TRUE(QFile::setPermissions(wide, QFileDevice::Permissions(0x7777)));
  EXPECT_EQ(claWindowsOneInstance::PrivateFolder(wide), wide);
  EXPECT_EQ(QFileInfo(wide).permissions() & 0x0077, QFileDevice::Permissions());
  const QString link = dir.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(made, link));
  QString why;
  EXPECT_TRUE(claWindowsOneInstance::PrivateFolder(link, &why).isEmpty());
  EXPECT_FALSE(why.isEmpty());
  const QString file = dir.filePath(QStringLiteral("file"));
  QFile(file).open(QIODevice::WriteOnly);
  EXPECT_TRUE(claWindowsOneInstance::PrivateFolder(file).isEmpty());
}

}  // namespace
