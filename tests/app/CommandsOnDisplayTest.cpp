// The real program on its own X display: a command given to a document window is the window's from
// the instant it is given, whatever the window does next. The first Preview of a window makes its
// web view; Print, Page Setup, Save As and Open open a modal dialog; keys given right after either,
// before a sheet or the dialog shows or in the dialog, are carried out after it (or refused in
// words), never lost.
//
// A key "30 ms after" another is input timed as a user's hand times it; every verdict comes from
// what the test sees afterwards: the file written, the dialog shown, the program ended.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the runs in.
#include "claDocumentOnDisplay.h"
#include "claOnDisplayTest.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSiteFixtures.h"
#include "claWaitFor.h"
#include "claXvfbSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QFileInfo>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace {

constexpr int kWindowMs = 30000;
constexpr int kExitMs = 30000;
// An open, a fit and a preview build of 10,000 pages on a machine four times slower.
constexpr int kJobMs = 240000;

enum class Command { Save, SaveAs, Quit, Undo };

const char* KeysOf(Command command) {
  switch (command) {
    case Command::Save: return "ctrl+s";
    case Command::SaveAs: return "ctrl+shift+s";
    case Command::Quit: return "ctrl+q";
    case Command::Undo: return "ctrl+z";
  }
  return "";
}

const char* NameOf(Command command) {
  switch (command) {
    case Command::Save: return "Save";
    case Command::SaveAs: return "SaveAs";
    case Command::Quit: return "Quit";
    case Command::Undo: return "Undo";
  }
  return "";
}

// What the file is on the disk: a save writes a new file and renames it over the old one.
struct FileState {
  ino_t inode = 0;
  qint64 changedNs = 0;
  bool operator==(const FileState&) const = default;
};

// Whether the window `id` is no longer among `all`.
std::function<bool(const std::vector<claX11Window>&)> Gone(quint64 id) {
  return [id](const std::vector<claX11Window>& all) {
    return std::none_of(all.begin(), all.end(), [id](const claX11Window& w) { return w.id == id; });
  };
}

