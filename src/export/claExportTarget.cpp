#include "claExportTarget.h"

#include "Multilingual.h"
#include "claException.h"
#include "claHost.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString claExportTarget::ListingName = QStringLiteral("solvanto_export.txt");

namespace {

constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// The path of an item, resolved as far as it exists, so that links and ".." cannot hide that two
// paths name the same folder.
QString Resolved(const QString& path) {
  QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
  if (info.exists()) return info.canonicalFilePath();
  const QString parent = info.absolutePath();
  if (parent == info.absoluteFilePath()) return parent;
  return QDir(Resolved(parent)).filePath(info.fileName());
}

// A relative path read from a listing that stays inside the folder it is relative to.
bool IsInside(const QString& rel) {
  if (rel.isEmpty() || QDir::isAbsolutePath(rel)) return false;
  const QString clean = QDir::cleanPath(rel);
  return clean != u".." && !clean.startsWith(QStringLiteral("../")) && clean != u".";
}

// Relative paths of every item below `root`: files and links in `files`, real folders in
// `folders` (with a closing "/"). Links are not followed.
void Tree(const QString& root, QStringList* files, QStringList* folders) {
  const QDir base(root);
  QDirIterator it(root, kEverything, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    const QString rel = base.relativeFilePath(path);
    if (info.isDir() && !info.isSymLink()) {
      if (folders) folders->append(rel + QLatin1Char('/'));
    } else if (files) {
      files->append(rel);
    }
  }
}

bool Exists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

// The folders a build makes beside its target: ".TARGET.TAG-PID-NNNNNN", the process that owns
// one named in it, so that a later build knows one whose owner is gone (killed, or cut off by a
// power failure) from one that another build is still writing.
const QString kStagingTag = QStringLiteral("solvanto-export");
const QString kTrashTag = QStringLiteral("solvanto-export-old");

// The owner's process of a folder named so beside `target`, 0 for a name of another kind.
qint64 OwnerOf(const QString& name, const QString& targetName) {
  const QString prefix = u'.' + targetName + u'.' + kStagingTag + u'-';
  if (!name.startsWith(prefix)) return 0;
  QStringView rest = QStringView(name).mid(prefix.size());
  if (rest.startsWith(u"old-")) rest = rest.mid(4);
  const qsizetype dash = rest.indexOf(u'-');
  if (dash < 1 || rest.size() - dash - 1 != 6) return 0;
  bool numbered = false;
  rest.mid(dash + 1).toInt(&numbered);
  if (!numbered) return 0;
  bool ok = false;
  const qint64 pid = rest.left(dash).toLongLong(&ok);
  return ok && pid > 0 ? pid : 0;
}

// A new folder beside `target` under a name nobody uses, made in the same step as the name is taken.
QString MakeSibling(const QString& target, const QString& tag) {
  const QFileInfo info(target);
  const QDir parent(info.absolutePath());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const QString name = QStringLiteral(".%1.%2-%3-%4")
                             .arg(info.fileName(), tag)
                             .arg(qint64(::getpid()))
                             .arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
    const QString path = parent.filePath(name);
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return path;
    // A folder that may not be written or is full is no name taken.
    if (errno != EEXIST) throw claFileSystemException::Of(QStringLiteral("Cannot create the folder"), path, errno);
  }
  return {};
}

// The WebsiteId and paths of a listing file; false when there is none or it is not one.
bool ReadListing(const QString& file, qint64* websiteId, QSet<QString>* paths) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
  if (lines.size() < 2 || lines[0].trimmed() != u"Solvanto export") return false;
  const QStringList id = lines[1].trimmed().split(QLatin1Char('\t'));
  bool ok = false;
  if (id.size() != 2 || id[0] != u"WebsiteId") return false;
  *websiteId = id[1].toLongLong(&ok);
  if (!ok) return false;
  for (qsizetype i = 2; i < lines.size(); ++i) {
    QString rel = lines[i];
    if (rel.endsWith(QLatin1Char('\r'))) rel.chop(1);
    if (IsInside(rel)) paths->insert(rel);
  }
  return true;
}

}  // namespace

// The build folders a signal or memory that ran out may have to remove before the process ends:
// kept in storage of their own, read by RemoveStagingsNow without a lock or an allocation.
namespace {
struct Slot {
  std::atomic<bool> claimed{false};  // taken by a target
  std::atomic<bool> used{false};     // its path is written
  char path[PATH_MAX] = {};
};
Slot gStagings[8];

// `name` in the folder open as `folderFd`, and all it holds, removed with system calls alone.
// Entries another thread adds meanwhile are looked for again, a few rounds.
void RemoveAt(int folderFd, const char* name, int depth) {
  if (::unlinkat(folderFd, name, 0) == 0 || errno == ENOENT || depth > 48) return;
  const int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char room[2048];
  for (int round = 0; round < 4; ++round) {
    bool any = false;
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = ::getdents64(fd, room, sizeof room)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(room + at);
        at += e->d_reclen;
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        any = true;
        RemoveAt(fd, n, depth + 1);
      }
    if (!any) break;
  }
  ::close(fd);
  ::unlinkat(folderFd, name, AT_REMOVEDIR);
}

