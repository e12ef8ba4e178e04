// The real program on its own X display, watched and driven from outside as a user would: the
// files named at its start open in titled windows, a later start hands its file to the running
// program, a damaged file shows one message and no window, Open Recent outlives a restart, and
// Ctrl+N makes a document window; one window takes input while another builds under its sheet.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the runs in.
#include "AutosaveSite.h"
#include "Multilingual.h"
#include "claColor.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claShapeFixture.h"
#include "claSiteFixtures.h"
#include "claOnDisplayTest.h"
#include "claTestTools.h"
#include "claXvfbSession.h"
#include "support/claWaitFor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Generous for a loaded machine; the waits end as soon as the window is there.
constexpr int kWindowMs = 30000;
constexpr int kExitMs = 20000;

// The start window's title; a message box carries the program's name too, but is a dialog.
const QString kStartTitle = QStringLiteral("Solvanto");

bool IsStartWindow(const claX11Window& w, qint64 pid) { return w.pid == pid && !w.IsDialog() && w.name == kStartTitle; }

std::vector<claX11Window> WindowsOf(const std::vector<claX11Window>& all, qint64 pid) {
  std::vector<claX11Window> mine;
  for (const claX11Window& w : all)
    if (w.pid == pid) mine.push_back(w);
  return mine;
}

class ProgramOnDisplay : public claOnDisplayTest {
 protected:
  std::optional<claX11Window> WaitForDocument(const QString& fileName, QProcess* program) {
    const qint64 pid = program->processId();
    return mSession.WaitForWindow([&](const claX11Window& w) { return IsDocumentWindowOf(w, fileName, pid); }, kWindowMs);
  }

  // Presses Return in a message until it is gone: a message mapped before its program takes keys
  // may miss the first press.
  bool Dismiss(const claX11Window& message) {
    const quint64 id = message.id;
    return mSession.PressUntil(
        message, QStringLiteral("Return"),
        [id](const std::vector<claX11Window>& all) {
          for (const claX11Window& w : all)
            if (w.id == id) return false;
          return true;
        },
        kWindowMs);
  }

  // Quits through the menu's shortcut in `window`, as a user would, and waits for the end.
  void Quit(QProcess* program, const claX11Window& window) {
    ASSERT_TRUE(mSession.Key(window, QStringLiteral("ctrl+q"))) << mSession.InputFailure().toStdString();
    EXPECT_EQ(claXvfbSession::WaitForExit(program, kExitMs), 0) << State(program);
  }
};

TEST_F(ProgramOnDisplay, AFileNamedAtTheStartOpensInAWindowTitledWithItsName) {
  const QString file = SaveSite(QStringLiteral("site.svp"));
  QProcess* program = Start({file});
  const auto window = WaitForDocument(QStringLiteral("site.svp"), program);
  ASSERT_TRUE(window) << State(program);
  EXPECT_EQ(window->wmClass, QStringLiteral("Solvanto"));
  Screenshot(QStringLiteral("opened-at-start"));
  // The document stands in for the start window, which never shows.
  std::vector<claX11Window> windows = mSession.Windows();
  for (const claX11Window& w : windows) EXPECT_FALSE(IsStartWindow(w, program->processId())) << State(program);
  EXPECT_TRUE(claXvfbSession::IsRunning(program)) << State(program);
}

