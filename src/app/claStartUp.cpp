#include "claStartUp.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claAutosave.h"
#include "claControlServices.h"
#include "claException.h"
#include "claFileOpenThread.h"
#include "claMenuBar.h"
#include "claOrphanPageRepair.h"
#include "claFontUi.h"
#include "claPreferences.h"
#include "claRecentMenu.h"
#include "claUserInterface.h"
#include "claWindowsOneInstance.h"
#include "winFontDialogs.h"
#include "claWindowMenuWindow.h"
#include "winMediaDialogs.h"
#include "winDocument.h"
#include "winPreferences.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <cstdio>

namespace {

// Start-up failures end the program: said on stderr for logs and terminals, and in a message box
// when there is a screen to show one on.
int Fail(claApplication& app, const QString& message, int status) {
  std::fprintf(stderr, "%s\n", qPrintable(message));
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
    app.UserInterface().Beep();
    app.UserInterface().ShowError(message);
  }
  return status;
}

// The Open dialog: project and design files, starting in the folder of the last opened project.
void FileOpen(claApplication& app) {
  const QString last = app.PathLastProject();
  const QString folder = !last.isEmpty() && QFileInfo(last).isDir() ? last : QString();
  const QString filter = QStringLiteral("Solvanto (*.%1 *.%2)")
                             .arg(winDocument::FileExtension(winDocument::FileType::Project),
                                  winDocument::FileExtension(winDocument::FileType::Design));
  const QString file = QFileDialog::getOpenFileName(claWindowMenuWindow::FrontmostWindow(), QString(), folder, filter);
  if (!file.isEmpty()) app.ReadFile(file);
}

// The items every window's bar has for the whole program.
void BindApplicationItems(claApplication& app, claMenuBar& bar) {
  QObject::connect(bar.Item(QStringLiteral("FileNew")), &QAction::triggered, &bar, [&app] { app.NewFile(); });
  QObject::connect(bar.Item(QStringLiteral("FileOpen")), &QAction::triggered, &bar, [&app] { FileOpen(app); });
  claRecentMenu::InstallRecentMenu(bar.Item(QStringLiteral("FileOpenRecent"))->menu());
}

// The project files named on the command line, in the order given; options are not files.
QStringList FilesToOpen(const QStringList& arguments) {
  QStringList files;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (argument.startsWith(QLatin1Char('-'))) continue;
    if (QFileInfo(argument).isFile()) files.append(QFileInfo(argument).absoluteFilePath());
  }
  return files;
}

}  // namespace