FileState StateOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
  return {info.st_ino, qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

class CommandsOnDisplay : public claOnDisplayTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(claOnDisplayTest::SetUp());
    WriteSettings();
  }

  // A generated site of `pages` pages saved by the program's own writer.
  QString SaveGeneratedSite(int pages) {
    claProject project;
    claSiteFixtures::BuildGeneratedSite(project, pages, 1, 2);
    const QString file = mSession.FilePath(QStringLiteral("site.svp"));
    EXPECT_EQ(claProjectFile::Save(project, file, false), claProjectFile::SaveResult::Saved);
    return file;
  }

  // Starts the program on `file` and waits until its window is open with the open's fit done, so
  // that the next key starts what it names at once.
  std::optional<claX11Window> Open(const QString& file) {
    mProgram = Start({file});
    const qint64 pid = mProgram->processId();
    const QString name = QFileInfo(file).fileName();
    auto window =
        mSession.WaitForWindow([&](const claX11Window& w) { return IsDocumentWindowOf(w, name, pid); }, kWindowMs);
    if (!window) return window;
    QString why;
    if (!claXvfbSession::WaitForReport(
            mProgram, "solvanto-layout",
            [](const QJsonObject& report) { return report.contains("fitting") && !report.value("fitting").toBool(); },
            kJobMs, &why)) {
      ADD_FAILURE() << "the open's fit did not end: " << why.toStdString();
      return std::nullopt;
    }
    return window;
  }

  qint64 Pid() const { return mProgram->processId(); }


  // A dialog of the program over a window of it titled `name`.
  std::optional<claX11Window> DialogOver(const std::vector<claX11Window>& all, const QString& name) const {
    for (const claX11Window& w : all)
      if (w.pid == Pid() && w.IsDialog() && w.transientFor)
        for (const claX11Window& owner : all)
          if (owner.id == w.transientFor && IsDocumentWindowOf(owner, name, Pid())) return w;
    return std::nullopt;
  }

  std::string State() const { return claOnDisplayTest::State(mProgram); }

  // Waits until `command`, given to the window of `file` (whose state was `before`), has been
  // carried out, or refused in a message; fails naming what is on the screen otherwise.
  void ExpectCarriedOut(Command command, const QString& file, const FileState& before) {
    const QString name = QFileInfo(file).fileName();
    std::vector<claX11Window> seen;
    // A message of the program over its window: a refusal in words, which Return dismisses.
    const auto message = [&](const std::vector<claX11Window>& all) {
      const QString text = claXvfbSession::LastReport(mProgram, "solvanto-focus").value(QStringLiteral("message")).toString();
      if (text.isEmpty()) return false;
      for (const claX11Window& w : all)
        if (w.pid == Pid() && w.IsDialog() && w.name == QStringLiteral("Solvanto")) return true;
      return false;
    };
    switch (command) {
      case Command::Save: {
        const bool done = mSession.WaitForWindows(
            [&](const std::vector<claX11Window>& all) {
              if (message(all)) return true;
              const FileState now = StateOf(file);
              if (now == before || now.inode == 0) return false;
              // The saved window's title loses its changed mark.
              for (const claX11Window& w : all)
                if (IsDocumentWindowOf(w, name, Pid()) && !w.name.contains(u'*')) return true;
              return false;
            },
            kJobMs, &seen);
        ASSERT_TRUE(done) << "Save was neither carried out nor refused\n" << State();
        // The document opened unchanged: Save has nothing to write and says so, naming itself.
        if (message(seen)) EXPECT_TRUE(RefusalNames(QStringLiteral("Save"))) << State();
        break;
      }
      case Command::SaveAs: {
        std::optional<claX11Window> chooser;
        const bool shown = mSession.WaitForWindows(
            [&](const std::vector<claX11Window>& all) {
              chooser = DialogOver(all, name);
              // The build's sheet is a dialog over the window too; the chooser is titled.
              return chooser && chooser->name != QStringLiteral("Solvanto");
            },
            kJobMs, &seen);
        ASSERT_TRUE(shown) << "Save As showed no file chooser\n" << State();
        mSession.ScreenshotIfAsked(QStringLiteral("save-as-after-first-preview"));
        ASSERT_TRUE(mSession.Key(*chooser, QStringLiteral("Escape"))) << mSession.InputFailure().toStdString();
        EXPECT_TRUE(mSession.WaitForWindows(Gone(chooser->id), kWindowMs)) << State();
        EXPECT_EQ(StateOf(file), before) << "a cancelled Save As wrote nothing";
        break;
      }
      case Command::Quit:
        // The document is unchanged: the quit asks nothing and the program ends.
        EXPECT_EQ(claXvfbSession::WaitForExit(mProgram, kJobMs), 0) << "Quit did not end the program\n" << State();
        break;
      case Command::Undo:
        // Nothing to undo: the command is refused in words.
        ASSERT_TRUE(mSession.WaitForWindows(message, kJobMs, &seen)) << "Undo was neither done nor refused\n" << State();
        EXPECT_TRUE(RefusalNames(QStringLiteral("Undo"))) << State();
        break;
    }
  }

  // Declares the boxes that `command` may show as the row's own: Save and Undo, with nothing to do
  // in the unchanged document, refuse in words; Save As shows its chooser.
  void ExpectBoxesOf(Command command) {
    switch (command) {
      case Command::Save: mSession.ExpectBox(QStringLiteral("\"Save\" was not carried out")); break;
      case Command::Undo: mSession.ExpectBox(QStringLiteral("\"Undo\" was not carried out")); break;
      case Command::SaveAs: mSession.ExpectBox(QStringLiteral("QFileDialog")); break;
      case Command::Quit: break;
    }
  }

  // Whether the message up last says that the command captioned `caption` was not carried out.
  bool RefusalNames(const QString& caption) const {
    const QString text = claXvfbSession::LastReport(mProgram, "solvanto-focus").value(QStringLiteral("message")).toString();
    return text.contains(QLatin1Char('"') + caption + QLatin1Char('"'));
  }

  QProcess* mProgram = nullptr;
};