TEST_F(ProgramOnDisplay, ASecondStartHandsItsFileToTheRunningProgramAndEnds) {
  const QString site = SaveSite(QStringLiteral("site.svp"));
  const QString other = SaveSite(QStringLiteral("other.svp"));
  QProcess* first = Start({site});
  ASSERT_TRUE(WaitForDocument(QStringLiteral("site.svp"), first)) << State(first);

  QProcess* second = Start({other});
  const qint64 secondPid = second->processId();
  EXPECT_EQ(claXvfbSession::WaitForExit(second, kExitMs), 0) << claXvfbSession::Output(second).toStdString();
  // The running program opens it, in a window of its own; the first file's stays.
  const auto window = WaitForDocument(QStringLiteral("other.svp"), first);
  ASSERT_TRUE(window) << State(first);
  std::vector<claX11Window> windows = mSession.Windows();
  EXPECT_TRUE(WindowsOf(windows, secondPid).empty()) << State(first);
  int documents = 0;
  for (const claX11Window& w : WindowsOf(windows, first->processId()))
    if (IsDocumentWindowOf(w, QStringLiteral("site.svp"), first->processId()) ||
        IsDocumentWindowOf(w, QStringLiteral("other.svp"), first->processId()))
      ++documents;
  EXPECT_EQ(documents, 2) << State(first);
  EXPECT_TRUE(claXvfbSession::IsRunning(first)) << State(first);
}

// A file that is no project of ours, or one this version cannot read, named at the start.
struct BadFile {
  const char* name;
  // Makes the file's bytes from a valid project file's.
  QByteArray (*damage)(const QByteArray& valid);
};

const BadFile kBadFiles[] = {
    // The header reads, the body ends half-way: the load job fails after the window was made.
    {"truncated", [](const QByteArray& valid) { return valid.left(valid.size() / 2); }},
    {"foreign", [](const QByteArray&) { return QByteArray("<html><body>no project</body></html>\n"); }},
    {"newer",
     [](const QByteArray& valid) {
       // The format version follows the header text (a Pascal string); big-endian.
       QByteArray bytes = valid;
       const int at = 1 + int(quint8(bytes.at(0)));
       const qint32 newer = claProjectFile::kFormatVersion + 1;
       for (int i = 0; i < 4; ++i) bytes[at + i] = char((newer >> (8 * (3 - i))) & 0xff);
       return bytes;
     }},
};

void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

class ProgramOnDisplayBadFile : public ProgramOnDisplay, public ::testing::WithParamInterface<BadFile> {};

TEST_P(ProgramOnDisplayBadFile, GivesOneMessageAndNoDocumentWindow) {
  const QString valid = SaveSite(QStringLiteral("valid.svp"));
  QFile source(valid);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QString file = mSession.FilePath(QStringLiteral("bad.svp"));
  QFile bad(file);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(GetParam().damage(source.readAll()));
  bad.close();

  // The message this test is about names the file.
  mSession.ExpectBox(QStringLiteral("\"bad.svp\""));
  QProcess* program = Start({file});
  const qint64 pid = program->processId();
  // The load's progress sheet is a dialog too, and a slow run shows it for a while before the
  // message: the message is the box the program says it shows, once its window is on the screen.
  const auto boxesOfProgram = [&] {
    std::vector<claDisplayBoxWarden::Box> boxes;
    for (const claDisplayBoxWarden::Box& box : mSession.Boxes()->Open())
      if (box.pid == pid) boxes.push_back(box);
    return boxes;
  };
  std::vector<claX11Window> windows;
  std::optional<claX11Window> message;
  ASSERT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claDisplayBoxWarden::Box& box : boxesOfProgram())
          for (const claX11Window& w : all)
            if (w.id == box.window) message = w;
        return message.has_value();
      },
      kWindowMs, &windows))
      << State(program);
  Screenshot(QStringLiteral("bad-file-") + QString::fromLatin1(GetParam().name));
  for (const claX11Window& w : WindowsOf(windows, pid))
    EXPECT_FALSE(w.name.startsWith(QStringLiteral("bad.svp"))) << "a half-open window\n" << State(program);
  EXPECT_EQ(boxesOfProgram().size(), 1u) << State(program);
  EXPECT_EQ(message->name, QStringLiteral("Solvanto"));

  // Read and dismissed, the message leaves the start window: the program never runs on without a
  // window, and nothing opened for the file.
  ASSERT_TRUE(Dismiss(*message)) << State(program);
  const auto start = mSession.WaitForWindow([&](const claX11Window& w) { return IsStartWindow(w, pid); }, kWindowMs);
  ASSERT_TRUE(start) << State(program);
  // A second message would come right after the first and take the keyboard: once the program
  // says no other of its windows has it, none is there.
  EXPECT_TRUE(mSession.WaitForNoOtherFocus(program, *start, kWindowMs)) << mSession.InputFailure().toStdString();
  for (const claX11Window& w : WindowsOf(mSession.Windows(), pid)) {
    EXPECT_FALSE(w.IsDialog()) << "a second message\n" << State(program);
    EXPECT_FALSE(w.name.startsWith(QStringLiteral("bad.svp"))) << State(program);
  }
  EXPECT_EQ(mSession.Boxes()->Reported().size(), 1u) << "one message, and no other";
  EXPECT_TRUE(claXvfbSession::IsRunning(program)) << State(program);
}

