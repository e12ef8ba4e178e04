// The program's start-up run in this process with folders of the test's own: a failing step is
// reported and the run still reaches Started and opens the files asked for; files asked for
// before that wait in order; a design opened from elsewhere is copied into the designs folder.
#include "AutosaveSite.h"
#include "ScopedEnv.h"
#include "Multilingual.h"
#include "claApplication.h"
#include "claAutosave.h"
#include "claClips.h"
#include "claClipsFolders.h"
#include "claFontList.h"
#include "claException.h"
#include "claFileOpenThread.h"
#include "claPreferences.h"
#include "claProjectFile.h"
#include "claRecentMenu.h"
#include "claStartUp.h"
#include "claTestUserInterface.h"
#include "claWindowMenuWindow.h"
#include "winDocument.h"
#include "support/claSmallDisk.h"
#include "support/claWaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StartUpSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    TestUserInterface().Clear();
    winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::DontSave; };
    // The record the program would make at its first use, now that the folders are the test's.
    App().SetPreferences(std::make_unique<claPreferences>(App().GetAppName(false), App().LongVersion()));
    ASSERT_TRUE(App().Preferences().PrefFolder.startsWith(home.path()));
  }
  void TearDown() override {
    for (winDocument* w : winDocument::DocumentWindows()) {
      w->SetContentsChanged(false);
      w->close();
    }
    for (claWindowMenuWindow* w : claWindowMenuWindow::OpenWindows()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    winDocument::AskSaveChanges = nullptr;
    App().SetStarted(false);
    App().SetAutosave(nullptr);
    App().SetPreferences(nullptr);
    App().SetDesignsFolder(QString());
    App().SetClipsFolders(nullptr);
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  }
  QString Site(const char* name, const char* marker) {
    const QString path = home.filePath(QString::fromLatin1(name));
    EXPECT_EQ(claProjectFile::Save(*MakeAutosaveSite(QString::fromLatin1(marker)), path, false),
              claProjectFile::SaveResult::Saved);
    return path;
  }
  static winDocument* WindowOf(const QString& file) {
    for (winDocument* w : winDocument::DocumentWindows())
      if (w->File == file) return w;
    return nullptr;
  }

  QTemporaryDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", (home.path() + "/config").toUtf8()};
  ScopedEnv data{"XDG_DATA_HOME", (home.path() + "/data").toUtf8()};
};

}  // namespace

TEST_F(StartUpSequence, AFailingStepIsReportedAndTheRunStillOpensTheQueuedFilesInOrder) {
  const QString first = Site("first.svp", "first");
  const QString second = Site("second.svp", "second");
  const QString later = Site("later.svp", "later");
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  App().OpenDocumentEvent(first);
  claStartUp::Sequence sequence = claStartUp::Steps(App());
  // A step that breaks, and a request that comes in while the run is under way.
  sequence.beforeStarted.insert(sequence.beforeStarted.begin() + 1,
                                {QStringLiteral("broken step"), [] { throw claIOException(QStringLiteral("disk gone")); }});
  sequence.beforeStarted.push_back({QStringLiteral("a later request"), [&] {
                                      EXPECT_FALSE(App().Started());
                                      App().OpenDocumentEvent(second);
                                      EXPECT_EQ(WindowOf(second), nullptr) << "it waits for Started";
                                      EXPECT_EQ(App().FileToOpen(), (QStringList{first, second})) << "in the order asked";
                                    }});

  const QStringList failed = claStartUp::RunSequence(App(), sequence);
  EXPECT_EQ(failed, QStringList{"broken step"});
  ASSERT_EQ(TestUserInterface().ProgramErrors().size(), 1);
  EXPECT_TRUE(App().Started());
  // The steps after the broken one ran: the settings were read, autosave is there.
  EXPECT_NE(App().Autosave(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return WindowOf(first) && WindowOf(second); }));
  // Each window joins the list once its file is read, which the load jobs finish in any order.
  for (claWindowMenuWindow* w : claWindowMenuWindow::OpenWindows())
    EXPECT_NE(w->objectName(), "winStart") << "no start window when files were asked for";

  // Once started, a request opens at once and does not join the queue.
  App().OpenDocumentEvent(later);
  EXPECT_TRUE(App().FileToOpen().isEmpty());
  ASSERT_TRUE(WaitFor([&] { return WindowOf(later) != nullptr; }));
}

