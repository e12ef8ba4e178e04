#include "claStartUp.h"
#include "claFileDialogColumns.h"
#include "claQtTranslations.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claAutosave.h"
#include "claControlServices.h"
#include "claException.h"
#include "claExportTarget.h"
#include "claFileOpenThread.h"
#include "claClips.h"
#include "claClipsFolders.h"
#include "claClipsPackages.h"
#include "claClipsLoaderRefreshTimer.h"
#include "claClipsLoaderThread.h"
#include "claNews.h"
#include "claSearchForUpdates.h"
#include "claFontList.h"
#include "claMenuBar.h"
#include "claOrphanPageRepair.h"
#include "claFontUi.h"
#include "claMediaImportOptions.h"
#include "claPreferences.h"
#include "claProjectFile.h"
#include "claRecentMenu.h"
#include "claToolPalette.h"
#include "claToolbar.h"
#include "claUserInterface.h"
#include "claWindowsOneInstance.h"
#include "winFontDialogs.h"
#include "claWindowMenuWindow.h"
#include "winMediaDialogs.h"
#include "winDocument.h"
#include "winPreferences.h"
#include "winStart.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include "claMeasureMemo.h"

#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>

namespace {

bool HasScreen() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Start-up failures end the program.
int Fail(claApplication& app, const QString& message, int status) {
  claStartUp::Tell(app, message);
  return status;
}

// A settings file that could not be read must not be overwritten with the defaults at quit.
bool& SettingsLoaded() {
  static bool loaded = false;
  return loaded;
}

// What every window's bar fills from the application itself.
void BindApplicationItems(claMenuBar& bar) {
  claRecentMenu::InstallRecentMenu(bar.Item(QStringLiteral("FileOpenRecent"))->menu());
}

// The import's picture options carry over from one import to the next and, through the settings
// record, from one run to the next; both name them alike.
template <typename From, typename To>
void CopyImportOptions(const From& from, To& to) {
  to.ImportMediaReduce = from.ImportMediaReduce;
  to.ImportMediaReduceWidth = from.ImportMediaReduceWidth;
  to.ImportMediaReduceHeight = from.ImportMediaReduceHeight;
  to.ImportMediaRotate = from.ImportMediaRotate;
  to.ImportMediaRotateValue = from.ImportMediaRotateValue;
  to.ImportMediaFlipHorizontal = from.ImportMediaFlipHorizontal;
  to.ImportMediaFlipVertical = from.ImportMediaFlipVertical;
}

void ImportOptionsFromSettings(const claPreferences& p) { CopyImportOptions(p, claMediaImportOptions::Current()); }

void ImportOptionsToSettings(claPreferences& p) { CopyImportOptions(claMediaImportOptions::Current(), p); }

}  // namespace

namespace claStartUp {

void Tell(claApplication& app, const QString& message) {
  std::fprintf(stderr, "%s\n", qPrintable(message));
  if (HasScreen()) {
    app.UserInterface().Beep();
    app.UserInterface().ShowError(message);
  }
}

CommandLine ParseCommandLine(const QStringList& arguments) {
  // Qt takes its own options (-platform, -style ...) out before the program sees the list; what
  // is left are files, so a file named "-x.svp" opens like any other.
  CommandLine line;
  bool options = true;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (options && argument == QLatin1String("--")) {
      options = false;
      continue;
    }
    if (argument.isEmpty()) continue;
    const QFileInfo info(argument);
    if (info.isFile())
      line.files.append(info.absoluteFilePath());
    else
      line.refused.append(argument);
  }
  return line;
}

QString RefusedArgumentMessage(const QString& argument) {
  const QString refusal = claProjectFile::OpenRefusal(argument);
  // A regular file is refused only when it went between the look and this message.
  return refusal.isEmpty() ? Multilingual::GetString(QStringLiteral("AppCommandLineFileMissing"), argument) : refusal;
}

