#pragma once

#include "claSafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <optional>

// The user's folders of one test process (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
// XDG_RUNTIME_DIR, the session's), inside one private folder of the process. Made before the
// application object, which reads them. The folder goes with the process's end; one that a kill
// left (a test's time-out ends it by SIGKILL) bears the process's id and mark, and the next test
// process removes it, as the program's start does with its own.
class claTestHome {
 public:
  claTestHome() {
    const QString prefix = QStringLiteral("solvanto-test-");
    claSafeFile::RemoveStaleFolders(QDir::tempPath(), prefix);
    mFolder.emplace(claSafeFile::RunFolderTemplate(QDir::tempPath(), prefix));
    if (!mFolder->isValid()) return;
    for (const char* name : {"config", "data", "cache", "runtime"})
      if (!QDir().mkdir(mFolder->filePath(QLatin1String(name)))) return;
    // A session's own folder is the user's alone; Qt warns of any other mode.
    QFile::setPermissions(mFolder->filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", mFolder->filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", mFolder->filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", mFolder->filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", mFolder->filePath(QStringLiteral("runtime")).toUtf8());
    mValid = true;
  }
  claTestHome(const claTestHome&) = delete;
  claTestHome& operator=(const claTestHome&) = delete;

  bool IsValid() const { return mValid; }

 private:
  std::optional<QTemporaryDir> mFolder;
  bool mValid = false;
};
