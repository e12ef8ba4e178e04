#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// The folder of a program a test runs as another user (a task limit binds no one who may raise
// it): that user must reach its files and make its own folders there, the runtime folder among
// them. A test's temporary folder may be private (TMPDIR made by `mktemp -d`, mode 0700): then
// the folder is made in the first of the system's temporary folders that every user may pass
// through. Everything in it is that user's; it goes with the object.
class claOtherUserFolder {
 public:
  explicit claOtherUserFolder(uid_t uid) : mUid(uid) {
    for (const QString& parent : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm")}) {
      if (!OthersPassThrough(parent)) continue;
      QByteArray name = QFile::encodeName(QDir(parent).filePath(QStringLiteral("solvanto-user-XXXXXX")));
      if (!::mkdtemp(name.data())) continue;
      mPath = QFile::decodeName(name);
      break;
    }
    if (mPath.isEmpty()) return;
    for (const char* folder : {"home", "config", "data", "cache", "runtime", "tmp"}) QDir(mPath).mkpath(QString::fromLatin1(folder));
    // As a session makes it: Qt warns of any other mode.
    QFile::setPermissions(FilePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    GiveToUser();
  }
  ~claOtherUserFolder() {
    if (!mPath.isEmpty()) QDir(mPath).removeRecursively();
  }
  claOtherUserFolder(const claOtherUserFolder&) = delete;
  claOtherUserFolder& operator=(const claOtherUserFolder&) = delete;

  bool IsValid() const { return !mPath.isEmpty(); }
  const QString& Path() const { return mPath; }
  QString FilePath(const QString& name) const { return QDir(mPath).filePath(name); }

  // The user's home, settings, runtime and temporary folders, all in this one.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), FilePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FilePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), FilePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), FilePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FilePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), FilePath(QStringLiteral("tmp")));
    return env;
  }

  // Makes the user the owner of everything in the folder, what the test wrote since included.
  void GiveToUser() const {
    Own(mPath);
    for (QDirIterator it(mPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
      Own(it.next());
  }

 private:
  // Whether every folder from the root down to `folder` lets others through (search), so that
  // another user reaches what is below it.
  static bool OthersPassThrough(const QString& folder) {
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty()) return false;
    for (;;) {
      struct stat status {};
      if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !(status.st_mode & S_IXOTH)) return false;
      if (path == u"/") return true;
      path = QFileInfo(path).absolutePath();
    }
  }
  void Own(const QString& path) const {
    [[maybe_unused]] const int owned = ::lchown(QFile::encodeName(path).constData(), mUid, gid_t(mUid));
  }

  uid_t mUid;
  QString mPath;
};
