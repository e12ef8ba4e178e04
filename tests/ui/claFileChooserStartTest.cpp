// Where the file choosers open when the user has not chosen a folder yet: among the user's
// pictures for pictures, in the home folder for everything else, and never in the folder the
// process was started in (for a program started from a menu, "/" or wherever the menu ran it).
#include "ScopedEnv.h"
#include "claControlServices.h"
#include "claDialogUserInterface.h"
#include "claFileTypes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs `open`, which shows a modal file dialog, and answers the folder the dialog showed first
// (empty when none came). The dialog is cancelled.
template <typename Open>
QString FirstFolderOf(Open open) {
  QString folder;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll.stop();
    folder = QDir::cleanPath(dialog->directory().absolutePath());
    dialog->reject();
  });
  poll.start(5);
  QTimer::singleShot(10000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  open();
  return folder;
}

class FileChooserStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mHome.isValid() && mWorking.isValid());
    mPictures = QDir::cleanPath(mHome.filePath(QStringLiteral("Bilder")));
    ASSERT_TRUE(QDir().mkpath(mPictures));
    ASSERT_TRUE(QDir().mkpath(mHome.filePath(QStringLiteral("config"))));
    // The desktop's own name for the pictures folder, as a German desktop writes it.
    QFile dirs(mHome.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    dirs.close();
    mBefore = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(mWorking.path()));
  }
  void TearDown() override { QDir::setCurrent(mBefore); }

  QString Home() const { return QDir::cleanPath(mHome.path()); }

  QTemporaryDir mHome;
  QTemporaryDir mWorking;
  QString mPictures;
  QString mBefore;
  ScopedEnv mHomeEnv{"HOME", mHome.path()};
  ScopedEnv mConfigEnv{"XDG_CONFIG_HOME", mHome.filePath(QStringLiteral("config"))};
};

}  // namespace

TEST_F(FileChooserStart, AnOpenDialogStartsInTheRememberedFolderElseAmongPicturesOrAtHome) {
  const QString pictures = claFileTypes::Join({ImageTypes::Gif(), ImageTypes::Jpg(), ImageTypes::Png()});
  const QString remembered = QDir::cleanPath(mHome.filePath(QStringLiteral("work")));
  ASSERT_TRUE(QDir().mkpath(remembered));
  const struct {
    const char* name;
    QString types;
    QString initial;
    QString expected;
  } rows[] = {
      {"pictures, nothing remembered", pictures, QString(), mPictures},
      {"sounds, nothing remembered", AudioTypes::All(), QString(), Home()},
      {"every file, nothing remembered", QString(), QString(), Home()},
      {"pictures and sounds", claFileTypes::Join(pictures, AudioTypes::All()), QString(), Home()},
      {"a remembered folder", pictures, remembered, remembered},
      {"a remembered folder that is gone", pictures, mHome.filePath(QStringLiteral("gone")), mPictures},
  };
  claControlServices services;
  for (const auto& row : rows) {
    const QString shown = FirstFolderOf([&] { services.GetOpenFile(nullptr, row.types, row.initial); });
    EXPECT_EQ(shown.toStdString(), row.expected.toStdString()) << row.name;
  }

  // A desktop without a pictures folder: home.
  ASSERT_TRUE(QDir(mPictures).removeRecursively());
  EXPECT_EQ(FirstFolderOf([&] { services.GetOpenFile(nullptr, pictures, QString()); }).toStdString(),
            Home().toStdString());
}

TEST_F(FileChooserStart, TheExportFolderDialogStartsAtHomeWhenNoFolderIsGiven) {
  claDialogUserInterface ui;
  EXPECT_EQ(FirstFolderOf([&] { ui.ChooseSaveFile(QString(), QStringLiteral("Website")); }).toStdString(),
            Home().toStdString());
  EXPECT_EQ(FirstFolderOf([&] { ui.ChooseSaveFile(mPictures, QStringLiteral("Website")); }).toStdString(),
            mPictures.toStdString());
}