// The start window shows when nothing was asked for and nothing came back from autosave, also
// when the settings could not be read.
TEST_F(StartUpSequence, WithoutFilesTheStartWindowShowsEvenAfterAFailure) {
  claStartUp::Sequence sequence = claStartUp::Steps(App());
  for (claStartUp::Step& step : sequence.beforeStarted)
    if (step.name == QLatin1String("settings")) step.run = [] { throw claIOException(QStringLiteral("unreadable")); };
  EXPECT_EQ(claStartUp::RunSequence(App(), sequence), QStringList{"settings"});
  EXPECT_TRUE(App().Started());
  ASSERT_FALSE(claWindowMenuWindow::OpenWindows().isEmpty());
  EXPECT_EQ(claWindowMenuWindow::OpenWindows().first()->objectName(), "winStart");
  // A settings file that could not be read is not overwritten with the defaults at quit.
  claStartUp::AtQuit(App());
  EXPECT_FALSE(QFileInfo::exists(App().Preferences().File));
}

// A file asked for at the start that does not load: one message, its window goes whole (not
// left hidden for good), and the start window takes over, so the program never runs on unseen.
TEST_F(StartUpSequence, AQueuedFileThatDoesNotLoadLeavesNoWindowButTheStartWindow) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  const QByteArray good = ReadAll(Site("good.svp", "good"));
  const QString damaged = home.filePath(QStringLiteral("damaged.svp"));
  QFile file(damaged);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(good.left(good.size() / 2));
  file.close();

  App().OpenDocumentEvent(damaged);
  EXPECT_TRUE(claStartUp::RunSequence(App(), claStartUp::Steps(App())).isEmpty());
  const auto startWindowOnly = [] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<claWindowMenuWindow*> open = claWindowMenuWindow::OpenWindows();
    return winDocument::DocumentWindows().isEmpty() && open.size() == 1 && open.first()->objectName() == "winStart";
  };
  EXPECT_TRUE(WaitFor(startWindowOnly)) << winDocument::DocumentWindows().size() << " document windows, "
                                          << claWindowMenuWindow::OpenWindows().size() << " windows open";
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(QStringLiteral("damaged.svp")));
}

// A design opened from elsewhere goes into the designs folder as a copy; the user's file keeps
// its place, name and bytes, and no window opens. One in the designs folder opens as it is.
TEST_F(StartUpSequence, ADesignIsCopiedIntoTheDesignsFolderNeverMoved) {
  const QString designs = home.filePath("designs");
  App().SetDesignsFolder(designs);
  App().SetStarted(true);
  const QString design = home.filePath("Shop.svd");
  ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite("shop"), design, true), claProjectFile::SaveResult::Saved);
  const QByteArray bytes = ReadAll(design);

  TestUserInterface().SetQuestionAnswer(false);
  EXPECT_EQ(App().ReadFile(design), nullptr);
  EXPECT_FALSE(QDir(designs).exists() && !QDir(designs).isEmpty()) << "declined: nothing copied";

  TestUserInterface().SetQuestionAnswer(true);
  EXPECT_EQ(App().ReadFile(design), nullptr);
  EXPECT_EQ(App().ReadFile(design), nullptr);
  EXPECT_EQ(QDir(designs).entryList(QDir::Files, QDir::Name), (QStringList{"Shop 1.svp", "Shop.svp"}));
  EXPECT_EQ(ReadAll(QDir(designs).filePath("Shop.svp")), bytes);
  EXPECT_EQ(ReadAll(design), bytes) << "the user's file stays as it was, where it was";
  EXPECT_TRUE(winDocument::DocumentWindows().isEmpty());

  // In the designs folder: read as a project, under its own name.
  const QString inside = QDir(designs).filePath("Inside.svd");
  ASSERT_TRUE(QFile::copy(design, inside));
  const int questions = int(TestUserInterface().Questions().size());
  winDocument* window = App().ReadFile(inside);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TestUserInterface().Questions().size(), questions);
  EXPECT_TRUE(QFileInfo::exists(inside));
  ASSERT_TRUE(WaitFor([&] { return window->PerformThread && window->PerformThread->IsFinished(); }));
}