INSTANTIATE_TEST_SUITE_P(Files, ProgramOnDisplayBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(ProgramOnDisplay, OpenRecentOutlivesARestartAndDropsFilesDeletedMeanwhile) {
  const QString one = SaveSite(QStringLiteral("one.svp"));
  const QString two = SaveSite(QStringLiteral("two.svp"));
  QProcess* first = Start({one, two});
  ASSERT_TRUE(WaitForDocument(QStringLiteral("one.svp"), first)) << State(first);
  const auto window = WaitForDocument(QStringLiteral("two.svp"), first);
  ASSERT_TRUE(window) << State(first);
  Quit(first, *window);

  const QString store = QDir(mSession.ConfigHome()).filePath(QStringLiteral("Solvanto/Recent Documents.json"));
  auto recent = [&store] {
    QFile f(store);
    if (!f.open(QIODevice::ReadOnly)) return QStringList();
    QStringList files;
    for (const QJsonValue& url : QJsonDocument::fromJson(f.readAll()).array()) files << QUrl(url.toString()).toLocalFile();
    return files;
  };
  const QStringList before = recent();
  ASSERT_EQ(before.size(), 2) << before.join(u' ').toStdString();
  EXPECT_TRUE(before.contains(one) && before.contains(two)) << before.join(u' ').toStdString();

  // The newest entry goes: the menu's first entry must then be the other file.
  const QString gone = before.first();
  const QString kept = before.last();
  ASSERT_TRUE(QFile::remove(gone));
  QProcess* next = Start();
  const qint64 pid = next->processId();
  const auto start = mSession.WaitForWindow([&](const claX11Window& w) { return IsStartWindow(w, pid); }, kWindowMs);
  ASSERT_TRUE(start) << State(next);
  EXPECT_EQ(recent(), QStringList{kept}) << "the start-up rewrites the list without the deleted file";

  // File > Open Recent > first entry: the kept file opens. Had the deleted file stayed in the
  // menu, it would be that entry, and a message would come instead.
  const auto menusOpen = [&](size_t count) {
    return mSession.WaitForWindows(
        [&](const std::vector<claX11Window>& all) {
          size_t menus = 0;
          for (const claX11Window& w : all) menus += w.pid == pid && w.IsMenu();
          return menus == count;
        },
        kWindowMs);
  };
  ASSERT_TRUE(mSession.Click(*start, 20, 10)) << mSession.InputFailure().toStdString();  // "File" on the menu bar
  ASSERT_TRUE(menusOpen(1)) << State(next);
  for (const char* key : {"Down", "Down", "Down", "Right"}) ASSERT_TRUE(mSession.Key(*start, QString::fromLatin1(key)));
  ASSERT_TRUE(menusOpen(2)) << "Open Recent did not open\n" << State(next);
  ASSERT_TRUE(mSession.Key(*start, QStringLiteral("Return"))) << mSession.InputFailure().toStdString();
  const QString keptName = QFileInfo(kept).fileName();
  ASSERT_TRUE(WaitForDocument(keptName, next)) << State(next);
  for (const claX11Window& w : WindowsOf(mSession.Windows(), pid)) EXPECT_FALSE(w.IsDialog()) << State(next);
}

// A pipe chosen in File > Open is refused by what it is, at once: reading its header used to wait
// for a writer with every window frozen. The program then takes the next action (Ctrl+N) as ever.
TEST_F(ProgramOnDisplay, APipeChosenInFileOpenIsRefusedAtOnceAndTheProgramGoesOn) {
  const QString pipe = mSession.FilePath(QStringLiteral("pipe.svp"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  QProcess* program = Start();
  const qint64 pid = program->processId();
  const auto start = mSession.WaitForWindow([&](const claX11Window& w) { return IsStartWindow(w, pid); }, kWindowMs);
  ASSERT_TRUE(start) << State(program);
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  const QString told = Multilingual::GetString(QStringLiteral("AppCommandLineNotRegularFile"), pipe);

  // The message that refuses the pipe: it comes, says what the pipe is, and goes with Return.
  const auto refused = [&](const char* how) {
    SCOPED_TRACE(how);
    const auto message = mSession.WaitForFocused(
        [&](const claX11Window& w) { return w.pid == pid && w.IsDialog() && w.name == QStringLiteral("Solvanto"); },
        kWindowMs);
    ASSERT_TRUE(message) << mSession.InputFailure().toStdString() << State(program);
    EXPECT_TRUE(mSession.WaitForFocusIn(program, *message, [&](const QJsonObject& focus) {
      return focus.value(QStringLiteral("message")).toString().contains(told);
    })) << mSession.InputFailure().toStdString() << State(program);
    ASSERT_TRUE(Dismiss(*message)) << State(program);
  };

  ASSERT_TRUE(mSession.Key(*start, QStringLiteral("ctrl+o"))) << mSession.InputFailure().toStdString();
  const auto chooser = mSession.WaitForFocused(
      [&](const claX11Window& w) { return w.pid == pid && w.IsDialog(); }, kWindowMs);
  ASSERT_TRUE(chooser) << mSession.InputFailure().toStdString() << State(program);
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *chooser, [](const QJsonObject& focus) {
    return focus.value(QStringLiteral("widget")).toString() == QStringLiteral("QLineEdit");
  })) << mSession.InputFailure().toStdString() << State(program);
  ASSERT_TRUE(mSession.Type(*chooser, pipe)) << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.Key(*chooser, QStringLiteral("Return"))) << mSession.InputFailure().toStdString();
  refused("File > Open");

  ASSERT_TRUE(mSession.Key(*start, QStringLiteral("ctrl+n"))) << mSession.InputFailure().toStdString();
  EXPECT_TRUE(mSession.WaitForWindow(
      [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("Untitled 1"), pid); }, kWindowMs))
      << "the program took no action after the pipe\n" << State(program);
}

