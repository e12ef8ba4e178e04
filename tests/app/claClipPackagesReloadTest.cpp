// The clip package list refreshed during the run: the program's own start-up steps with folders of
// the test's own and the maker's service played by a stub on 127.0.0.1. A newer list is stored and
// loaded at once and the document windows' toolbars are rebuilt, but the clip folders keep the
// names the start gave them; the next start names them from the new list.
#include "ScopedEnv.h"
#include "DatedFile.h"
#include "ServiceStub.h"
#include "claWaitFor.h"
#include "claApplication.h"
#include "claClips.h"
#include "claClipsPackages.h"
#include "claClipsFolders.h"
#include "claClipsLoaderRefreshTimer.h"
#include "claClipsLoaderThread.h"
#include "claPreferences.h"
#include "claStartUp.h"
#include "claUpdateClipsPackages.h"
#include "claTestUserInterface.h"
#include "claToolbar.h"
#include "winDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QAction>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Clip(const QString& folder, const QString& name) {
  ASSERT_TRUE(QDir().mkpath(folder));
  QImage picture(90, 30, QImage::Format_ARGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QDir(folder).filePath(name)));
}

void RunStep(claApplication& app, const claStartUp::Sequence& sequence, const QString& name) {
  for (const auto* steps : {&sequence.beforeStarted, &sequence.afterStarted})
    for (const claStartUp::Step& step : *steps)
      if (step.name == name) return step.run();
  ADD_FAILURE() << "no step " << name.toStdString();
}

}  // namespace

