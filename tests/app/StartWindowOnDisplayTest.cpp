// The real program on its own X display: the start window with two recent projects as tiles, a
// click on one opens it; the protocol window with DebugMode on; Help > Help on a page of a local
// HTTP server and Help > About; and in the code view an edit saved with Ctrl+S is in the file,
// while Edit > Undo right after the view filled takes nothing back.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the runs in.
#include "AutosaveSite.h"
#include "HelpPageServer.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claPreferences.h"
#include "claProjectFile.h"
#include "claTestTools.h"
#include "claXvfbSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

constexpr int kWindowMs = 30000;
constexpr int kExitMs = 20000;
const QString kProgram = QStringLiteral(SOLVANTO_EXECUTABLE);

class StartWindowOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    const QStringList missing = claXvfbSession::MissingTools();
    SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
    QString error;
    ASSERT_TRUE(mSession.Start(&error)) << error.toStdString();
  }

  // A site whose start page holds `snippets` of the user's code, saved by the program's writer.
  QString SaveSite(const QString& name, const QStringList& snippets = {}) {
    auto project = MakeAutosaveSite(name);
    claPage& page = *project->Page.back();
    for (const QString& code : snippets) {
      auto s = std::make_unique<claCodeSnippet>(std::make_unique<claDynamicVariables>(project.get()));
      s->Dyn().Assign(u"Code", code);
      s->Dyn().Assign(u"Before", QStringLiteral("<head>"));
      page.Snippets().Snippet.push_back(std::move(s));
    }
    const QString file = mSession.FilePath(name);
    EXPECT_EQ(claProjectFile::Save(*project, file, false), claProjectFile::SaveResult::Saved);
    return file;
  }
  static QStringList SnippetsIn(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {QStringLiteral("<unreadable>")};
    claProjectFile::ReadResult read = claProjectFile::Read(in, false, file);
    if (!read.project) return {QStringLiteral("<damaged>")};
    QStringList codes;
    for (const auto& page : read.project->Page)
      if (page)
        for (const auto& s : page->Snippets().Snippet) codes << s->Dyn().GetString(u"Code");
    return codes;
  }
  void WriteRecent(const QStringList& files) {
    QJsonArray urls;
    for (const QString& f : files) urls.append(QUrl::fromLocalFile(f).toString(QUrl::FullyEncoded));
    const QString store = QDir(mSession.ConfigHome()).filePath(QStringLiteral("Solvanto/Recent Documents.json"));
    QDir().mkpath(QFileInfo(store).absolutePath());
    QFile out(store);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(urls).toJson());
  }
  // The program's preferences with DebugMode on, in the session's settings folder.
  void DebugModeOn() {
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", mSession.ConfigHome().toUtf8());
    {
      // The tests' application object is the program's: its version names the same file.
      claPreferences prefs(QStringLiteral("Solvanto"), QCoreApplication::applicationVersion());
      prefs.DebugMode = true;
      EXPECT_TRUE(prefs.Save());
    }
    qputenv("XDG_CONFIG_HOME", old);
  }

  QProcess* Start(const QStringList& arguments = {}) { return mSession.Launch(kProgram, arguments); }
  std::optional<claX11Window> WaitFor(const std::function<bool(const claX11Window&)>& match) {
    return mSession.WaitForWindow(match, kWindowMs);
  }
  std::string State(QProcess* program) {
    const QString state = claXvfbSession::Describe(mSession.Windows()) + QStringLiteral("\noutput: ") +
                          QString::fromLocal8Bit(claXvfbSession::Output(program));
    return state.toStdString();
  }
  void Screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("SOLVANTO_XVFB_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    EXPECT_TRUE(mSession.Screenshot(QDir(folder).filePath(name + QStringLiteral(".png"))));
  }
  bool Gone(qint64 pid, const std::function<bool(const claX11Window&)>& match) {
    return mSession.WaitForWindows(
        [&](const std::vector<claX11Window>& all) {
          for (const claX11Window& w : all)
            if (w.pid == pid && match(w)) return false;
          return true;
        },
        kWindowMs);
  }

  claXvfbSession mSession;
};

bool Named(const claX11Window& w, qint64 pid, const QString& name) {
  return w.pid == pid && !w.IsDialog() && w.name == name;
}

}  // namespace

TEST_F(StartWindowOnDisplay, TwoRecentProjectsShowAsTilesAndAClickOpensOne) {
  const QString first = SaveSite(QStringLiteral("first.svp"));
  const QString second = SaveSite(QStringLiteral("second.svp"));
  WriteRecent({first, second});
  DebugModeOn();
  QProcess* program = Start();
  const qint64 pid = program->processId();
  const auto start = WaitFor([&](const claX11Window& w) { return Named(w, pid, QStringLiteral("Solvanto")); });
  ASSERT_TRUE(start) << State(program);
  const auto protocol =
      WaitFor([&](const claX11Window& w) { return w.pid == pid && w.name.startsWith(QStringLiteral("Protocol")); });
  EXPECT_TRUE(protocol) << "DebugMode on: the start-up's line shows in the protocol window\n" << State(program);
  QThread::msleep(1500);
  Screenshot(QStringLiteral("start-window"));

  // The first recent tile: content (407, 205), below the menu bar.
  ASSERT_TRUE(mSession.Focus(*start));
  ASSERT_TRUE(mSession.Click(*start, 407 + 120, 205 + 60));
  const auto document = WaitFor([&](const claX11Window& w) {
    return w.pid == pid && !w.IsDialog() && w.name.startsWith(QStringLiteral("first.svp"));
  });
  ASSERT_TRUE(document) << State(program);
  EXPECT_TRUE(Gone(pid, [](const claX11Window& w) { return w.name == QStringLiteral("Solvanto") && !w.IsDialog(); }))
      << "the start window goes\n" << State(program);
  Screenshot(QStringLiteral("recent-opened"));
  ASSERT_TRUE(mSession.Focus(*document));
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+q")));
  EXPECT_EQ(claXvfbSession::WaitForExit(program, kExitMs), 0) << State(program);
}