void RemoveNow(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (!slash || slash[1] == 0) return;
  char parent[PATH_MAX];
  const size_t length = slash == path ? 1 : size_t(slash - path);
  std::memcpy(parent, path, length);
  parent[length] = 0;
  const int fd = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Twice: a writer that made a folder again below it as it went.
  RemoveAt(fd, slash + 1, 0);
  RemoveAt(fd, slash + 1, 0);
  ::close(fd);
}

void Register(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (native.size() >= PATH_MAX) return;
  for (Slot& slot : gStagings) {
    bool expected = false;
    if (!slot.claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
    std::memcpy(slot.path, native.constData(), size_t(native.size()) + 1);
    slot.used.store(true, std::memory_order_release);
    return;
  }
}

void Unregister(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  for (Slot& slot : gStagings)
    if (slot.used.load(std::memory_order_acquire) && native == slot.path) {
      slot.used.store(false, std::memory_order_release);
      slot.path[0] = 0;
      slot.claimed.store(false, std::memory_order_release);
    }
}
}  // namespace

void claExportTarget::RemoveStagingsNow() {
  for (Slot& slot : gStagings)
    if (slot.used.load(std::memory_order_acquire)) RemoveNow(slot.path);
}

void claExportTarget::RemoveStale(const QString& target) {
  const QFileInfo info(target);
  const QDir parent(info.absolutePath());
  for (const QString& name : parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
    const qint64 owner = OwnerOf(name, info.fileName());
    if (owner == 0 || owner == qint64(::getpid())) continue;
    // A process that is there, or is another user's (EPERM), may still be writing it.
    if (::kill(pid_t(owner), 0) == 0 || errno != ESRCH) continue;
    QDir(parent.filePath(name)).removeRecursively();
  }
}

claExportTarget::claExportTarget(const QString& folder, qint64 websiteId) : mFolder(folder), mWebsiteId(websiteId) {}

claExportTarget::~claExportTarget() { DiscardStaging(); }

QString claExportTarget::RefusalKey(const QString& target, const QString& projectFile) {
  // Links that lead round in a loop (the folder or one above it) name nothing: no build could be
  // put there, and the user learns it before the build rather than after it.
  struct stat status;
  if (::stat(QFile::encodeName(target).constData(), &status) != 0 && errno == ELOOP)
    return QStringLiteral("ProjectExportErrorLinkLoop");
  const QFileInfo info(target);
  if (info.exists() && !info.isDir()) {
    const QString suffix = info.suffix().toLower();
    return suffix == u"svp" || suffix == u"svd" ? QStringLiteral("ProjectExportError")
                                                : QStringLiteral("ProjectExportErrorNotFolder");
  }
  const QString resolved = Resolved(target);
  if (resolved == QDir::rootPath()) return QStringLiteral("ProjectExportErrorProjectFolder");
  if (!projectFile.isEmpty()) {
    // Replacing the folder that holds the project, or one above it, would take the project along.
    const QString projectFolder = Resolved(QFileInfo(projectFile).absolutePath());
    if (projectFolder == resolved || projectFolder.startsWith(resolved + QLatin1Char('/')))
      return QStringLiteral("ProjectExportErrorProjectFolder");
  }
  return {};
}

bool claExportTarget::HoldsOnlyThisSite() {
  if (!QFileInfo(mFolder).isDir() || QDir(mFolder).isEmpty(kEverything)) return true;
  qint64 listedId = 0;
  QSet<QString> listed;
  if (!ReadListing(QDir(mFolder).filePath(ListingName), &listedId, &listed) || listedId != mWebsiteId) return false;
  mOldListing = std::move(listed);
  return true;
}

QString claExportTarget::MakeStaging() {
  claHost::MakeFolder(QFileInfo(mFolder).absolutePath());
  // What builds of this target left that were ended before they could remove it.
  RemoveStale(mFolder);
  mStaging = MakeSibling(mFolder, kStagingTag);
  if (mStaging.isEmpty())
    throw claIOException(QStringLiteral("No folder for the build can be made beside %1.").arg(mFolder));
  Register(mStaging);
  return mStaging;
}

void claExportTarget::DiscardStaging() {
  // Empty once the build folder itself became the target.
  if (!mStaging.isEmpty()) {
    QDir(mStaging).removeRecursively();
    Unregister(mStaging);
  }
  mStaging.clear();
}

