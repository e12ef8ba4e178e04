// The clip package list refreshed during the run: the program's own start-up steps with folders of
// the test's own and the maker's service played by a stub on 127.0.0.1. A newer list names the
// clip folders at once, and the library lists the clips of the folders it registers anew without
// listing the others twice.
#include "ScopedEnv.h"
#include "ServiceStub.h"
#include "claApplication.h"
#include "claClips.h"
#include "claClipsFolders.h"
#include "claClipsLoaderRefreshTimer.h"
#include "claClipsLoaderThread.h"
#include "claPreferences.h"
#include "claStartUp.h"
#include "claTestUserInterface.h"
#include "claToolbar.h"
#include "winDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QAction>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Write(const QString& path, const QByteArray& bytes, const QDateTime& modified) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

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

TEST(ClipPackagesReload, ANewerListDuringTheRunRegistersItsFoldersAndTheirClipsShow) {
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
    }
  } restore{app};

  // The program's list gives both packages one category, so only the first one's folder is
  // registered at the start.
  QDir data(home.filePath("program data"));
  ASSERT_TRUE(data.mkpath("."));
  Write(data.filePath("clipsPackages.json"), R"([{"appSeach": "Trevalux", "shortName": "Trevalux"}])",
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
  const claStartUp::Sequence sequence = claStartUp::Steps(app);
  RunStep(app, sequence, "clip packages");
  RunStep(app, sequence, "clips");
  ASSERT_NE(app.ClipsFolders(), nullptr);
  EXPECT_EQ(app.ClipsFolders()->ClipsCategory(), QStringList{"Trevalux"});
  EXPECT_EQ(ours("Owl.png"), 1);
  EXPECT_EQ(ours("Wave.50.png"), 0);

  // Two document windows, whose toolbars are rebuilt with the new list.
  winDocument::AskSaveChanges = [](winDocument&) { return winDocument::SaveAnswer::DontSave; };
  struct Windows {
    std::vector<std::unique_ptr<winDocument>> list;
    ~Windows() {
      for (auto& w : list) w->close();
      winDocument::AskSaveChanges = nullptr;
    }
  } open;
  std::vector<std::unique_ptr<winDocument>>& windows = open.list;
  std::vector<QPointer<QAction>> helps;
  for (int i = 0; i < 2; ++i) {
    windows.push_back(std::make_unique<winDocument>());
    windows.back()->show();
    ASSERT_TRUE(winDocument::DocumentWindows().contains(windows.back().get()));
    ASSERT_NE(windows.back()->tolMain, nullptr);
    helps.emplace_back(windows.back()->tolMain->Item("Help"));
    ASSERT_FALSE(helps.back().isNull());
  }

  const qint64 picturesBefore = clips.TotalClipsPicture();
  RunStep(app, sequence, "online services");
  ASSERT_TRUE(QTest::qWaitFor([&] { return ours("Wave.50.png") == 1; }, 20000)) << "the new list's folders are read during the run";
  EXPECT_EQ(service.paths.count("/clipsStore/?version=2"), 1);
  for (size_t i = 0; i < windows.size(); ++i) {
    EXPECT_TRUE(helps[i].isNull()) << "window " << i << "'s toolbar was not rebuilt";
    EXPECT_NE(windows[i]->tolMain->Item("Help"), nullptr);
  }
  EXPECT_EQ(app.ClipsFolders()->ClipsCategory(), (QStringList{"Birds of the world", "Sea"}));
  EXPECT_EQ(ours("Owl.png"), 1) << "a folder listed before is not listed twice";
  EXPECT_EQ(ours("Shell.png"), 1);
  EXPECT_EQ(clips.TotalClipsPicture(), picturesBefore + 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clips.LoaderFinished.load(); }, 20000));
  for (qint64 n = picturesBefore + 1; n <= clips.TotalClipsPicture(); ++n)
    EXPECT_FALSE(clips.PictureClip(n)->Icon.isNull()) << clips.PictureClip(n)->Name.toStdString();
  // The palettes are repainted once more for the icons, and the timer is then off.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !clips.ClipsLoader().RefreshTimer()->isActive(); }, 5000));

  // The user's copy is the service's list, which a program copy of an earlier date does not replace.
  QFile copy(QDir(preferences.PrefFolder).filePath("clipsPackages.json"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_TRUE(copy.readAll().contains("Birds of the world"));
}