TEST(ClipPackagesReload, ANewerListDuringTheRunIsLoadedAndNamesTheFoldersAtTheNextStart) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  ScopedEnv config{"XDG_CONFIG_HOME", (home.path() + "/config").toUtf8()};
  ScopedEnv dataHome{"XDG_DATA_HOME", (home.path() + "/data").toUtf8()};
  TestUserInterface().Clear();
  claApplication& app = App();
  app.SetPreferences(std::make_unique<claPreferences>(app.GetAppName(false), app.LongVersion()));
  struct Restore {
    claApplication& app;
    QDir folder = app.DataFolder();
    ~Restore() {
      app.SetDataFolder(folder);
      app.SetPreferences(nullptr);
      app.SetClipsFolders(nullptr);
      app.SetClipsPackages(nullptr);
    }
  } restore{app};

  // The program's list gives both packages one category, so only the first one's folder is
  // registered at the start.
  QDir data(home.filePath("program data"));
  ASSERT_TRUE(data.mkpath("."));
  WriteDated(data.filePath("clipsPackages.json"), R"([{"appSeach": "Trevalux", "shortName": "Trevalux"}])",
        QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
  app.SetDataFolder(data);
  const QString packages = home.filePath("data/solvanto/clip-packages");
  Clip(packages + "/Trevalux Birds/Clips", "Owl.png");
  Clip(packages + "/Trevalux Sea/Clips", "Wave.50.png");
  Clip(packages + "/Trevalux Sea/Clips", "Shell.png");

  ServiceStub service;
  service.body = R"({"modified": "2030-06-01 12:00:00.+01:00", "packages": [)"
                 R"({"appSeach": "Birds", "shortName": "Birds of the world"}, {"appSeach": "Sea", "shortName": "Sea"}]})";
  claPreferences& preferences = app.Preferences();
  preferences.ServicesAddress = service.Address();
  preferences.SearchForUpdates = false;
  preferences.ApplicationStartCount = 0;

  claClips& clips = claClips::Shared();
  auto ours = [&](const QString& fileName) {
    int n = 0;
    for (size_t i = 1; i < clips.Clip.size(); ++i)
      if (clips.Clip[i]->File.startsWith(home.path()) && clips.Clip[i]->File.endsWith("/" + fileName)) ++n;
    return n;
  };

  // Two document windows are open when the reply comes; their toolbars are rebuilt in the order of
  // the window list, which the toolbar items they lose show.
  std::vector<int> rebuilt;
  winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::DontSave; };
  struct Windows {
    std::vector<std::unique_ptr<winDocument>> list;
    ~Windows() {
      for (auto& w : list) w->close();
      winDocument::AskSaveChanges = nullptr;
    }
  } open;
  std::vector<std::unique_ptr<winDocument>>& windows = open.list;
  for (int i = 0; i < 2; ++i) {
    windows.push_back(std::make_unique<winDocument>());
    windows.back()->show();
    ASSERT_NE(windows.back()->tolMain, nullptr);
    QAction* help = windows.back()->tolMain->Item("Help");
    ASSERT_NE(help, nullptr);
    QObject::connect(help, &QObject::destroyed, [&rebuilt, i] { rebuilt.push_back(i); });
  }
  const QList<winDocument*> listed = winDocument::DocumentWindows();
  ASSERT_LT(listed.indexOf(windows[0].get()), listed.indexOf(windows[1].get()));

  const claStartUp::Sequence sequence = claStartUp::Steps(app);
  RunStep(app, sequence, "clip packages");
  ASSERT_NE(app.ClipsPackages(), nullptr);
  QSignalSpy updated(app.ClipsPackages()->UpdateClipsPackages(), &claUpdateClipsPackages::Updated);
  QSignalSpy errors(app.ClipsPackages()->UpdateClipsPackages(), &claUpdateClipsPackages::JsonError);
  RunStep(app, sequence, "clips");
  ASSERT_NE(app.ClipsFolders(), nullptr);
  EXPECT_EQ(app.ClipsFolders()->ClipsCategory(), QStringList{"Trevalux"});
  EXPECT_EQ(app.ClipsPackages()->Packages().size(), 1);

  ASSERT_TRUE(updated.wait(20000)) << "the newer list is stored during the run";
  EXPECT_EQ(errors.size(), 0);
  EXPECT_EQ(service.paths.count("/clipsStore/?version=2"), 1);
  EXPECT_EQ(rebuilt, (std::vector<int>{0, 1}));
  for (size_t i = 0; i < windows.size(); ++i) EXPECT_NE(windows[i]->tolMain->Item("Help"), nullptr) << "window " << i;
  ASSERT_EQ(app.ClipsPackages()->Packages().size(), 2);
  EXPECT_EQ(app.ClipsPackages()->Packages()[0].toObject().value("shortName").toString(), "Birds of the world");
  QFile copy(QDir(preferences.PrefFolder).filePath("clipsPackages.json"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_TRUE(copy.readAll().contains("Birds of the world"));
  copy.close();

  // The folders are named at the start only: this run keeps its one category and its clips.
  ASSERT_TRUE(QTest::qWaitFor([&] { return clips.LoaderFinished.load(); }, 20000));
  EXPECT_EQ(app.ClipsFolders()->ClipsCategory(), QStringList{"Trevalux"});
  EXPECT_EQ(ours("Owl.png"), 1);
  EXPECT_EQ(ours("Wave.50.png"), 0);

  // The next start reads the stored list, which the program's older copy does not replace, and
  // names both folders from it; its refresh finds the list current and changes nothing.
  RunStep(app, sequence, "clip packages");
  RunStep(app, sequence, "clips");
  EXPECT_EQ(app.ClipsFolders()->ClipsCategory(), (QStringList{"Birds of the world", "Sea"}));
  EXPECT_EQ(ours("Owl.png"), 1) << "a folder listed before is not listed twice";
  EXPECT_EQ(ours("Wave.50.png"), 1);
  EXPECT_EQ(ours("Shell.png"), 1);
  QSignalSpy again(app.ClipsPackages()->UpdateClipsPackages(), &claUpdateClipsPackages::Updated);
  QSignalSpy againErrors(app.ClipsPackages()->UpdateClipsPackages(), &claUpdateClipsPackages::JsonError);
  QSignalSpy againEnded(app.ClipsPackages()->UpdateClipsPackages(), &claUpdateClipsPackages::Ended);
  ASSERT_TRUE(WaitFor([&] { return !againEnded.isEmpty(); }, kEventTurn, "the second start's refresh to end"));
  EXPECT_EQ(service.paths.count("/clipsStore/?version=2"), 2);
  EXPECT_EQ(again.size() + againErrors.size(), 0);
  EXPECT_EQ(rebuilt.size(), 2u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clips.LoaderFinished.load(); }, 20000));
}