// The start prepares what the windows need before any opens: the font catalogue, the designs of
// this version (copied from the program's at its first start, left as the user made them later),
// the clip package list and the clips of the installed packages, whose icons go into the cache.
TEST_F(StartUpSequence, TheStartBuildsTheFontsDesignsAndClipsBeforeTheFirstWindow) {
  struct RestoreData {
    QDir folder = App().DataFolder();
    ~RestoreData() { App().SetDataFolder(folder); }
  } restore;
  QDir data(home.filePath("program data"));
  ASSERT_TRUE(data.mkpath("Designs"));
  const QString shipped = Site("program data/Designs/Shop.svp", "shop");
  const QByteArray list = R"([{"appSeach": "Birds", "shortName": "Birds of the world"}])";
  {
    QFile f(data.filePath("clipsPackages.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(list);
  }
  const QString clips = home.filePath("data/solvanto/clip-packages/Trevalux Birds 2/Clips");
  ASSERT_TRUE(QDir().mkpath(clips));
  QImage owl(120, 60, QImage::Format_ARGB32);
  owl.fill(Qt::darkYellow);
  ASSERT_TRUE(owl.save(QDir(clips).filePath("Owl.png")));
  ASSERT_TRUE(owl.save(QDir(clips).filePath(".Hidden.png")));
  ASSERT_TRUE(owl.save(QDir(clips).filePath("Digits.counter.png")));
  App().SetDataFolder(data);
  claFontList::SetCurrent(nullptr);
  const qint64 clipsBefore = claClips::Shared().TotalClipsPicture();
  const qint64 countersBefore = claClips::Shared().TotalClipsCounter();

  EXPECT_TRUE(claStartUp::RunSequence(App(), claStartUp::Steps(App())).isEmpty());
  EXPECT_TRUE(claFontList::IsCollected());

  const QString designs = App().DesignsFolder();
  EXPECT_EQ(designs, home.filePath("data/Solvanto/Designs ") + App().LongVersion());
  EXPECT_EQ(ReadAll(QDir(designs).filePath("Shop.svp")), ReadAll(shipped));

  EXPECT_EQ(ReadAll(QDir(App().Preferences().PrefFolder).filePath("clipsPackages.json")), list);
  ASSERT_NE(App().ClipsFolders(), nullptr);
  EXPECT_EQ(App().ClipsFolders()->ClipsCategory(), QStringList{"Birds of the world"});
  const QString cache = App().ClipsFolders()->ClipsCacheFolder();
  EXPECT_TRUE(QFileInfo(cache).isDir());
  // Only the picture clip the palettes list, not the hidden file nor the counter, which is a clip
  // of its own kind.
  ASSERT_EQ(claClips::Shared().TotalClipsPicture(), clipsBefore + 1);
  EXPECT_EQ(claClips::Shared().TotalClipsCounter(), countersBefore + 1);
  claClip* clip = claClips::Shared().PictureClip(clipsBefore + 1);
  EXPECT_EQ(clip->Name, "Owl");
  claClips::Shared().WaitForIcons();
  ASSERT_TRUE(WaitFor([&] { return claClips::Shared().LoaderFinished.load(); }));
  EXPECT_EQ(clip->Icon.size(), QSize(60, 30));
  const QFileInfo cached(QDir(cache).filePath(claClips::CacheEntryName(clip->File)));
  ASSERT_TRUE(cached.isFile());
  EXPECT_EQ(cached.lastModified(), QFileInfo(clip->File).lastModified());
  // A current cache entry is what the next start shows, not the clip file.
  QImage marked(10, 10, QImage::Format_ARGB32);
  marked.fill(Qt::red);
  ASSERT_TRUE(marked.save(cached.filePath(), "PNG"));
  {
    QFile entry(cached.filePath());
    ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
    ASSERT_TRUE(entry.setFileTime(QFileInfo(clip->File).lastModified(), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(claClips::IconThroughCache(clip->File, cache).size(), QSize(10, 10));

  // A later start leaves the designs as the user keeps them.
  ASSERT_TRUE(QFile::remove(QDir(designs).filePath("Shop.svp")));
  claStartUp::SeedDesignsFolder(App());
  EXPECT_TRUE(QDir(designs).isEmpty());

}

// A temporary folder that cannot be made is told, and the start goes on to its first window.
TEST_F(StartUpSequence, ATemporaryFolderThatCannotBeMadeIsToldAndTheStartGoesOn) {
  // A file: no folder can be made in it, not even by root.
  const QString nowhere = home.filePath("a file");
  QFile(nowhere).open(QIODevice::WriteOnly);
  QString made;
  {
    ScopedEnv tmp("TMPDIR", nowhere.toUtf8());
    claHost host;
    made = host.TempFolder();
  }
  ASSERT_TRUE(made.isEmpty()) << qPrintable(made);
  claStartUp::Sequence sequence = claStartUp::Steps(App());
  for (claStartUp::Step& step : sequence.beforeStarted)
    if (step.name == QLatin1String("temporary folder"))
      step.run = [&] {
        ScopedEnv tmp("TMPDIR", nowhere.toUtf8());
        claStartUp::ReportTemporaryFolder(App(), made);
      };
  EXPECT_TRUE(claStartUp::RunSequence(App(), sequence).isEmpty());
  EXPECT_TRUE(App().Started());
  ASSERT_TRUE(WaitFor([] { return !TestUserInterface().Messages().isEmpty(); }));
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(
      Multilingual::GetString(QStringLiteral("AppTempFolderError"), nowhere)));
  ASSERT_FALSE(claWindowMenuWindow::OpenWindows().isEmpty());
}

// A settings folder that cannot be made or written is told by name (every autosave copy would be
// lost unseen); one that can says nothing.
TEST_F(StartUpSequence, ASettingsFolderThatCannotBeWrittenIsToldByName) {
  const QString file = home.filePath("a file");
  QFile(file).open(QIODevice::WriteOnly);
  const struct {
    const char* name;
    QString folder;
    bool writable;
  } rows[] = {
      {"a folder that can be made", home.filePath("settings/Solvanto"), true},
      {"a folder below a file", file + QStringLiteral("/Solvanto"), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TestUserInterface().Clear();
    EXPECT_EQ(claStartUp::ReportSettingsFolder(App(), row.folder), row.writable);
    if (row.writable) {
      EXPECT_TRUE(TestUserInterface().Messages().isEmpty()) << TestUserInterface().Messages().join(u'|').toStdString();
      EXPECT_TRUE(QDir(row.folder).isEmpty()) << "the check leaves nothing behind";
      continue;
    }
    ASSERT_TRUE(WaitFor([] { return !TestUserInterface().Messages().isEmpty(); }, kEventTurn, "the settings folder's message"));
    EXPECT_TRUE(TestUserInterface().Messages().front().contains(
        Multilingual::GetString(QStringLiteral("AppSettingsFolderNotWritable"), row.folder)))
        << TestUserInterface().Messages().front().toStdString();
  }
}

// A home that cannot be written is told once, by the settings folder's message, which names what
// it costs: the designs folder, which cannot be made there either, is no fault of the program and
// gives no report of its own.
TEST_F(StartUpSequence, AHomeThatCannotBeWrittenGivesTheSettingsFoldersOneMessage) {
  // Below a file: nothing can be made there, not even by root.
  const QString file = home.filePath("a file");
  QFile(file).open(QIODevice::WriteOnly);
  const ScopedEnv unwritableConfig("XDG_CONFIG_HOME", (file + "/config").toUtf8());
  const ScopedEnv unwritableData("XDG_DATA_HOME", (file + "/data").toUtf8());
  App().SetPreferences(std::make_unique<claPreferences>(App().GetAppName(false), App().LongVersion()));
  TestUserInterface().Clear();
  EXPECT_TRUE(claStartUp::RunSequence(App(), claStartUp::Steps(App())).isEmpty());
  EXPECT_TRUE(App().Started());
  ASSERT_TRUE(WaitFor([] { return !claWindowMenuWindow::OpenWindows().isEmpty(); }, kEventTurn, "the start window"));
  EXPECT_TRUE(TestUserInterface().ProgramErrors().isEmpty())
      << TestUserInterface().ProgramErrors().front().Message.toStdString();
  ASSERT_EQ(TestUserInterface().Messages().size(), 1) << TestUserInterface().Messages().join(u'|').toStdString();
  EXPECT_TRUE(TestUserInterface().Messages().front().contains(Multilingual::GetString(
      QStringLiteral("AppSettingsFolderNotWritable"), QDir::toNativeSeparators(App().Preferences().PrefFolder))))
      << TestUserInterface().Messages().front().toStdString();
}

// A first start whose copy of the designs stops part-way (here a disk that fills) leaves no designs
// folder that a later start would take as complete: the next start copies them whole.
TEST_F(StartUpSequence, ADesignsCopyStoppedPartWayIsMadeWholeAtTheNextStart) {
  struct RestoreData {
    QDir folder = App().DataFolder();
    ~RestoreData() { App().SetDataFolder(folder); }
  } restore;
  // The program's designs: four of 64 KB.
  const QDir program(home.filePath("program data"));
  const QString shipped = program.filePath(QStringLiteral("Designs"));
  ASSERT_TRUE(QDir().mkpath(shipped));
  const QStringList designs{"Harbour.svd", "Meadow.svd", "Shop.svd", "Stack.svd"};
  for (const QString& name : designs) {
    QFile f(QDir(shipped).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(64 * 1024, name.at(0).toLatin1()));
  }
  App().SetDataFolder(program);
  const qint64 bytes = 4 * 64 * 1024;
  const QString data = home.filePath("small-data");
  claSmallDisk disk(data, bytes + 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
  ASSERT_TRUE(disk.Fill(bytes / 2));
  const ScopedEnv smallData("XDG_DATA_HOME", data.toUtf8());

  claStartUp::SeedDesignsFolder(App());
  const QString folder = App().DesignsFolder();
  ASSERT_TRUE(folder.startsWith(data)) << folder.toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder)) << "a half folder stays";
  ASSERT_TRUE(WaitFor([] { return !TestUserInterface().Messages().isEmpty(); }, kEventTurn, "the designs folder's message"));
  EXPECT_TRUE(TestUserInterface().Messages().front().endsWith(QStringLiteral("No space left on device")))
      << TestUserInterface().Messages().front().toStdString();
  EXPECT_TRUE(TestUserInterface().ProgramErrors().isEmpty());

  // Room again, and the next start.
  ASSERT_TRUE(QFile::remove(QDir(data).filePath(QStringLiteral("filler"))));
  claStartUp::SeedDesignsFolder(App());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), designs);
  for (const QString& name : designs)
    EXPECT_EQ(QFileInfo(QDir(folder).filePath(name)).size(), QFileInfo(QDir(shipped).filePath(name)).size())
        << name.toStdString();
}

// A newer, foreign or damaged file gives one message naming it and no window: a blank window it
// was to be read into stays as blank as it was, and Open Recent changes only for a file read whole.
TEST_F(StartUpSequence, AFileThatCannotBeReadLeavesTheBlankWindowAndOpenRecentAsTheyWere) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  App().SetStarted(true);
  claRecentMenu::SetStore(home.filePath("recent.json"));
  winDocument::AddToRecentMenu = [](const QString& file) { claRecentMenu::AddToRecentMenu(file); };
  const QString good = Site("good.svp", "good");
  const QByteArray bytes = ReadAll(good);
  const int header = 1 + quint8(bytes.at(0));  // the header text, then the format version

  auto write = [&](const char* name, const QByteArray& content) {
    const QString path = home.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  };
  QByteArray newer = bytes;
  newer.replace(header, 4, QByteArray(4, '\x7f'));  // a version far beyond ours, in either byte order
  struct Case {
    QString file;
    QString message;  // what the one message holds
  };
  const Case cases[] = {
      {write("newer.svp", newer), Multilingual::GetString(QStringLiteral("AppOpenHigerVersionError"), "newer.svp")},
      {write("foreign.svp", "GIF89a not a project at all"), QStringLiteral("foreign.svp")},
      {write("damaged.svp", bytes.left(header + 4 + 12)), QStringLiteral("damaged.svp")},
  };

  winDocument* blank = App().NewFile();
  ASSERT_NE(blank, nullptr);
  // The blank window without its chooser: what a refused file must leave as it was.
  blank->timDesigns.stop();
  ASSERT_TRUE(blank->BlankWindow);
  const size_t blankPages = blank->Project()->Page.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    TestUserInterface().Clear();
    winDocument* window = App().ReadFile(c.file);
    if (window) {
      EXPECT_EQ(window, blank) << "read into the blank window";
      ASSERT_TRUE(WaitFor([&] { return window->PerformThread && window->PerformThread->IsFinished(); }));
    }
    ASSERT_TRUE(WaitFor([] { return !TestUserInterface().Messages().isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(TestUserInterface().Messages().size(), 1);
    EXPECT_TRUE(TestUserInterface().Messages()[0].contains(c.message)) << qPrintable(TestUserInterface().Messages()[0]);
    EXPECT_EQ(winDocument::DocumentWindows(), QList<winDocument*>{blank});
    EXPECT_TRUE(blank->File.isEmpty());
    EXPECT_TRUE(blank->BlankWindow);
    EXPECT_EQ(blank->Project()->Page.size(), blankPages);
    EXPECT_TRUE(claRecentMenu::RecentDocumentURLs().isEmpty());
  }
  // The good file goes into the blank window and onto the list.
  winDocument* window = App().ReadFile(good);
  EXPECT_EQ(window, blank);
  ASSERT_TRUE(WaitFor([&] { return blank->File == good; }));
  EXPECT_EQ(claRecentMenu::RecentDocumentURLs(), QStringList{QUrl::fromLocalFile(good).toString(QUrl::FullyEncoded)});
  winDocument::AddToRecentMenu = nullptr;
  claRecentMenu::SetStore(QString());
}