int HandOver(claApplication& app, claWindowsOneInstance& guard, const QStringList& files) {
  bool handed = !files.isEmpty() || guard.NewDocument();
  for (const QString& file : files) handed = guard.OpenDocument(file) && handed;
  if (handed) return kHandedOver;
  return Fail(app, Multilingual::GetString(QStringLiteral("AppAlreadyRunningNoAnswer")), 4);
}

claWindowMenuWindow* OpenMainWindow(claApplication& app) {
  if (winStart* open = winStart::Open()) {
    open->raise();
    open->activateWindow();
    return open;
  }
  auto* window = new winStart(app);

  // The application's commands reach every bar; registering them again changes nothing.
  app.AddMenuHandlers();
  auto* menuBar = new claMenuBar(window);
  menuBar->Localize(app.GetAppName(false));
  claMenuBar::SetLanguageCode(app.Language());
  menuBar->RunEnablingPass();
  // The commands on a project belong to the document windows; here only Close acts.
  QObject::connect(menuBar, &claMenuBar::MenusAboutToShow, menuBar, [menuBar] {
    for (const QString& name : winDocument::WindowCommandNames())
      if (name != QLatin1String("FileClose")) menuBar->Item(name)->setEnabled(false);
    menuBar->Item(QStringLiteral("FileExport"))->setEnabled(false);
  });
  BindApplicationItems(*menuBar);
  window->setMenuBar(menuBar);

  window->show();
  // It stands in for the start window, which goes when a document window opens.
  claWindowMenuWindow::SetStartWindowCloser([main = QPointer<claWindowMenuWindow>(window)] {
    if (main && !winDocument::DocumentWindows().isEmpty()) main->close();
  });
  return window;
}

void AtQuit(claApplication& app) {
  if (!app.Started() || !SettingsLoaded()) return;
  // The controls keep the user's last folder during the run; the record carries it to the next.
  app.Preferences().PathLastComponent = claControlServices::Current().SettingsPathLastComponent();
  ImportOptionsToSettings(app.Preferences());
  app.Preferences().Save();
  if (app.Autosave()) app.Autosave()->Clean();
}