namespace claStartUp {

claWindowMenuWindow* OpenMainWindow(claApplication& app) {
  auto* window = new claWindowMenuWindow;
  window->setObjectName(QStringLiteral("winMain"));
  window->setWindowTitle(QStringLiteral("Solvanto"));

  auto* menuBar = new claMenuBar(window);
  Multilingual::LocalizeMenu(*menuBar, app.GetAppName(false));
  const QString languageCode = app.Language();
  menuBar->EnableMenuItems(languageCode);
  QObject::connect(menuBar, &claMenuBar::MenusAboutToShow, menuBar, [menuBar, languageCode] {
    menuBar->EnableMenuItems(languageCode);
    // The commands on a project belong to the document windows; here only Close acts.
    for (const QString& name : winDocument::WindowCommandNames())
      if (name != QLatin1String("FileClose")) menuBar->Item(name)->setEnabled(false);
    menuBar->Item(QStringLiteral("FileExport"))->setEnabled(false);
  });
  QObject::connect(menuBar->Item(QStringLiteral("EditPreferences")), &QAction::triggered, menuBar,
                   [] { winPreferences::ShowShared(); });
  claWindowMenuWindow::AttachWindowMenu(menuBar->Item(QStringLiteral("WindowMenu"))->menu());
  window->BindFileClose(menuBar->Item(QStringLiteral("FileClose")));
  BindApplicationItems(app, *menuBar);
  window->setMenuBar(menuBar);

  // The size it opens at when no window size is remembered; the base applies the remembered one.
  window->resize(1024, 700);
  window->show();
  // It stands in for the start window, which goes when a document window opens.
  claWindowMenuWindow::SetStartWindowCloser([main = QPointer<claWindowMenuWindow>(window)] {
    if (main && !winDocument::DocumentWindows().isEmpty()) main->close();
  });
  return window;
}

void AtQuit(claApplication& app) {
  if (!app.Started()) return;
  // The controls keep the user's last folder during the run; the record carries it to the next.
  app.Preferences().PathLastComponent = claControlServices::Current().SettingsPathLastComponent();
  app.Preferences().Save();
  if (app.Autosave()) app.Autosave()->Clean();
}

int Run(claApplication& app) {
  // One program per user: a later start hands what it was asked for to the running one and ends,
  // before it touches the settings or the autosave copies the running one owns.
  // A process that serves already (a start-up run again) keeps its guard.
  if (!app.WindowsOneInstance()) {
    auto guard = std::make_unique<claWindowsOneInstance>();
    if (!guard->MainInstance()) {
      const QStringList files = FilesToOpen(QCoreApplication::arguments());
      bool handed = !files.isEmpty() || guard->NewDocument();
      for (const QString& file : files) handed = guard->OpenDocument(file) && handed;
      if (handed) return kHandedOver;
      // Nobody answered (a program hanging at its start): this one runs on its own.
    } else {
      guard->OpenRequested = [&app](const QString& file) { app.ReadFile(file); };
      guard->FrontRequested = [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
          if (!window->isVisible() || window->isMinimized() || !qobject_cast<claWindowMenuWindow*>(window)) continue;
          window->raise();
          window->activateWindow();
        }
      };
      app.SetWindowsOneInstance(std::move(guard));
    }
  }
  if (!app.FindDataFolder()) {
    return Fail(app, QStringLiteral("Solvanto cannot find its data folder beside the program."), 2);
  }
  try {
    // The interface follows the system's language at every start.
    const QDir multilingual(app.DataFolder().filePath(QStringLiteral("Multilingual")));
    const QString language = Multilingual::SystemLanguage(multilingual);
    // The settings load before anything reads them; their messages need the language texts.
    Multilingual::Initialize(multilingual, language);
    claPreferences& preferences = app.Preferences();
    preferences.Load();
    preferences.Language = QFileInfo(Multilingual::LanguageFolder()).fileName();
    claControlServices::Current().SetSettingsPathLastComponent(preferences.PathLastComponent);
    // Runs killed before their end left their temporary folders behind.
    claHost::RemoveStaleTempFolders();
    auto autosave = std::make_unique<claAutosave>(preferences.PrefFolder);
    autosave->Period = preferences.Autosave ? int(preferences.AutosaveSeconds * 1000) : 0;
    app.SetAutosave(std::move(autosave));
    // The preferences' maintenance button cleans the open documents' unconnected pages.
    winPreferences::CleanPagesCommand = [] { claOrphanPageRepair::RunOnOpenDocuments(); };
    // Settings reach their file at quit, and only from a run that had loaded them.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&app] { AtQuit(app); });
    // Open Recent: a list of the user's kept beside the settings; its entries open like any file.
    claRecentMenu::SetStore(QDir(preferences.PrefFolder).filePath(QStringLiteral("Recent Documents.json")));
    claRecentMenu::Load();
    claRecentMenu::OpenDocument() = [&app](const QString& file) { app.ReadFile(file); };
    winDocument::AddToRecentMenu = [](const QString& file) { claRecentMenu::AddToRecentMenu(file); };
    winDocument::BindApplicationItems = [&app](claMenuBar& bar) { BindApplicationItems(app, bar); };
    app.SetStarted(true);
    // The documents of a run that ended without a quit open again.
    app.Autosave()->LoadAutosaveWindows();
    const QStringList files = FilesToOpen(QCoreApplication::arguments());
    for (const QString& file : files) {
      winDocument* window = app.ReadFile(file);
      if (!window) continue;
      // A file that does not open closes its window unseen: with nothing else open, the start
      // window shows, so that the program never runs on without a window.
      std::shared_ptr<claPerformThread> job = window->PerformThread;
      QObject::connect(window, &QObject::destroyed, &app, [&app, job] {
        const auto* load = dynamic_cast<const claFileOpenThread*>(job.get());
        if (load && !load->Loaded() && claWindowMenuWindow::OpenWindows().isEmpty()) OpenMainWindow(app);
      });
    }
    // The start window shows only when nothing else opened.
    if (files.isEmpty() && winDocument::DocumentWindows().isEmpty()) OpenMainWindow(app);
  } catch (const claException& e) {
    return Fail(app, e.Message(), 3);
  }
  return 0;
}
}  // namespace claStartUp