struct FirstPreviewCase {
  int pages;
  Command command;
  int afterMs;  // after Ctrl+B
};

std::string CaseName(const ::testing::TestParamInfo<FirstPreviewCase>& info) {
  return std::string(NameOf(info.param.command)) + std::to_string(info.param.afterMs) + "msAfterPreviewOf" +
         std::to_string(info.param.pages) + "Pages";
}

class CommandsAfterTheFirstPreview : public CommandsOnDisplay,
                                     public ::testing::WithParamInterface<FirstPreviewCase> {};

}  // namespace

// The window has never previewed: Ctrl+B makes its web view while the build starts, and the key
// given right after it is held and carried out once the preview shows.
TEST_P(CommandsAfterTheFirstPreview, IsCarriedOutAfterTheBuild) {
  const FirstPreviewCase c = GetParam();
  const QString file = SaveGeneratedSite(c.pages);
  ASSERT_FALSE(file.isEmpty());
  const auto window = Open(file);
  ASSERT_TRUE(window) << State();
  const FileState before = StateOf(file);
  ASSERT_NE(before.inode, ino_t(0));
  ExpectBoxesOf(c.command);

  claXvfbSession::Gesture keys;
  keys.Key(QStringLiteral("ctrl+b"));
  if (c.afterMs > 0) keys.Pause(c.afterMs);
  keys.Key(QString::fromLatin1(KeysOf(c.command)));
  ASSERT_TRUE(mSession.Pointer(*window, keys)) << mSession.InputFailure().toStdString();
  ExpectCarriedOut(c.command, file, before);
}

INSTANTIATE_TEST_SUITE_P(
    GivenAfterCtrlB, CommandsAfterTheFirstPreview,
    ::testing::Values(FirstPreviewCase{2000, Command::Save, 0}, FirstPreviewCase{2000, Command::Save, 30},
                      FirstPreviewCase{2000, Command::Save, 130}, FirstPreviewCase{2000, Command::SaveAs, 0},
                      FirstPreviewCase{2000, Command::SaveAs, 30}, FirstPreviewCase{2000, Command::SaveAs, 130},
                      FirstPreviewCase{2000, Command::Quit, 0}, FirstPreviewCase{2000, Command::Quit, 30},
                      FirstPreviewCase{2000, Command::Quit, 130}, FirstPreviewCase{10000, Command::Save, 0},
                      FirstPreviewCase{10000, Command::Save, 30}, FirstPreviewCase{10000, Command::Save, 130},
                      FirstPreviewCase{10000, Command::SaveAs, 0}, FirstPreviewCase{10000, Command::SaveAs, 30},
                      FirstPreviewCase{10000, Command::SaveAs, 130}, FirstPreviewCase{10000, Command::Quit, 0},
                      FirstPreviewCase{10000, Command::Quit, 30}, FirstPreviewCase{10000, Command::Quit, 130}),
    CaseName);


namespace {

// Once the dialog is seen on the display: the key goes to the dialog itself.
constexpr int kOnceShown = -1;

// The commands that open a modal dialog over the window.
enum class Opener { Print, PageSetup, SaveAs, Open };

const char* KeysOf(Opener opener) {
  switch (opener) {
    case Opener::Print: return "ctrl+p";
    case Opener::PageSetup: return "ctrl+shift+p";
    case Opener::SaveAs: return "ctrl+shift+s";
    case Opener::Open: return "ctrl+o";
  }
  return "";
}

// The class of the opener's dialog, as the box log names it.
const char* DialogOf(Opener opener) {
  switch (opener) {
    case Opener::Print: return "QPrintDialog";
    case Opener::PageSetup: return "QPageSetupDialog";
    case Opener::SaveAs:
    case Opener::Open: return "QFileDialog";
  }
  return "";
}

const char* NameOf(Opener opener) {
  switch (opener) {
    case Opener::Print: return "Print";
    case Opener::PageSetup: return "PageSetup";
    case Opener::SaveAs: return "SaveAs";
    case Opener::Open: return "Open";
  }
  return "";
}

struct AsADialogOpensCase {
  Opener opener;
  Command command;
  int afterMs;  // after the opener's keys; kOnceShown: given in the dialog once it is seen
};

std::string DialogCaseName(const ::testing::TestParamInfo<AsADialogOpensCase>& info) {
  const AsADialogOpensCase& c = info.param;
  if (c.afterMs == kOnceShown) return std::string(NameOf(c.command)) + "InTheShownDialogOf" + NameOf(c.opener);
  return std::string(NameOf(c.command)) + std::to_string(c.afterMs) + "msAfter" + NameOf(c.opener);
}

class CommandsAsADialogOpens : public CommandsOnDisplay, public ::testing::WithParamInterface<AsADialogOpensCase> {
 protected:
  // The areas of the page the canvas shows, as the program reported them last; -1 before a page.
  int ShownAreas() const {
    const QJsonObject layout = claXvfbSession::LastReport(mProgram, "solvanto-layout");
    return layout.contains(QStringLiteral("areas")) ? int(layout.value(QStringLiteral("areas")).toArray().size()) : -1;
  }