Sequence Steps(claApplication& app) {
  Sequence sequence;
  auto before = [&sequence](const char* name, std::function<void()> run) {
    sequence.beforeStarted.push_back({QString::fromLatin1(name), std::move(run)});
  };
  auto after = [&sequence](const char* name, std::function<void()> run) {
    sequence.afterStarted.push_back({QString::fromLatin1(name), std::move(run)});
  };
  before("menu commands", [&app] {
    app.AddMenuHandlers();
    claMenuBar::SetLanguageCode(app.Language());
    winDocument::BindApplicationItems = [](claMenuBar& bar) { BindApplicationItems(bar); };
  });
  // Built before any window, so that no editor waits for it at its first text.
  before("font catalogue", [&app] {
    if (!claFontList::IsCollected()) claFontList::SetCurrent(claFontList::FromSystem());
    app.AddToProtocol(QStringLiteral("Installed fonts collected: %1 names").arg(claFontList::Current()->Count()));
  });
  // Runs killed before their end left their temporary folders behind; this run's is made now, so
  // that a failure is told at the start rather than at the first preview.
  before("temporary folder", [&app] {
    claExportTarget::RemoveEndedRuns();
    ReportTemporaryFolder(app, app.TempFolder());
  });
  before("designs folder", [&app] { SeedDesignsFolder(app); });
  before("clip packages", [&app] {
    // Alt held at the start skips the packages, as a damaged one could keep the program from starting.
    PackagesSkipped() = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    SearchClipPackages(app);
  });
  before("settings", [&app] {
    SettingsLoaded() = false;
    claPreferences& preferences = app.Preferences();
    preferences.Load();
    SettingsLoaded() = true;
    // Without it every autosave copy and the settings would be lost unseen.
    ReportSettingsFolder(app, preferences.PrefFolder);
    Host().SetVideoAddresses(preferences.VideoEmbedAddresses, preferences.VideoPreviewAddresses);
    preferences.Language = QFileInfo(Multilingual::LanguageFolder()).fileName();
    claControlServices::Current().SetSettingsPathLastComponent(preferences.PathLastComponent);
    ImportOptionsFromSettings(preferences);
  });
  before("autosave", [&app] {
    const claPreferences& preferences = app.Preferences();
    auto autosave = std::make_unique<claAutosave>(preferences.PrefFolder);
    // This process holds the single-instance lock: no other writes into the folder, so a copy being
    // written there is one that a killed run left, as large as its project.
    autosave->RemoveUnfinishedCopies();
    autosave->Period = winPreferences::AutosavePeriod(preferences);
    app.SetAutosave(std::move(autosave));
    // A change of the autosave settings reaches the open windows at once, and later windows
    // through the manager's period.
    winPreferences::DocumentAutosaveTimers = [] {
      QList<QTimer*> timers;
      for (winDocument* window : winDocument::DocumentWindows()) timers.append(&window->timAutosave);
      return timers;
    };
    // The preferences' maintenance button cleans the open documents' unconnected pages.
    claOrphanPageRepair::OpenDocuments = [] {
      std::vector<claOrphanPageRepair::Document> documents;
      for (winDocument* window : winDocument::DocumentWindows())
        if (window->Project()) documents.push_back({window->DocumentName(), window->Project()});
      return documents;
    };
    winPreferences::CleanPagesCommand = [] { claOrphanPageRepair::RunOnOpenDocuments(); };
  });
  before("Open Recent", [&app] {
    // A list of the user's kept beside the settings; its entries open like any file.
    claRecentMenu::SetStore(QDir(app.Preferences().PrefFolder).filePath(QStringLiteral("Recent Documents.json")));
    claRecentMenu::Load();
    claRecentMenu::OpenDocument() = [&app](const QString& file) { app.ReadFile(file); };
    winDocument::AddToRecentMenu = [](const QString& file) { claRecentMenu::AddToRecentMenu(file); };
  });
  before("protocol", [&app] { app.AddToProtocol(BuildLine()); });
  // The documents of a run that ended without a quit open again.
  after("autosaved documents", [&app] {
    if (app.Autosave()) app.Autosave()->LoadAutosaveWindows();
  });
  after("files to open", [&app] {
    bool loading = false;
    // Read anew each pass: a request that came while an earlier file was read joins the queue.
    for (qsizetype i = 0; i < app.FileToOpen().size(); ++i) {
      const QString file = app.FileToOpen().at(i);
      winDocument* window = nullptr;
      try {
        window = app.ReadFile(file);
      } catch (...) {
        // One file that cannot be read does not keep the others from opening.
        app.ProgramError();
      }
      if (!window) continue;
      loading = true;
      // A file that does not open closes its window unseen: with nothing else open, the start
      // window shows, so that the program never runs on without a window.
      std::shared_ptr<claPerformThread> job = window->PerformThread;
      QObject::connect(window, &QObject::destroyed, &app, [&app, job] {
        const auto* load = dynamic_cast<const claFileOpenThread*>(job.get());
        if (load && !load->Loaded() && winDocument::DocumentWindows().isEmpty()) OpenMainWindow(app);
      });
    }
    // Read once: a later run of the sequence (there is none in the program) must not open them again.
    app.ClearFileToOpen();
    // The start window shows when no document opened or is being read. A tool window open by now
    // (the protocol log of the debug mode) is no stand-in: it has no menu bar.
    if (!loading && winDocument::DocumentWindows().isEmpty()) OpenMainWindow(app);
  });
  // The clips come last: their icons load in the background while the program is in use.
  after("clips", [&app] {
    const claClipsFolders* folders = app.ClipsFolders();
    if (!folders) return;
    claClips& clips = claClips::Shared();
    // Only the palettes show clip icons, in batches while they load; a whole window's repaint
    // would draw its canvas again.
    clips.ClipsLoader().RefreshTimer()->Refresh = &claToolPalette::UpdateAll;
    clips.LoadClips(folders->ClipsFolder(), folders->ClipsCacheFolder());
  });
  // The maker's services are asked last, in the background: a missing network changes nothing.
  after("online services", [&app] {
    if (app.Preferences().SearchForUpdates) app.SearchForUpdates = new claSearchForUpdates(false, &app);
    if (app.Preferences().ApplicationStartCount >= 3) app.News = new claNews(false, &app);
  });
  return sequence;
}