TEST_F(ProgramOnDisplay, CtrlNOpensANewDocumentWindow) {
  QProcess* program = Start();
  const qint64 pid = program->processId();
  const auto start = mSession.WaitForWindow([&](const claX11Window& w) { return IsStartWindow(w, pid); }, kWindowMs);
  ASSERT_TRUE(start) << State(program);
  ASSERT_TRUE(mSession.Key(*start, QStringLiteral("ctrl+n"))) << mSession.InputFailure().toStdString();
  const auto untitled1 = [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("Untitled 1"), pid); };
  const auto document = mSession.WaitForWindow(untitled1, kWindowMs);
  ASSERT_TRUE(document) << State(program);
  // The new window asks for its design first; Return takes the selected first layout.
  const auto designChooser = [&](const claX11Window& w) {
    return w.pid == pid && w.IsDialog() && w.name.startsWith(QStringLiteral("New Website"));
  };
  const auto chooser = mSession.WaitForWindow(designChooser, kWindowMs);
  ASSERT_TRUE(chooser) << State(program);
  Screenshot(QStringLiteral("design-chooser"));
  ASSERT_TRUE(mSession.Key(*chooser, QStringLiteral("Return"))) << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claX11Window& w : all)
          if (designChooser(w)) return false;
        return true;
      },
      kWindowMs))
      << State(program);
  // The start window goes once a document window is there.
  std::vector<claX11Window> windows;
  EXPECT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claX11Window& w : all)
          if (IsStartWindow(w, pid)) return false;
        return true;
      },
      kWindowMs, &windows))
      << State(program);

  // In a document window the same key makes the next one.
  ASSERT_TRUE(mSession.Key(*document, QStringLiteral("ctrl+n"))) << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.WaitForWindow(
      [&](const claX11Window& w) { return IsDocumentWindowOf(w, QStringLiteral("Untitled 2"), pid); }, kWindowMs))
      << State(program);
  Screenshot(QStringLiteral("ctrl-n"));
  // Its chooser, cancelled, takes the second window with it.
  const auto secondChooser = mSession.WaitForWindow(designChooser, kWindowMs);
  ASSERT_TRUE(secondChooser) << State(program);
  ASSERT_TRUE(mSession.Key(*secondChooser, QStringLiteral("Escape"))) << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claX11Window& w : all)
          if (IsDocumentWindowOf(w, QStringLiteral("Untitled 2"), pid) || designChooser(w)) return false;
        return true;
      },
      kWindowMs))
      << State(program);
  int documents = 0;
  for (const claX11Window& w : WindowsOf(mSession.Windows(), pid))
    if (!w.IsDialog() && w.name.startsWith(QStringLiteral("Untitled "))) ++documents;
  EXPECT_EQ(documents, 1) << State(program);
}