  bool WaitForAreas(const std::function<bool(int)>& done, int ms) const {
    return claXvfbSession::WaitForReport(
        mProgram, "solvanto-layout",
        [&](const QJsonObject& report) {
          return report.contains(QStringLiteral("areas")) && done(int(report.value(QStringLiteral("areas")).toArray().size()));
        },
        ms);
  }

  // Changes the document as a hand does: the start page shown from its row in the project list,
  // its area clicked and duplicated (Ctrl+D). Answers the number of areas the page has then.
  int ChangeTheDocument(const claX11Window& window) {
    const QString name = QFileInfo(mFile).fileName();
    const auto row = [&]() -> QRect {
      for (const QJsonValue& p : claXvfbSession::LastReport(mProgram, "solvanto-layout").value("pages").toArray())
        if (p["id"].toInteger() == 1) {
          const QJsonArray box = p["row"].toArray();
          return QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
        }
      return {};
    };
    if (!claXvfbSession::WaitForReport(mProgram, "solvanto-layout", [&](const QJsonObject&) { return !row().isNull(); },
                                       kWindowMs)) {
      ADD_FAILURE() << "the project list shows no start page\n" << State();
      return -1;
    }
    const QPoint at = row().center();
    if (!mSession.Pointer(window, claXvfbSession::Gesture().MoveTo(at.x(), at.y()).Click())) {
      ADD_FAILURE() << mSession.InputFailure().toStdString();
      return -1;
    }
    if (!WaitForAreas([](int areas) { return areas > 0; }, kWindowMs)) {
      ADD_FAILURE() << "the start page did not show\n" << State();
      return -1;
    }
    const int first = ShownAreas();
    // A click the canvas took before it was ready selects nothing, and Ctrl+D then does nothing:
    // both again until the page has one more area.
    for (QDeadlineTimer deadline(claScaled(kWindowMs)); !deadline.hasExpired();) {
      const QJsonArray box =
          claXvfbSession::LastReport(mProgram, "solvanto-layout").value("areas").toArray().first()["box"].toArray();
      const QPoint inArea(box[0].toInt() + 20, box[1].toInt() + box[3].toInt() / 2);
      claXvfbSession::Gesture select;
      select.MoveTo(inArea.x(), inArea.y()).Click().Pause(200).Key(QStringLiteral("ctrl+d"));
      if (!mSession.Pointer(window, select)) {
        ADD_FAILURE() << mSession.InputFailure().toStdString();
        return -1;
      }
      if (WaitForAreas([&](int areas) { return areas > first; }, 3000)) break;
    }
    const bool marked = mSession.WaitForWindows(
        [&](const std::vector<claX11Window>& all) {
          return std::any_of(all.begin(), all.end(),
                             [&](const claX11Window& w) { return IsDocumentWindowOf(w, name, Pid()) && w.name.contains(u'*'); });
        },
        kWindowMs);
    if (ShownAreas() <= first || !marked) {
      ADD_FAILURE() << "Ctrl+D duplicated no area\n" << State();
      return -1;
    }
    return ShownAreas();
  }