bool ReportTemporaryFolder(claApplication& app, const QString& folder) {
  if (!folder.isEmpty()) return true;
  app.Error(Multilingual::GetString(QStringLiteral("AppTempFolderError"), QDir::tempPath()));
  return false;
}

namespace {
bool IsWritableFolder(const QString& folder) {
  // Written to, not asked: permission bits say nothing for root or on some file systems.
  if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("write-check-XXXXXX")));
  return probe.open();
}
}  // namespace

bool ReportSettingsFolder(claApplication& app, const QString& folder) {
  if (IsWritableFolder(folder)) return true;
  app.Error(Multilingual::GetString(QStringLiteral("AppSettingsFolderNotWritable"), QDir::toNativeSeparators(folder)));
  return false;
}

bool& PackagesSkipped() {
  static bool skipped = false;
  return skipped;
}

void SearchClipPackages(claApplication& app) {
  // The list's refresh is sent now and answered during the run; the folders are named from the
  // list as stored, here, once a run.
  app.SetClipsPackages(std::make_unique<claClipsPackages>(app.DataFolder().absolutePath(), app.Preferences().PrefFolder,
                                                          &app.Network(), app.Preferences().ServicesAddress));
  auto folders = std::make_unique<claClipsFolders>(app.ClipsPackages()->Packages());
  folders->SearchClipsFolder(claClipsFolders::ClipPackageFolders(), PackagesSkipped());
  app.SetClipsFolders(std::move(folders));
}

namespace {
void FillDesignsFolder(claApplication& app) {
  const QString designs = claClipsFolders::DesignsFolder(app.LongVersion());
  if (designs.isEmpty()) {
    // The folder it would lie in cannot be made: made again here for the system's reason.
    if (const QString folder = claClipsFolders::ApplicationFolderPath(); !folder.isEmpty()) claHost::MakeFolder(folder);
    throw claIOException(QStringLiteral("No folder for the designs can be made."));
  }
  app.SetDesignsFolder(designs);
  // Only the first start of a version fills it; later the user's changes stay.
  if (QFileInfo::exists(designs)) return;
  const QString shipped = app.DataFolder().filePath(QStringLiteral("Designs"));
  if (!QFileInfo(shipped).isDir()) {
    claHost::MakeFolder(designs);
    return;
  }
  // Copied beside it and given its name when whole: a start stopped part-way leaves only the
  // copy, which the next start makes anew, never a designs folder short of designs.
  const QString part = designs + QStringLiteral(".part");
  claHost::DeleteFolder(part, true);
  claHost::CopyFile(shipped, part, QString());
  if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(designs).constData()) != 0)
    throw claFileSystemException::Of(Multilingual::GetStringOr(QStringLiteral("FileCannotCreateFolder"), QStringLiteral("Cannot create the folder")), designs, errno);
}
}  // namespace

void SeedDesignsFolder(claApplication& app) {
  try {
    FillDesignsFolder(app);
  } catch (const claFileSystemException& refusal) {
    // A home that cannot be written is told once, by the settings folder's message, which names
    // what it costs; a designs folder that alone cannot be written is told by its own.
    if (IsWritableFolder(app.Preferences().PrefFolder)) app.Error(refusal.Message());
  }
}