// Pages enough that a build of the site takes seconds: folders of five pages below the start
// page, each page an area with boxes and a photo at a size of its own, which the build scales the
// project's one large picture to.
QString SaveBigSite(const QString& file, int pages) {
  claProject project;
  QImage photo(2400, 1600, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < photo.width(); ++x) line[x] = qRgb((x * 7 + y) & 255, (y * 5 + (x ^ y)) & 255, (x + y * 3) & 255);
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "JPEG", 85);
  const qint64 photoId = project.Media().InsertMedia(jpeg, QStringLiteral("photo.jpg"), photo, QString());

  claPage* start = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), true);
  const qint64 startId = start->Dyn().GetInt(u"Id");
  qint64 folder = 0;
  for (int n = 0; n < pages; ++n) {
    claPage* page = start;
    if (n > 0 && n % 5 == 1) {
      page = claSiteFixtures::AddPage(project, startId, QStringLiteral("folder_%1").arg(n),
                                      QStringLiteral("Folder %1").arg(n), true);
      folder = page->Dyn().GetInt(u"Id");
    } else if (n > 0) {
      page = claSiteFixtures::AddPage(project, folder, QStringLiteral("page_%1").arg(n), QStringLiteral("Page %1").arg(n));
    }
    claPageArea* area = claSiteFixtures::AddArea(project, *page, 1000, 900);
    for (int i = 0; i < 4; ++i)
      claSiteFixtures::AddItem(project, *area, 0, 20 + 240 * i, 20, 220, 80, claColor(60 * i, 100, 200 - 40 * i));
    claDynamicVariables& picture =
        claShapeFixture::Add(project, *area, QStringLiteral("Picture"), 20, 120, 400 + n % 500, 300 + n % 300)->Dyn();
    picture.Assign(u"FileId", photoId);
    picture.Assign(u"HasPicture", true);
    picture.Assign(u"OrginalWidth", qint64(photo.width()));
    picture.Assign(u"OrginalHeight", qint64(photo.height()));
  }
  return claProjectFile::Save(project, file, false) == claProjectFile::SaveResult::Saved ? file : QString();
}

