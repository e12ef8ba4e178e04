// The program's own start-up, menu bar, preferences window and quit step, run in this process on
// the offscreen platform with a settings folder of the test's own.
#include "claApplication.h"
#include "ScopedEnv.h"
#include "claControlServices.h"
#include "claMenuBar.h"
#include "claPreferences.h"
#include "claStartUp.h"
#include "claWindowMenuItem.h"
#include "winPreferences.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

void Settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <typename W>
W* FindOpenWindow(const QString& objectName = {}) {
  for (claWindowMenuWindow* window : claWindowMenuWindow::OpenWindows())
    if (auto* found = qobject_cast<W*>(window); found && (objectName.isEmpty() || found->objectName() == objectName))
      return found;
  return nullptr;
}

QStringList WindowMenuEntries(QMenu* menu) {
  Q_EMIT menu->aboutToShow();
  QStringList texts;
  for (QAction* action : menu->actions())
    if (qobject_cast<claWindowMenuItem*>(action)) texts << action->text();
  return texts;
}

}  // namespace

TEST(PreferencesInTheProgram, ValuesChangedInTheWindowSurviveTheQuitAndTheNextStart) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const ScopedEnv config("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  const ScopedEnv data("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  const ScopedEnv dataFolder("SOLVANTO_DATA_DIR", SOLVANTO_DATA_FOLDER);
  claApplication& app = App();
  // The record the program would make at its first use, now that the settings folder is the test's.
  app.SetPreferences(std::make_unique<claPreferences>(app.GetAppName(false), app.LongVersion()));
  const QString file = app.Preferences().File;
  ASSERT_TRUE(file.startsWith(home.path()));

  // A run that never finished its start-up leaves no settings file behind.
  claStartUp::AtQuit(app);
  EXPECT_FALSE(QFileInfo::exists(file));

  ASSERT_EQ(claStartUp::Run(app), 0);
  auto* main = FindOpenWindow<claWindowMenuWindow>(QStringLiteral("winStart"));
  ASSERT_NE(main, nullptr);
  auto* bar = qobject_cast<claMenuBar*>(main->menuBar());
  ASSERT_NE(bar, nullptr);
  QMenu* windowMenu = bar->Item(QStringLiteral("WindowMenu"))->menu();
  EXPECT_EQ(WindowMenuEntries(windowMenu), QStringList{QStringLiteral("Solvanto")});

  bar->Item(QStringLiteral("EditPreferences"))->trigger();
  QPointer<winPreferences> prefs = FindOpenWindow<winPreferences>();
  ASSERT_FALSE(prefs.isNull());
  EXPECT_TRUE(prefs->isVisible());
  EXPECT_EQ(WindowMenuEntries(windowMenu), (QStringList{QStringLiteral("Solvanto"), QStringLiteral("Preferences")}));
  // Chosen again while open: the same window, not a second one.
  bar->Item(QStringLiteral("EditPreferences"))->trigger();
  EXPECT_EQ(WindowMenuEntries(windowMenu).count(QStringLiteral("Preferences")), 1);

  // The user's edits, through the controls.
  ASSERT_TRUE(prefs->cheSound()->isChecked());
  prefs->cheSound()->click();
  prefs->txtFtpPort()->selectAll();
  prefs->txtFtpPort()->insert(QStringLiteral("2121"));
  prefs->sliAlignmentGuidesMagnetic()->triggerAction(QSlider::SliderToMinimum);

  // The window's own File > Close item closes it and takes its entry out of the Window menu.
  prefs->findChild<QAction*>(QStringLiteral("FileClose"))->trigger();
  Settle();
  EXPECT_TRUE(prefs.isNull());
  EXPECT_EQ(WindowMenuEntries(windowMenu), QStringList{QStringLiteral("Solvanto")});

  claStartUp::AtQuit(app);
  ASSERT_TRUE(QFileInfo::exists(file));

  claPreferences next(app.GetAppName(false), app.LongVersion());
  next.Environment.ShiftHeld = [] { return false; };
  next.Load();
  EXPECT_FALSE(next.SoundEffects);
  EXPECT_EQ(next.FtpPort, 2121);
  EXPECT_EQ(next.AlignmentGuidePrecision, claPreferences::kAlignmentGuidePrecisionMin);
  // Untouched values come back as they were.
  EXPECT_TRUE(next.PropertiesClose);
  EXPECT_TRUE(next.SearchForUpdates);

  // File > Close of the menu bar closes the main window it belongs to.
  QPointer<claWindowMenuWindow> mainGuard = main;
  bar->Item(QStringLiteral("FileClose"))->trigger();
  Settle();
  EXPECT_TRUE(mainGuard.isNull());
  EXPECT_TRUE(claWindowMenuWindow::OpenWindows().isEmpty());

  app.SetStarted(false);
  app.SetPreferences(nullptr);
}

// The folder a file was last chosen from is the user's: the controls keep it during a run and the
// settings file carries it to the next.
TEST(PreferencesInTheProgram, LastChosenFolderSurvivesTheQuitAndTheNextStart) {
  QTemporaryDir home, pictures;
  ASSERT_TRUE(home.isValid());
  const ScopedEnv config("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  const ScopedEnv data("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  const ScopedEnv dataFolder("SOLVANTO_DATA_DIR", SOLVANTO_DATA_FOLDER);
  claApplication& app = App();
  claControlServices& controls = claControlServices::Current();
  const QString chosen = QDir::toNativeSeparators(pictures.path());
  const auto startAndQuit = [&](const std::function<void()>& during) {
    app.SetPreferences(std::make_unique<claPreferences>(app.GetAppName(false), app.LongVersion()));
    ASSERT_EQ(claStartUp::Run(app), 0);
    during();
    claStartUp::AtQuit(app);
    for (claWindowMenuWindow* window : claWindowMenuWindow::OpenWindows()) window->close();
    Settle();
    app.SetStarted(false);
    app.SetPreferences(nullptr);
  };

  controls.SetSettingsPathLastComponent(QString());
  startAndQuit([&] { controls.SetSettingsPathLastComponent(chosen); });
  controls.SetSettingsPathLastComponent(QString());  // a new run knows only what the file kept
  QString atStart;
  startAndQuit([&] { atStart = controls.SettingsPathLastComponent(); });
  EXPECT_EQ(atStart, chosen);
  controls.SetSettingsPathLastComponent(QString());
}
