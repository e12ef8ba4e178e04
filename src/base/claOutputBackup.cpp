#include "claOutputBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The runs in progress. Not a cache: a run is listed exactly while it keeps files.
QMutex& Lock() {
  static QMutex lock;
  return lock;
}
std::vector<claOutputBackup*>& Runs() {
  static std::vector<claOutputBackup*> runs;
  return runs;
}
// How many runs are listed, read without the lock: writers outside any build pay nothing more.
std::atomic<int> gListed{0};

QByteArray Native(const QString& path) { return QFile::encodeName(path); }
}  // namespace

claOutputBackup::claOutputBackup(const QString& root, const QStringList& files)
    : mRoot(root), mRootPrefix(root.endsWith(u'/') ? root : root + QLatin1Char('/')),
      mPending(files.cbegin(), files.cend()) {
  if (mPending.isEmpty()) return;
  QMutexLocker lock(&Lock());
  Runs().push_back(this);
  mListed = true;
  gListed.fetch_add(1, std::memory_order_release);
}

claOutputBackup::~claOutputBackup() { Discard(); }

void claOutputBackup::BeforeReplacing(const QString& path) {
  if (gListed.load(std::memory_order_acquire) == 0 || path.isEmpty()) return;
  // The run's writers name their files from the root as the run keeps it; a path spelt otherwise
  // still finds its file.
  const QString clean = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath());
  QMutexLocker lock(&Lock());
  for (claOutputBackup* run : Runs()) {
    if (!clean.startsWith(run->mRootPrefix)) continue;
    const QString relative = clean.mid(run->mRootPrefix.size());
    if (run->mPending.remove(relative)) run->Keep(relative);
  }
}

void claOutputBackup::Keep(const QString& relative) {
  if (mFolder.isEmpty()) {
    if (mFolderFailed) return;  // nothing to put back then, as when no folder could be made at all
    QTemporaryDir folder(mRoot + QStringLiteral("/.solvanto-build-backup-XXXXXX"));
    if (!folder.isValid()) {
      mFolderFailed = true;
      return;
    }
    folder.setAutoRemove(false);
    mFolder = folder.path();
  }
  if (const qsizetype slash = relative.lastIndexOf(u'/'); slash > 0) {
    const QString parent = relative.first(slash);
    if (!mKeptFolders.contains(parent)) {
      QDir().mkpath(mFolder + QLatin1Char('/') + parent);
      mKeptFolders.insert(parent);
    }
  }
  const QString original = mRootPrefix + relative;
  const QString copy = mFolder + QLatin1Char('/') + relative;
  if (::link(Native(original).constData(), Native(copy).constData()) == 0 || QFile::copy(original, copy))
    mKept.append(relative);
}

QString claOutputBackup::Folder() const {
  QMutexLocker lock(&Lock());
  return mFolder;
}

void claOutputBackup::Restore() {
  QMutexLocker lock(&Lock());
  // A file the run replaced is a new file under the old name; the old one lives on under its
  // second name and takes its place again.
  for (const QString& relative : std::as_const(mKept)) {
    const QByteArray original = Native(mRootPrefix + relative);
    const QByteArray copy = Native(mFolder + QLatin1Char('/') + relative);
    struct stat now {};
    struct stat kept {};
    if (::stat(copy.constData(), &kept) != 0) continue;
    const bool replaced =
        ::lstat(original.constData(), &now) != 0 || now.st_ino != kept.st_ino || now.st_dev != kept.st_dev;
    if (replaced) ::rename(copy.constData(), original.constData());
  }
}

void claOutputBackup::Discard() {
  QMutexLocker lock(&Lock());
  if (mListed) {
    auto& runs = Runs();
    runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
    mListed = false;
    gListed.fetch_sub(1, std::memory_order_release);
  }
  mPending.clear();
  if (mFolder.isEmpty()) return;
  // The folder holds just the second names made above and their folders: removed by name, which
  // spares reading every folder again. Whatever else is found there goes the long way.
  for (const QString& relative : std::as_const(mKept)) ::unlink(Native(mFolder + QLatin1Char('/') + relative).constData());
  QSet<QString> folders = mKeptFolders;  // and the folders above them, which mkpath made too
  for (const QString& folder : std::as_const(mKeptFolders))
    for (qsizetype slash = folder.lastIndexOf(u'/'); slash > 0; slash = folder.lastIndexOf(u'/', slash - 1))
      folders.insert(folder.first(slash));
  QStringList deepestFirst(folders.cbegin(), folders.cend());
  std::sort(deepestFirst.begin(), deepestFirst.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& folder : std::as_const(deepestFirst))
    ::rmdir(Native(mFolder + QLatin1Char('/') + folder).constData());
  if (::rmdir(Native(mFolder).constData()) != 0) QDir(mFolder).removeRecursively();
  mFolder.clear();
  mKept.clear();
  mKeptFolders.clear();
}