TEST_F(StartWindowOnDisplay, HelpShowsAServedPageAndAboutTheVersion) {
  // A data folder of links to the program's, with a language file whose help address is the
  // local server's page.
  HelpPageServer server("Served Help Page");
  ASSERT_TRUE(server.Ready()) << "python3 is needed for the help server";

  const QDir data(QStringLiteral(SOLVANTO_DATA_FOLDER));
  const QString own = mSession.FilePath(QStringLiteral("data"));
  ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/Multilingual/01 en")));
  for (const QString& entry : data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
    if (entry != QLatin1String("Multilingual")) ASSERT_TRUE(QFile::link(data.filePath(entry), own + '/' + entry));
  QFile::link(data.filePath(QStringLiteral("Multilingual/languages.txt")), own + QStringLiteral("/Multilingual/languages.txt"));
  QFile::link(data.filePath(QStringLiteral("Multilingual/02 de")), own + QStringLiteral("/Multilingual/02 de"));
  QFile english(data.filePath(QStringLiteral("Multilingual/01 en/strings.txt")));
  ASSERT_TRUE(english.open(QIODevice::ReadOnly));
  QByteArray strings = english.readAll();
  const QByteArray served = "HelpHelpUrl: " + server.Url().toUtf8();
  strings.replace(QByteArray("HelpHelpUrl: Help/en.html"), served);
  QFile out(own + QStringLiteral("/Multilingual/01 en/strings.txt"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(strings);
  out.close();
  qputenv("SOLVANTO_DATA_DIR", own.toUtf8());
  QProcess* program = Start();
  qunsetenv("SOLVANTO_DATA_DIR");
  const qint64 pid = program->processId();
  const auto start = WaitFor([&](const claX11Window& w) { return Named(w, pid, QStringLiteral("Solvanto")); });
  ASSERT_TRUE(start) << State(program);

  ASSERT_TRUE(mSession.Focus(*start));
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+question")));
  // The desktop shows the program's name after a window's own title.
  const auto help = WaitFor([&](const claX11Window& w) {
    return w.pid == pid && !w.IsDialog() && w.name.startsWith(QStringLiteral("Served Help Page"));
  });
  ASSERT_TRUE(help) << "the help window's title follows the served page\n" << State(program);
  QThread::msleep(1000);
  Screenshot(QStringLiteral("help-served"));

  // Help > About: the Help menu is the bar's last; About its last item.
  ASSERT_TRUE(mSession.Focus(*start));
  ASSERT_TRUE(mSession.Click(*start, 20, 10));
  for (const char* key : {"Left", "Up", "Return"}) {
    QThread::msleep(300);
    ASSERT_TRUE(mSession.Key(QString::fromLatin1(key)));
  }
  const auto about =
      WaitFor([&](const claX11Window& w) { return w.pid == pid && w.name.startsWith(QStringLiteral("About Solvanto")); });
  ASSERT_TRUE(about) << State(program);
  QThread::msleep(500);
  Screenshot(QStringLiteral("about"));
  program->kill();
  program->waitForFinished();
}

// The code view in the real program: Ctrl+K shows it, typed code at the end is a snippet of its
// own, Ctrl+S keeps it in the file; Ctrl+Z right after the fill, then the design page, keeps every
// snippet and leaves nothing to save.
TEST_F(StartWindowOnDisplay, CodeViewEditsAreSavedAndUndoAfterTheFillKeepsTheSnippets) {
  const QString file = SaveSite(QStringLiteral("code.svp"), {QStringLiteral("<!-- first -->")});
  // Opens the file, shows its code page (Ctrl+K), waits for the page's build and clicks into the
  // code, as a user would.
  const auto openCode = [&](QProcess*& program) {
    program = Start({file});
    const qint64 pid = program->processId();
    const auto window =
        WaitFor([&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name.startsWith("code.svp"); });
    if (!window || !mSession.Focus(*window)) return false;
    QThread::msleep(1000);
    if (!mSession.Key(QStringLiteral("ctrl+k"))) return false;
    QThread::msleep(4000);
    return mSession.Click(*window, 500, 400);
  };
  QProcess* program = nullptr;
  ASSERT_TRUE(openCode(program)) << State(program);
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+End")));
  ASSERT_TRUE(mSession.Type(QStringLiteral("<!--xdo-->")));
  QThread::msleep(500);
  Screenshot(QStringLiteral("code-view-typed"));
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+s")));
  QThread::msleep(1500);
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+q")));
  ASSERT_EQ(claXvfbSession::WaitForExit(program, kExitMs), 0) << "saved: nothing to ask at quit\n" << State(program);
  EXPECT_EQ(SnippetsIn(file), (QStringList{"<!-- first -->", "<!--xdo-->"}));

  ASSERT_TRUE(openCode(program)) << State(program);
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+z")));
  QThread::msleep(300);
  Screenshot(QStringLiteral("code-view-after-undo"));
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+r")));
  QThread::msleep(500);
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+q")));
  ASSERT_EQ(claXvfbSession::WaitForExit(program, kExitMs), 0) << "nothing changed: no question at quit\n" << State(program);
  EXPECT_EQ(SnippetsIn(file), (QStringList{"<!-- first -->", "<!--xdo-->"}));
}
