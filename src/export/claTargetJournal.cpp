#include "claTargetJournal.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace claTarget {

const QString kJournalName = QStringLiteral("journal");
const QString kMovedName = QStringLiteral("moved");
const QByteArray kCopySuffix = QByteArrayLiteral(".solvanto-copy");

At MovedPlace(const Places& places, const QString& rel, bool make) {
  return Place(places.trash.Fd(), kMovedName + u'/' + rel, make);
}

bool Rename(const At& from, const At& to) {
  if (!from.Open() || !to.Open()) return false;
  if (::renameat(from.folder.Fd(), from.name.constData(), to.folder.Fd(), to.name.constData()) == 0) return true;
  struct stat status {};
  if (errno != EXDEV || !StatAt(from.folder.Fd(), from.name, &status) || !S_ISREG(status.st_mode)) return false;
  const QByteArray part = to.name + kCopySuffix;
  ::unlinkat(to.folder.Fd(), part.constData(), 0);
  const Handle in(::openat(from.folder.Fd(), from.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  const Handle out(in.Open() ? ::openat(to.folder.Fd(), part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                        status.st_mode & 07777)
                             : -1);
  bool whole = out.Open();
  char buffer[1 << 16];
  while (whole) {
    const ssize_t got = ::read(in.Fd(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    for (ssize_t put = 0; whole && put < got;) {
      const ssize_t wrote = ::write(out.Fd(), buffer + put, size_t(got - put));
      if (wrote < 0 && errno == EINTR) continue;
      whole = wrote > 0;
      put += wrote;
    }
  }
  const timespec dates[2] = {status.st_atim, status.st_mtim};
  if (!whole || ::futimens(out.Fd(), dates) != 0 ||
      ::renameat(to.folder.Fd(), part.constData(), to.folder.Fd(), to.name.constData()) != 0) {
    const int error = errno;
    ::unlinkat(to.folder.Fd(), part.constData(), 0);
    errno = error;
    return false;
  }
  ::unlinkat(from.folder.Fd(), from.name.constData(), 0);
  return true;
}

// Whether `a` and `b` are both there on different file systems: a copy between them was cut
// after it was whole, before its original was removed.
bool SplitCopy(const At& a, const At& b) {
  struct stat first {}, second {};
  return a.Open() && b.Open() && StatAt(a.folder.Fd(), a.name, &first) && StatAt(b.folder.Fd(), b.name, &second) &&
         first.st_dev != second.st_dev;
}

bool SameBytes(const At& a, const At& b) {
  struct stat first {}, second {};
  if (!a.Open() || !b.Open() || !StatAt(a.folder.Fd(), a.name, &first) || !StatAt(b.folder.Fd(), b.name, &second) ||
      !S_ISREG(first.st_mode) || !S_ISREG(second.st_mode) || first.st_size != second.st_size ||
      (first.st_mode & 07777) != (second.st_mode & 07777))
    return false;
  const Handle one(::openat(a.folder.Fd(), a.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  const Handle two(::openat(b.folder.Fd(), b.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  // A reader meets the owner and the access attributes too (claHeldByTarget's "the same file").
  if (!one.Open() || !two.Open() || !claHeldByTarget::SameAccess(one.Fd(), two.Fd())) return false;
  // Read whole, each side in full pieces: a short read is not a difference.
  const auto fill = [](int fd, char* into, size_t size) {
    size_t got = 0;
    while (got < size) {
      const ssize_t read = ::read(fd, into + got, size - got);
      if (read < 0 && errno == EINTR) continue;
      if (read <= 0) break;
      got += size_t(read);
    }
    return got;
  };
  constexpr size_t kPiece = size_t(1) << 16;
  std::unique_ptr<char[]> left(new char[kPiece]), right(new char[kPiece]);
  for (off_t remaining = first.st_size; remaining > 0;) {
    const size_t piece = size_t(std::min<off_t>(remaining, off_t(kPiece)));
    if (fill(one.Fd(), left.get(), piece) != piece || fill(two.Fd(), right.get(), piece) != piece ||
        std::memcmp(left.get(), right.get(), piece) != 0)
      return false;
    remaining -= off_t(piece);
  }
  return true;
}

Undone RollBack(const Journal& journal, const Places& places) {
  Undone undone;
  QSet<QString> asideRels;
  for (const Journal::Step& step : journal.steps)
    if (step.kind == Journal::Aside) asideRels.insert(step.rel);
  // Moves `from` back to `to`; where both are there on two file systems, a copy between them was
  // whole before its source was removed, and only the source goes.
  const auto putBack = [&undone](const At& from, const At& to) {
    if (ExistsAt(to)) {
      if (SplitCopy(from, to)) {
        ::unlinkat(from.folder.Fd(), from.name.constData(), 0);
        return true;
      }
      undone.whole = false;
      return false;
    }
    if (Rename(from, to)) return true;
    undone.whole = false;
    return false;
  };
  for (auto it = journal.steps.crbegin(); it != journal.steps.crend(); ++it) {
    switch (it->kind) {
      case Journal::Placed: {
        const At there = Place(places.target.Fd(), it->rel, false);
        // A way that leads through a link or a file now is none the move made: it stays, named.
        if (!there.Open()) {
          if (errno != ENOENT) undone.changed.append(it->rel);
          break;
        }
        ::unlinkat(there.folder.Fd(), QByteArray(there.name + kCopySuffix).constData(), 0);
        // While the file that was there is not aside, the build's file has not left the build.
        if (asideRels.contains(it->rel) && !ExistsAt(MovedPlace(places, it->rel, false))) break;
        struct stat status {};
        if (!StatAt(there.folder.Fd(), there.name, &status)) break;
        // The build's file only as it was placed; bytes written there since are somebody's.
        if (!it->stamp.Matches(there.folder.Fd(), there.name)) {
          undone.changed.append(it->rel);
          break;
        }
        putBack(there, Place(places.staging.Fd(), it->rel, true));
        break;
      }
      case Journal::Made: {
        // A folder somebody put something into meanwhile stays.
        const At there = Place(places.target.Fd(), it->rel, false);
        if (there.Open()) ::unlinkat(there.folder.Fd(), there.name.constData(), AT_REMOVEDIR);
        break;
      }
      case Journal::Aside: {
        // The file in the target is whole still when its copy aside was cut before its removal.
        const At moved = MovedPlace(places, it->rel, false);
        if (ExistsAt(moved) && !putBack(moved, Place(places.target.Fd(), it->rel, true))) undone.missing.append(it->rel);
        break;
      }
      case Journal::Emptied:
      case Journal::Ends:
        break;
    }
  }
  return undone;
}

// The old export's folders that are empty now go, the deepest first (the journal's order); a
// folder that holds anything else stays. Then the trash folder, with the old files and the
// journal, in whatever order the file system lists them: the journal is marked.
void Finish(const Journal& journal, const Places& places) {
  for (const Journal::Step& step : journal.steps)
    if (step.kind == Journal::Emptied)
      if (const At there = Place(places.target.Fd(), step.rel, false); there.Open())
        ::unlinkat(there.folder.Fd(), there.name.constData(), AT_REMOVEDIR);
  RemoveAt(places.parent.Fd(), places.trashName.constData(), 0);
}

// Whether `a` and `b` are in one folder, once their parents are resolved; with one name too when
// `sameName`.
bool SamePlace(const QString& a, const QString& b, bool sameName) {
  const QFileInfo first(QDir::cleanPath(a)), second(QDir::cleanPath(b));
  if (!QDir::isAbsolutePath(a) || first.fileName().isEmpty() || (sameName && first.fileName() != second.fileName())) return false;
  return Resolved(first.absolutePath()) == Resolved(second.absolutePath());
}

Journal::Found Speaking(int parent, const QString& target, const QString& trashName, Journal* journal) {
  const QString trashPath = QDir(QFileInfo(target).absolutePath()).filePath(trashName);
  const Handle trash = OpenFolderAt(parent, QFile::encodeName(trashName));
  struct stat status {};
  if (!trash.Open() || ::fstat(trash.Fd(), &status) != 0 || status.st_uid != ::geteuid()) return Journal::Found::Foreign;
  const Journal::Found found = journal->Read(trash.Fd(), trashPath);
  if (found != Journal::Found::Read) return found;
  // The target itself, and a build folder of the run that made the trash folder, beside it.
  const QString targetName = QFileInfo(target).fileName();
  const QString stagingName = QFileInfo(journal->staging).fileName();
  const bool ownStaging = stagingName.startsWith(u'.' + targetName + u'.' + kStagingTag + u'-') &&
                          !stagingName.startsWith(u'.' + targetName + u'.' + kTrashTag + u'-') &&
                          OwnerOf(stagingName, targetName) == OwnerOf(trashName, targetName);
  if (!ownStaging) return Journal::Found::Foreign;
  if (!SamePlace(journal->target, target, true) || !SamePlace(journal->staging, trashPath, false)) {
    const QFileInfo named(QDir::cleanPath(journal->target));
    const bool beside = QDir::isAbsolutePath(journal->target) && named.fileName() == targetName &&
                        QDir::cleanPath(QFileInfo(QDir::cleanPath(journal->staging)).absolutePath()) == named.absolutePath();
    return beside ? Journal::Found::Elsewhere : Journal::Found::Foreign;
  }
  journal->target = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
  journal->staging = QDir(QFileInfo(journal->target).absolutePath()).filePath(stagingName);
  journal->trash = trashPath;
  if (const Handle there = OpenFolderAt(parent, QFile::encodeName(stagingName)); there.Open()) {
    if (::fstat(there.Fd(), &status) != 0 || status.st_uid != ::geteuid()) return Journal::Found::Foreign;
  } else if (errno != ENOENT) {
    return Journal::Found::Foreign;
  }
  return Journal::Found::Read;
}

// The trash folders beside `target` whose journal still speaks for a move that is not settled,
// and whose owner is not at work on it here: a move that completes ends them (Journal::Ends).
QStringList Unsettled(int parent, const QString& target) {
  const QFileInfo info(target);
  const QString trashPrefix = u'.' + info.fileName() + u'.' + kTrashTag + u'-';
  QStringList names = QDir(info.absolutePath()).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.removeIf([&](const QString& name) {
    if (!name.startsWith(trashPrefix) || VerdictOf(name, info.fileName()) == claRunOwner::Verdict::Running) return true;
    Journal journal;
    return Speaking(parent, target, name, &journal) != Journal::Found::Read || journal.done;
  });
  names.sort();
  return names;
}

QStringList Changed(const Journal& journal, bool oneDevice) {
  QSet<QString> folders;
  QStringList paths;
  const auto add = [&](const QString& path) {
    if (!folders.contains(path)) {
      folders.insert(path);
      paths.append(path);
    }
  };
  const QDir target(journal.target);
  const QDir moved(QDir(journal.trash).filePath(kMovedName));
  for (const Journal::Step& step : journal.steps) {
    const QString rel = QDir::cleanPath(step.rel);
    switch (step.kind) {
      case Journal::Aside: {
        add(QFileInfo(target.filePath(rel)).absolutePath());
        // The folders made for it in the trash folder, each named in the one above.
        add(journal.trash);
        for (QString at = rel; at.contains(u'/');) {
          at.truncate(at.lastIndexOf(u'/'));
          add(moved.filePath(at));
        }
        add(moved.path());
        if (!oneDevice) paths.append(moved.filePath(rel));
        break;
      }
      case Journal::Made:
        add(QFileInfo(target.filePath(rel)).absolutePath());
        break;
      case Journal::Placed:
        add(QFileInfo(target.filePath(rel)).absolutePath());
        if (!oneDevice) paths.append(target.filePath(rel));
        break;
      case Journal::Emptied:
      case Journal::Ends:
        break;
    }
  }
  return paths;
}

QStringList EndEarlier(const Journal& journal, int parent, const QString& target) {
  QStringList ended;
  const QString own = QFileInfo(journal.trash).fileName();
  const QString trashPrefix = u'.' + QFileInfo(target).fileName() + u'.' + kTrashTag + u'-';
  for (const Journal::Step& step : journal.steps) {
    if (step.kind != Journal::Ends || step.rel == own || !step.rel.startsWith(trashPrefix) || step.rel.contains(u'/')) continue;
    Journal earlier;
    if (Speaking(parent, target, step.rel, &earlier) != Journal::Found::Read) continue;
    const Handle folder = OpenFolderAt(parent, QFile::encodeName(step.rel));
    if (!folder.Open() || ::unlinkat(folder.Fd(), kJournalName.toLatin1().constData(), 0) != 0) continue;
    ::fsync(folder.Fd());
    ended.append(step.rel);
  }
  return ended;
}

}  // namespace claTarget
