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
#include "claOnDisplayTest.h"
#include "claWaitFor.h"
#include "claXvfbSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonObject>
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

class StartWindowOnDisplay : public claOnDisplayTest {
 protected:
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

  // `window` once it holds the input focus and the program says the keyboard is in one of its
  // widgets that `widget` accepts (any, when not given).
  ::testing::AssertionResult Ready(QProcess* program, const claX11Window& window,
                                   const std::function<bool(const QJsonObject&)>& widget = {}) {
    if (mSession.Focus(window, kWindowMs) && mSession.WaitForFocusIn(program, window, widget, kWindowMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mSession.InputFailure().toStdString() << "\n" << State(program);
  }
  ::testing::AssertionResult Sent(bool sent) {
    return sent ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << mSession.InputFailure().toStdString();
  }
  std::optional<claX11Window> WaitFor(const std::function<bool(const claX11Window&)>& match) {
    return mSession.WaitForWindow(match, kWindowMs);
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
  ASSERT_TRUE(Ready(program, *start));
  Screenshot(QStringLiteral("start-window"));

  // The first recent tile: content (407, 205), below the menu bar.
  ASSERT_TRUE(Sent(mSession.Click(*start, 407 + 120, 205 + 60)));
  const auto document = WaitFor([&](const claX11Window& w) {
    return w.pid == pid && !w.IsDialog() && w.name.startsWith(QStringLiteral("first.svp"));
  });
  ASSERT_TRUE(document) << State(program);
  EXPECT_TRUE(Gone(pid, [](const claX11Window& w) { return w.name == QStringLiteral("Solvanto") && !w.IsDialog(); }))
      << "the start window goes\n" << State(program);
  Screenshot(QStringLiteral("recent-opened"));
  ASSERT_TRUE(Sent(mSession.Key(*document, QStringLiteral("ctrl+q"))));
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

  ASSERT_TRUE(Ready(program, *start));
  ASSERT_TRUE(Sent(mSession.Key(*start, QStringLiteral("ctrl+question"))));
  // The desktop shows the program's name after a window's own title.
  const auto help = WaitFor([&](const claX11Window& w) {
    return w.pid == pid && !w.IsDialog() && w.name.startsWith(QStringLiteral("Served Help Page"));
  });
  ASSERT_TRUE(help) << "the help window's title follows the served page\n" << State(program);
  Screenshot(QStringLiteral("help-served"));

  // Help > About: the Help menu is the bar's last; About its last item. Each key goes once the
  // menu it is for is open.
  const auto menu = [&](quint64 other) {
    return WaitFor([&](const claX11Window& w) { return w.pid == pid && w.IsMenu() && w.id != other; });
  };
  ASSERT_TRUE(Sent(mSession.Click(*start, 20, 10)));
  const auto file = menu(0);
  ASSERT_TRUE(file) << "the File menu did not open\n" << State(program);
  ASSERT_TRUE(Sent(mSession.Key(*start, QStringLiteral("Left"))));
  ASSERT_TRUE(menu(file->id)) << "the Help menu did not open\n" << State(program);
  ASSERT_TRUE(Sent(mSession.Key(*start, QStringLiteral("Up"))));
  ASSERT_TRUE(Sent(mSession.Key(*start, QStringLiteral("Return"))));
  const auto about =
      WaitFor([&](const claX11Window& w) { return w.pid == pid && w.name.startsWith(QStringLiteral("About Solvanto")); });
  ASSERT_TRUE(about) << State(program);
  Screenshot(QStringLiteral("about"));
  program->kill();
  program->waitForFinished();
}

// The code view in the real program: Ctrl+K shows it, typed code at the end is a snippet of its
// own, Ctrl+S keeps it in the file; Ctrl+Z right after the fill, then the design page, keeps every
// snippet and leaves nothing to save.
TEST_F(StartWindowOnDisplay, CodeViewEditsAreSavedAndUndoAfterTheFillKeepsTheSnippets) {
  const QString file = SaveSite(QStringLiteral("code.svp"), {QStringLiteral("<!-- first -->")});
  // Opens the file, shows its code page (Ctrl+K) and clicks into the code, as a user would, until
  // the program says the code field has the keyboard and holds the page's built code.
  const auto inCode = [](const QJsonObject& focus) {
    return focus["widget"].toString() == QLatin1String("claCodeTextArea") && focus["characters"].toInt() > 0 &&
           !focus["readOnly"].toBool();
  };
  std::optional<claX11Window> window;
  const auto openCode = [&](QProcess*& program) -> ::testing::AssertionResult {
    program = Start({file});
    const qint64 pid = program->processId();
    window = WaitFor([&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name.startsWith("code.svp"); });
    if (!window) return ::testing::AssertionFailure() << "no document window\n" << State(program);
    if (auto ready = Ready(program, *window); !ready) return ready;
    if (!mSession.Key(*window, QStringLiteral("ctrl+k"))) return Sent(false);
    for (QDeadlineTimer deadline(claScaled(kWindowMs)); !deadline.hasExpired();) {
      if (!mSession.Click(*window, 500, 400)) return Sent(false);
      if (mSession.WaitForFocusIn(program, *window, inCode, 3000)) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the code page showed no code to edit: " << mSession.InputFailure().toStdString();
  };
  QProcess* program = nullptr;
  ASSERT_TRUE(openCode(program));
  ASSERT_TRUE(Sent(mSession.Key(*window, QStringLiteral("ctrl+End"))));
  ASSERT_TRUE(Sent(mSession.Type(*window, QStringLiteral("<!--xdo-->"))));
  Screenshot(QStringLiteral("code-view-typed"));
  ASSERT_TRUE(Sent(mSession.Key(*window, QStringLiteral("ctrl+s"))));
  const QStringList typed{"<!-- first -->", "<!--xdo-->"};
  EXPECT_TRUE(::WaitFor([&] { return SnippetsIn(file) == typed; }, kWindowMs, "the typed snippet saved by Ctrl+S"));
  ASSERT_EQ(SnippetsIn(file), typed) << State(program);
  ASSERT_TRUE(Sent(mSession.Key(*window, QStringLiteral("ctrl+q"))));
  ASSERT_EQ(claXvfbSession::WaitForExit(program, kExitMs), 0) << "saved: nothing to ask at quit\n" << State(program);
  EXPECT_EQ(SnippetsIn(file), typed);

  ASSERT_TRUE(openCode(program));
  ASSERT_TRUE(Sent(mSession.Key(*window, QStringLiteral("ctrl+z"))));
  Screenshot(QStringLiteral("code-view-after-undo"));
  ASSERT_TRUE(Sent(mSession.Key(*window, QStringLiteral("ctrl+r"))));
  // Quit once the design page has taken the keyboard back from the code.
  ASSERT_TRUE(Ready(program, *window, [&](const QJsonObject& focus) {
    return focus["widget"].toString() != QLatin1String("claCodeTextArea");
  }));
  ASSERT_TRUE(Sent(mSession.Key(*window, QStringLiteral("ctrl+q"))));
  ASSERT_EQ(claXvfbSession::WaitForExit(program, kExitMs), 0) << "nothing changed: no question at quit\n" << State(program);
  EXPECT_EQ(SnippetsIn(file), (QStringList{"<!-- first -->", "<!--xdo-->"}));
}