QString BuildLine() {
#if defined(__clang__)
  const QString compiler = QStringLiteral("Clang " __clang_version__);
#elif defined(__GNUC__)
  const QString compiler = QStringLiteral("GCC " __VERSION__);
#else
  const QString compiler = QStringLiteral("an unknown compiler");
#endif
  return QStringLiteral("Built with %1 and Qt %2 (running on Qt %3)").arg(compiler, QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));
}

QStringList RunSequence(claApplication& app, const Sequence& sequence) {
  SettingsLoaded() = false;
  QStringList failed;
  auto run = [&app, &failed](const Step& step) {
    try {
      step.run();
    } catch (...) {
      failed << step.name;
      app.ProgramError(Multilingual::GetString(QStringLiteral("AppStartUpStepFailed"), step.name));
    }
  };
  for (const Step& step : sequence.beforeStarted) run(step);
  // From here on a request to open a file is read at once; the queue is read below.
  app.SetStarted(true);
  for (const Step& step : sequence.afterStarted) run(step);
  return failed;
}

int Run(claApplication& app) {
  if (!app.FindDataFolder()) {
    return Fail(app, QStringLiteral("Solvanto cannot find its data folder beside the program."), 2);
  }
  // Without any language texts the program would show nothing readable: that start fails. The
  // texts come first, as even a start that hands its files over may have something to say.
  try {
    // The interface follows the system's language at every start.
    const QDir multilingual(app.DataFolder().filePath(QStringLiteral("Multilingual")));
    Multilingual::Initialize(multilingual, Multilingual::SystemLanguage(multilingual));
  } catch (const claException& e) {
    return Fail(app, e.Message(), 3);
  }
  // Qt's dialogs and key names speak the language of the program's own texts.
  claQtTranslations::Install(Multilingual::LanguageCode(QFileInfo(Multilingual::LanguageFolder()).fileName()));
  // Qt's file dialogs show each file's size and kind whole, in any language.
  claFileDialogColumns::Install();
  const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
  // A name that opens nothing is said once, by the process that was given it.
  for (const QString& refused : line.refused) Tell(app, RefusedArgumentMessage(refused));

  // One program per user: a later start hands what it was asked for to the running one and ends,
  // before it touches the settings or the autosave copies the running one owns.
  // A process that serves already (a start-up run again) keeps its guard.
  if (!app.WindowsOneInstance()) {
    auto guard = std::make_unique<claWindowsOneInstance>();
    if (!guard->MainInstance()) {
      if (!guard->LockFolderError().isEmpty())
        return Fail(app, Multilingual::GetString(QStringLiteral("AppLockFolderNotWritable"), guard->LockFolderError()), 4);
      return HandOver(app, *guard, line.files);
    }
    // Without its socket the program still runs, and keeps the lock: a later start beside it
    // would share its autosave copies. Those starts are refused, so the user learns why now.
    if (!guard->Listening())
      Tell(app, Multilingual::GetString(QStringLiteral("AppSingleInstanceNotListening"), guard->ListenError()));
    // Requests that arrive before the start-up reached Started wait in the queue.
    guard->OpenRequested = [&app](const QString& file) { app.OpenDocumentEvent(file); };
    // A later start without files: the start window again, while no document window is open.
    guard->NewRequested = [&app] {
      if (app.Started() && winDocument::DocumentWindows().isEmpty()) OpenMainWindow(app);
    };
    guard->FrontRequested = [] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isMinimized() || !qobject_cast<claWindowMenuWindow*>(window)) continue;
        window->raise();
        window->activateWindow();
      }
    };
    app.SetWindowsOneInstance(std::move(guard));
  }
  // What this machine measured of frames before: an open fits only what changed since.
  claMeasureMemo::Process().UseFile(claMeasureMemo::DefaultFile());
  // Settings reach their file at quit, and only from a run that had loaded them.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&app] {
    AtQuit(app);
    claMeasureMemo::Process().Write();
  });
  for (const QString& file : line.files) app.OpenDocumentEvent(file);
  RunSequence(app, Steps(app));
  return 0;
}
}  // namespace claStartUp