  // The number of areas of the start page in the file as it is on the disk.
  int AreasInTheFile() const {
    QFile in(mFile);
    if (!in.open(QIODevice::ReadOnly)) return -1;
    const claProjectFile::ReadResult read = claProjectFile::Read(in, false, mFile);
    if (!read.project || read.project->Page.size() < 2) return -1;
    return int(read.project->Page[1]->Area.size()) - 1;
  }

  QString mFile;
};

}  // namespace

// Print, Page Setup, Save As and Open open a modal dialog over the window. A key given as it opens
// (before the dialog shows) or in the dialog itself, when the dialog has no use for it, is the
// window's command: nothing of it runs under the dialog, and once the dialog is cancelled it is
// carried out on the changed document: Save writes the file, Quit asks whether to save (Save is
// answered) and ends the program, Undo takes the change back.
TEST_P(CommandsAsADialogOpens, IsCarriedOutOnceTheDialogCloses) {
  const AsADialogOpensCase c = GetParam();
  mFile = SaveGeneratedSite(3);
  ASSERT_FALSE(mFile.isEmpty());
  const auto window = Open(mFile);
  ASSERT_TRUE(window) << State();
  const QString name = QFileInfo(mFile).fileName();
  const int changed = ChangeTheDocument(*window);
  ASSERT_GT(changed, 0);
  const int saved = AreasInTheFile();
  ASSERT_LT(saved, changed);
  const FileState before = StateOf(mFile);
  // The opener's dialog, and the question of the changed document's Quit, are the row's; a refusal
  // of Save or Undo is not: the document has changes to write and to take back.
  mSession.ExpectBox(QString::fromLatin1(DialogOf(c.opener)));
  if (c.command == Command::Quit) mSession.ExpectBox(QStringLiteral("Do you want to save the changes to"));

  claXvfbSession::Gesture keys;
  keys.Key(QString::fromLatin1(KeysOf(c.opener)));
  if (c.afterMs > 0) keys.Pause(c.afterMs);
  if (c.afterMs != kOnceShown) keys.Key(QString::fromLatin1(KeysOf(c.command)));
  ASSERT_TRUE(mSession.Pointer(*window, keys)) << mSession.InputFailure().toStdString();

  std::optional<claX11Window> dialog;
  ASSERT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        dialog = DialogOver(all, name);
        return dialog.has_value();
      },
      kWindowMs))
      << "no dialog of " << NameOf(c.opener) << "\n" << State();
  // The dialog is answered once it has the keyboard, as a user answers what they see.
  ASSERT_TRUE(mSession.WaitForFocusIn(mProgram, *dialog)) << mSession.InputFailure().toStdString() << State();
  if (c.afterMs == kOnceShown)
    ASSERT_TRUE(mSession.Key(*dialog, QString::fromLatin1(KeysOf(c.command)))) << mSession.InputFailure().toStdString();
  mSession.ScreenshotIfAsked(QString::fromStdString(DialogCaseName(::testing::TestParamInfo<AsADialogOpensCase>(c, 0))));
  // Nothing runs under the dialog.
  EXPECT_TRUE(claXvfbSession::IsRunning(mProgram));
  EXPECT_EQ(StateOf(mFile), before);
  ASSERT_TRUE(mSession.PressUntil(*dialog, QStringLiteral("Escape"), Gone(dialog->id), kWindowMs)) << State();

  switch (c.command) {
    case Command::Save: {
      const bool written = mSession.WaitForWindows(
          [&](const std::vector<claX11Window>& all) {
            if (StateOf(mFile) == before) return false;
            return std::any_of(all.begin(), all.end(), [&](const claX11Window& w) {
              return IsDocumentWindowOf(w, name, Pid()) && !w.name.contains(u'*');
            });
          },
          kJobMs);
      ASSERT_TRUE(written) << "Save was not carried out\n" << State();
      EXPECT_EQ(AreasInTheFile(), changed);
      EXPECT_TRUE(claXvfbSession::IsRunning(mProgram));
      break;
    }
    case Command::Quit: {
      // The changed document asks first; its Save is the default button.
      const auto question = mSession.WaitForFocused(
          [&](const claX11Window& w) { return w.pid == Pid() && w.IsDialog() && w.transientFor == window->id; }, kJobMs);
      ASSERT_TRUE(question) << "Quit asked nothing: " << mSession.InputFailure().toStdString() << State();
      ASSERT_TRUE(mSession.WaitForFocusIn(mProgram, *question, [](const QJsonObject& focus) {
        return !focus.value(QStringLiteral("message")).toString().isEmpty() &&
               focus.value(QStringLiteral("defaultEnabled")).toBool();
      })) << "the quit's question took no keys\n" << State();
      ASSERT_TRUE(mSession.Key(*question, QStringLiteral("Return"))) << mSession.InputFailure().toStdString();
      EXPECT_EQ(claXvfbSession::WaitForExit(mProgram, kJobMs), 0) << "Quit did not end the program\n" << State();
      EXPECT_EQ(AreasInTheFile(), changed) << "the answer saved the document";
      break;
    }
    case Command::Undo:
      EXPECT_TRUE(WaitForAreas([&](int areas) { return areas == changed - 1; }, kJobMs))
          << "Undo was not carried out\n" << State();
      EXPECT_EQ(StateOf(mFile), before);
      EXPECT_TRUE(claXvfbSession::IsRunning(mProgram));
      break;
    case Command::SaveAs:
      FAIL() << "no row for Save As";
  }
}