// A window of the program's whose title shows `fileName`, in `windows`.
bool HasDocumentWindow(const std::vector<claX11Window>& windows, quint64 id, const QString& fileName) {
  for (const claX11Window& w : windows)
    if (w.id == id && !w.IsDialog() && w.name.startsWith(fileName)) return true;
  return false;
}

TEST_F(ProgramOnDisplay, WhileOneDocumentBuildsUnderItsSheetAnotherDocumentWindowTakesInput) {
  // Some seconds of building here; the checks below need a small part of that, which on a busy
  // machine can be a second or two of key round trips while the build has all the cores.
  // SOLVANTO_BIG_PAGES sets another number of pages.
  const int pages = qEnvironmentVariableIsSet("SOLVANTO_BIG_PAGES") ? qEnvironmentVariableIntValue("SOLVANTO_BIG_PAGES") : 2400;
  const QString big = SaveBigSite(mSession.FilePath(QStringLiteral("big.svp")), pages);
  ASSERT_FALSE(big.isEmpty());
  const QString small = SaveSite(QStringLiteral("small.svp"));
  QProcess* program = Start({big, small});
  const qint64 pid = program->processId();
  const auto bigWindow = WaitForDocument(QStringLiteral("big.svp"), program);
  ASSERT_TRUE(bigWindow) << State(program);
  ASSERT_TRUE(WaitForDocument(QStringLiteral("small.svp"), program)) << State(program);

  // View > Preview builds the whole site under a sheet over its window. (Showing the preview may
  // give the window a new X window: it is found by its title each time.)
  ASSERT_TRUE(mSession.Key(*bigWindow, QStringLiteral("ctrl+b"))) << mSession.InputFailure().toStdString();
  const auto dialogOver = [pid](const std::vector<claX11Window>& all, const QString& fileName) -> const claX11Window* {
    for (const claX11Window& w : all)
      if (w.pid == pid && w.IsDialog() && w.transientFor && HasDocumentWindow(all, w.transientFor, fileName)) return &w;
    return nullptr;
  };
  std::vector<claX11Window> windows;
  ASSERT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) { return dialogOver(all, QStringLiteral("big.svp")) != nullptr; },
      kWindowMs, &windows))
      << State(program);

  // The other window answers its keys meanwhile: File > Save As opens its dialog over it.
  std::optional<claX11Window> smallWindow;
  for (const claX11Window& w : windows)
    if (IsDocumentWindowOf(w, QStringLiteral("small.svp"), pid)) smallWindow = w;
  ASSERT_TRUE(smallWindow) << State(program);
  ASSERT_TRUE(mSession.Key(*smallWindow, QStringLiteral("ctrl+shift+s"))) << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) { return dialogOver(all, QStringLiteral("small.svp")) != nullptr; },
      kWindowMs, &windows))
      << State(program);
  Screenshot(QStringLiteral("input-beside-a-build"));
  const claX11Window saveAs = *dialogOver(windows, QStringLiteral("small.svp"));
  // Any sheet over the big window: the fit of its frames and the build each show their own.
  const bool building = dialogOver(windows, QStringLiteral("big.svp")) != nullptr;
  EXPECT_TRUE(building) << "the build ended before the other window was tried; make the site bigger\n" << State(program);

  ASSERT_TRUE(mSession.Key(saveAs, QStringLiteral("Escape"))) << mSession.InputFailure().toStdString();
  // The build goes on to its end and shows its page; nothing was saved. The whole build of the
  // big site is waited for: on a busy machine it takes many times what it takes on a quiet one.
  EXPECT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claX11Window& w : all)
          if (w.pid == pid && w.IsDialog()) return false;
        for (const claX11Window& w : all)
          if (IsDocumentWindowOf(w, QStringLiteral("big.svp - Home"), pid)) return true;
        return false;
      },
      kPublishRun.ms, &windows))
      << "waited for the build's end and its page shown\n" << State(program);
  EXPECT_EQ(QDir(mSession.FilePath(QString())).entryList(QDir::Files), QStringList({"big.svp", "small.svp"}));
}

}  // namespace