bool claExportTarget::Install() {
  QStringList files;
  QStringList folders;
  Tree(mStaging, &files, &folders);
  const QDir target(mFolder);
  const QDir staging(mStaging);

  // Files in the way that no export of this site made and nobody agreed to replace.
  if (!mConsented) {
    QStringList foreign;
    for (const QString& rel : std::as_const(files)) {
      const QString path = target.filePath(rel);
      if (Exists(path) && !QFileInfo(path).isDir() && !mOldListing.contains(rel) && rel != ListingName)
        foreign.append(QDir::toNativeSeparators(rel));
    }
    if (!foreign.isEmpty()) {
      const QStringList shown = foreign.mid(0, 10);
      if (!Host().Question(
              Multilingual::GetString(QStringLiteral("ProjectExportReplaceFiles"), QDir::toNativeSeparators(mFolder)),
              Multilingual::GetString(QStringLiteral("ProjectExportReplaceFilesExplanation"),
                                      shown.join(QLatin1Char('\n')) + (foreign.size() > shown.size() ? QStringLiteral("\n…") : QString())),
              Multilingual::GetString(QStringLiteral("ProjectExportAction")),
              Multilingual::GetString(QStringLiteral("ButtonCancel"))))
        return false;
    }
  }

  const auto fail = [this](const QString& why) {
    Host().Error(Multilingual::GetString(QStringLiteral("ProjectExportMoveFailed"), QDir::toNativeSeparators(mFolder), why));
    return false;
  };

  if (!Exists(mFolder)) {
    if (!QDir().rename(mStaging, mFolder)) return fail(QStringLiteral("rename"));
    Unregister(mStaging);
    mStaging.clear();
  } else {
    // Every step is a rename, recorded so that a step that fails puts everything back: the old
    // export's files and the files being replaced go to a folder beside the target first.
    QString trash;
    try {
      trash = MakeSibling(mFolder, kTrashTag);
    } catch (const claFileSystemException& e) {
      return fail(e.Reason());
    }
    if (trash.isEmpty()) return fail(QStringLiteral("no room beside the folder"));
    struct Move {
      QString from, to;
    };
    QList<Move> done;
    QStringList made;
    const auto move = [&done](const QString& from, const QString& to) {
      QDir().mkpath(QFileInfo(to).absolutePath());
      if (!QFile::rename(from, to)) return false;
      done.append({from, to});
      return true;
    };
    const auto rollBack = [&] {
      for (auto it = done.crbegin(); it != done.crend(); ++it) QFile::rename(it->to, it->from);
      for (auto it = made.crbegin(); it != made.crend(); ++it) QDir().rmdir(*it);
      QDir(trash).removeRecursively();
    };

    QStringList old(mOldListing.cbegin(), mOldListing.cend());
    old.append(ListingName);
    for (const QString& rel : std::as_const(old)) {
      const QString path = target.filePath(rel);
      if (rel.endsWith(QLatin1Char('/')) || !Exists(path) || (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()))
        continue;
      if (!move(path, QDir(trash).filePath(rel))) {
        rollBack();
        return fail(QFileInfo(path).fileName());
      }
    }
    for (const QString& rel : std::as_const(folders)) {
      const QString path = target.filePath(rel);
      if (QFileInfo(path).isDir()) continue;
      if (Exists(path) || !QDir().mkdir(path)) {
        rollBack();
        return fail(rel);
      }
      made.append(path);
    }
    for (const QString& rel : std::as_const(files)) {
      const QString path = target.filePath(rel);
      const QFileInfo there(path);
      // A folder of the user's where the export has a file is never moved away.
      const bool blocked = there.isDir() && !there.isSymLink();
      if (blocked || (Exists(path) && !move(path, QDir(trash).filePath(rel))) || !move(staging.filePath(rel), path)) {
        rollBack();
        return fail(rel);
      }
    }
    // Folders of the old export that are empty now; a folder that holds anything else stays.
    QStringList oldFolders;
    for (const QString& rel : std::as_const(old))
      if (rel.endsWith(QLatin1Char('/')) && !folders.contains(rel)) oldFolders.append(rel);
    std::sort(oldFolders.begin(), oldFolders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& rel : std::as_const(oldFolders)) QDir().rmdir(target.filePath(rel));
    QDir(trash).removeRecursively();
  }

  // What this export put here, for the next one.
  QSaveFile listing(target.filePath(ListingName));
  if (listing.open(QIODevice::WriteOnly)) {
    QByteArray text = "Solvanto export\nWebsiteId\t" + QByteArray::number(mWebsiteId) + '\n';
    for (const QString& rel : std::as_const(folders)) text += rel.toUtf8() + '\n';
    for (const QString& rel : std::as_const(files)) text += rel.toUtf8() + '\n';
    listing.write(text);
    listing.commit();
  }
  return true;
}