INSTANTIATE_TEST_SUITE_P(
    GivenWithItsShortcut, CommandsAsADialogOpens,
    ::testing::Values(AsADialogOpensCase{Opener::Print, Command::Quit, kOnceShown},
                      AsADialogOpensCase{Opener::Print, Command::Save, kOnceShown},
                      AsADialogOpensCase{Opener::Print, Command::Undo, kOnceShown},
                      AsADialogOpensCase{Opener::PageSetup, Command::Quit, kOnceShown},
                      AsADialogOpensCase{Opener::PageSetup, Command::Save, kOnceShown},
                      AsADialogOpensCase{Opener::PageSetup, Command::Undo, kOnceShown},
                      AsADialogOpensCase{Opener::SaveAs, Command::Quit, kOnceShown},
                      AsADialogOpensCase{Opener::SaveAs, Command::Save, kOnceShown},
                      AsADialogOpensCase{Opener::Open, Command::Quit, kOnceShown},
                      AsADialogOpensCase{Opener::Open, Command::Save, kOnceShown}),
    DialogCaseName);

INSTANTIATE_TEST_SUITE_P(
    GivenAsItOpens, CommandsAsADialogOpens,
    ::testing::Values(AsADialogOpensCase{Opener::Print, Command::Quit, 0},
                      AsADialogOpensCase{Opener::Print, Command::Quit, 30},
                      AsADialogOpensCase{Opener::Print, Command::Quit, 130},
                      AsADialogOpensCase{Opener::Print, Command::Save, 0},
                      AsADialogOpensCase{Opener::Print, Command::Save, 30},
                      AsADialogOpensCase{Opener::Print, Command::Save, 130},
                      AsADialogOpensCase{Opener::Print, Command::Undo, 0},
                      AsADialogOpensCase{Opener::Print, Command::Undo, 30},
                      AsADialogOpensCase{Opener::Print, Command::Undo, 130},
                      AsADialogOpensCase{Opener::PageSetup, Command::Quit, 0},
                      AsADialogOpensCase{Opener::PageSetup, Command::Save, 0},
                      AsADialogOpensCase{Opener::PageSetup, Command::Undo, 0},
                      AsADialogOpensCase{Opener::SaveAs, Command::Quit, 0},
                      AsADialogOpensCase{Opener::SaveAs, Command::Save, 0},
                      AsADialogOpensCase{Opener::Open, Command::Quit, 0},
                      AsADialogOpensCase{Opener::Open, Command::Save, 0},
                      AsADialogOpensCase{Opener::Open, Command::Save, 130}),
    DialogCaseName);
