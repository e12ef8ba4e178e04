#include "claTargetMove.h"

#include "Multilingual.h"
#include "claException.h"
#include "claExportTarget.h"
#include "claHost.h"
#include "claSafeFile.h"
#include "claSystemError.h"
#include "claTargetFiles.h"
#include "claTargetJournal.h"
#include "claTargetSettling.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace claTarget;

namespace {
// For the tests of an Install ended part way: SOLVANTO_TEST_KILL_AFTER_MOVES=k kills the process
// with SIGKILL after its k-th rename. Unset (every run but the tests'), it does nothing.
int KillAfterMoves() {
  bool set = false;
  const int moves = qEnvironmentVariableIntValue("SOLVANTO_TEST_KILL_AFTER_MOVES", &set);
  return set ? moves : -1;
}
}  // namespace

claTargetMove::claTargetMove(Plan plan) : mPlan(std::move(plan)) {}

bool claTargetMove::Run() {
  const QString& mFolder = mPlan.folder;
  const QString& mStaging = mPlan.staging;
  const QSet<QString>& mOldListing = mPlan.oldListing;
  const QStringList& files = mPlan.files;
  const QStringList& folders = mPlan.folders;
  const QHash<QString, claHeldByTarget::Identity>& held = mPlan.held;
  const QString& ListingName = claExportTarget::ListingName;
  const QDir target(mFolder);
  const QDir staging(mStaging);
  const auto fail = [&](const QString& why) {
    Host().Error(Multilingual::GetString(QStringLiteral("ProjectExportMoveFailed"), QDir::toNativeSeparators(mFolder), why));
    return false;
  };
  const int killAfter = KillAfterMoves();
  int moves = 0;
  const auto moved = [&] {
    if (++moves == killAfter) ::raise(SIGKILL);
  };

  // Earlier moves into the target whose journals still speak: this move ends them once it is done.
  QStringList unsettled;
  {
    const Handle parentFd(::open(QFile::encodeName(QFileInfo(mFolder).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFd.Open()) unsettled = Unsettled(parentFd.Fd(), mFolder);
  }

  // Every file of the build on the disk before it takes the place of anything: a power cut after
  // the move then finds the new site whole, and the old one goes only after that. The build's own
  // files are all that is asked for; the build folder's names too where it becomes the target.
  {
    const bool intoPlace = !Exists(mFolder) && unsettled.isEmpty();
    QStringList written;
    for (const QString& rel : std::as_const(files)) written.append(staging.filePath(rel));
    if (Exists(staging.filePath(ListingName))) written.append(staging.filePath(ListingName));
    if (intoPlace) {
      for (const QString& rel : std::as_const(folders)) written.append(staging.filePath(rel));
      written.append(mStaging);
    }
    if (QString why; !claSafeFile::SyncEach(written, mStaging, &why)) return fail(why);
  }
  if (!Exists(mFolder) && !unsettled.isEmpty() && ::mkdir(QFile::encodeName(mFolder).constData(), 0777) != 0)
    return fail(claSystemError::Text(errno));
  if (!Exists(mFolder)) {
    if (const QString lost = mPlan.lost ? mPlan.lost() : QString(); !lost.isEmpty()) {
      Host().Error(lost);
      return false;
    }
    // The whole site in one rename.
    if (::rename(QFile::encodeName(mStaging).constData(), QFile::encodeName(mFolder).constData()) != 0)
      return fail(claSystemError::Text(errno));
    moved();
    claSafeFile::SyncFolder(QFileInfo(mFolder).absolutePath());
    mBecameTarget = true;
    return true;
  }

  // The target holds files: the old export's and the user's. Every step is planned before the
  // first is made, and recorded: the old export's files and the files being replaced go to a
  // folder beside the target, the new ones come from the build. A built file whose bytes the
  // target holds already stays where it is, with its date, and out of the record.
  Journal journal;
  journal.target = QDir::cleanPath(QFileInfo(mFolder).absoluteFilePath());
  journal.staging = mStaging;
  const Handle targetFd(::open(QFile::encodeName(mFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const Handle stagingFd(::open(QFile::encodeName(mStaging).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!targetFd.Open() || !stagingFd.Open()) return fail(claSystemError::Text(errno));
  QSet<QString> same;
  QHash<QString, Seen> kept;  // the target's files of the build's bytes, left where they are, as the plan saw them
  for (auto it = held.cbegin(); it != held.cend(); ++it) same.insert(it.key());
  QHash<QString, Stamp> stamps;
  // A move onto another file system copies: the file placed there is another inode, known by the rest.
  struct stat targetStatus {}, stagingStatus {};
  // A bind mount is the same device, and a rename out of it copies all the same: the mounts count.
  const auto mountOf = [](int fd) {
    struct statx status {};
    return ::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) == 0 && (status.stx_mask & STATX_MNT_ID) ? status.stx_mnt_id : quint64(0);
  };
  const bool oneDevice = ::fstat(targetFd.Fd(), &targetStatus) == 0 && ::fstat(stagingFd.Fd(), &stagingStatus) == 0 &&
                         targetStatus.st_dev == stagingStatus.st_dev && mountOf(targetFd.Fd()) == mountOf(stagingFd.Fd());
  for (const QString& rel : std::as_const(files) + QStringList{ListingName}) {
    if (same.contains(rel)) continue;
    const At built = Place(stagingFd.Fd(), rel, false);
    Stamp stamp = built.Open() ? Stamp::Of(built.folder.Fd(), built.name) : Stamp{};
    if (!stamp.recorded) return fail(rel);
    // A copy gets the group and access attributes of its new place too.
    if (!oneDevice) {
      stamp.identity.inode = 0;
      stamp.identity.group = -1;
      stamp.identity.accessKnown = false;
    }
    stamps.insert(rel, stamp);
    if (const At there = Place(targetFd.Fd(), rel, false); SameBytes(built, there)) {
      same.insert(rel);
      kept.insert(rel, Seen::Of(there));
    }
  }
  QSet<QString> aside;
  QHash<QString, Seen> seen;  // what each step that moves a file aside takes, as the plan saw it
  const auto goesAside = [&](const QString& rel) {
    journal.steps.append({Journal::Aside, rel});
    aside.insert(rel);
    seen.insert(rel, Seen::Of(Place(targetFd.Fd(), rel, false)));
  };
  QStringList old(mOldListing.cbegin(), mOldListing.cend());
  old.sort();
  old.append(ListingName);
  for (const QString& rel : std::as_const(old)) {
    const QString path = target.filePath(rel);
    if (same.contains(rel) || rel.endsWith(QLatin1Char('/')) || !Exists(path) ||
        (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()))
      continue;
    goesAside(rel);
  }
  for (const QString& rel : std::as_const(files)) {
    const QString path = target.filePath(rel);
    const QFileInfo there(path);
    // A folder of the user's where the export has a file is never moved away.
    if (there.isDir() && !there.isSymLink()) return fail(rel);
    if (Exists(path) && !aside.contains(rel) && !same.contains(rel)) goesAside(rel);
  }
  for (const QString& rel : std::as_const(folders)) {
    const QString path = target.filePath(rel);
    if (QFileInfo(path).isDir()) continue;
    if (Exists(path) && !aside.contains(QDir::cleanPath(rel))) return fail(rel);
    journal.steps.append({Journal::Made, rel});
  }
  for (const QString& rel : std::as_const(files) + QStringList{ListingName})
    if (!same.contains(rel)) journal.steps.append({Journal::Placed, rel, stamps.value(rel)});
  // Folders of the old export that the new one has not; the deepest first.
  QStringList oldFolders;
  for (const QString& rel : std::as_const(old))
    if (rel.endsWith(QLatin1Char('/')) && !folders.contains(rel)) oldFolders.append(rel);
  std::sort(oldFolders.begin(), oldFolders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& rel : std::as_const(oldFolders)) journal.steps.append({Journal::Emptied, rel});
  for (const QString& name : std::as_const(unsettled)) journal.steps.append({Journal::Ends, name});
  // Nothing changed: the target is left as it is, not even dated anew.
  if (journal.steps.isEmpty()) return true;

  try {
    journal.trash = MakeSibling(mFolder, kTrashTag, nullptr);
  } catch (const claFileSystemException& e) {
    return fail(e.Reason());
  }
  if (journal.trash.isEmpty()) return fail(QStringLiteral("no room beside the folder"));
  {
    // On the disk before the first move, so that a power cut cannot leave moves without it.
    claSafeFile record(QDir(journal.trash).filePath(kJournalName));
    const QByteArray text = journal.Text();
    QString why;
    if (!record.Open(&why) || record.Device().write(text) != text.size() || !record.Commit(&why)) {
      QDir(journal.trash).removeRecursively();
      return fail(why);
    }
    claSafeFile::SyncFolder(QFileInfo(journal.trash).absolutePath());
  }
  Places places;
  if (!places.Open(journal)) {
    const QString why = claSystemError::Text(errno);
    QDir(journal.trash).removeRecursively();
    return fail(why);
  }
  // The folder the plan looked at is the one the moves go into.
  {
    struct stat planned {}, now {};
    if (::fstat(targetFd.Fd(), &planned) != 0 || ::fstat(places.target.Fd(), &now) != 0 || planned.st_dev != now.st_dev ||
        planned.st_ino != now.st_ino) {
      QDir(journal.trash).removeRecursively();
      return fail(Multilingual::GetString(QStringLiteral("ProjectExportChangedDuringMove"), QDir::toNativeSeparators(mFolder)));
    }
  }
  // What a failed move could not put back stays in the trash folder, which the next export
  // settles; the end says so, and where.
  const auto undo = [&](const QString& why) {
    const Undone undone = RollBack(journal, places);
    if (undone.whole) RemoveAt(places.parent.Fd(), places.trashName.constData(), 0);
    if (undone.whole && undone.changed.isEmpty()) return fail(why);
    claTargetLeft left;
    if (!undone.whole) left.incomplete << journal.trash;
    left.missing = undone.missing;
    for (const QString& rel : undone.changed) left.changed << QDir(mFolder).filePath(rel);
    Host().Error(Multilingual::GetString(QStringLiteral("ProjectExportMoveFailedNotUndone"), QDir::toNativeSeparators(mFolder), why) +
                 u'\n' + left.Text(mFolder));
    return false;
  };

  const auto changed = [&](const QString& rel) {
    return undo(Multilingual::GetString(QStringLiteral("ProjectExportChangedDuringMove"), QDir::toNativeSeparators(rel)));
  };
  for (const Journal::Step& step : std::as_const(journal.steps)) {
    bool done = true;
    switch (step.kind) {
      case Journal::Aside: {
        const At there = Place(places.target.Fd(), step.rel, false);
        if (!seen.value(step.rel).Still(there)) return changed(step.rel);
        done = Rename(there, MovedPlace(places, step.rel, true));
        break;
      }
      case Journal::Made: {
        const At there = Place(places.target.Fd(), step.rel, false);
        done = there.Open() && ::mkdirat(there.folder.Fd(), there.name.constData(), 0777) == 0;
        break;
      }
      case Journal::Placed: {
        // Where the plan saw nothing, or took what it saw aside: anything there now is another's.
        const At there = Place(places.target.Fd(), step.rel, false);
        if (ExistsAt(there)) return changed(step.rel);
        done = Rename(Place(places.staging.Fd(), step.rel, false), there);
        break;
      }
      case Journal::Emptied:
      case Journal::Ends:
        continue;
    }
    if (!done) return undo(step.rel + QStringLiteral(": ") + claSystemError::Text(errno));
    moved();
  }
  // Every place holds what this move put there or left there, before the mark says so: a writer
  // that holds no lock on the folder, or reaches it by a way no lock covers, may have put its own
  // files among them. Its files stay, and are named.
  for (const Journal::Step& step : std::as_const(journal.steps))
    if (step.kind == Journal::Placed && !step.stamp.Placed(Place(places.target.Fd(), step.rel, false))) return changed(step.rel);
  for (auto it = held.cbegin(); it != held.cend(); ++it)
    if (!claHeldByTarget::StillHeld(places.target.Fd(), it.key(), it.value())) return changed(it.key());
  for (auto it = kept.cbegin(); it != kept.cend(); ++it)
    if (!it.value().Still(Place(places.target.Fd(), it.key(), false))) return changed(it.key());
  if (const QString lost = mPlan.lost ? mPlan.lost() : QString(); !lost.isEmpty()) return undo(lost);
  // The copies onto a target of its own file system, and the renames, on the disk before the mark
  // lets the old files go: every folder whose names a step changed, and each copy.
  QString why;
  journal.done = true;
  const QByteArray text = journal.Text();
  claSafeFile record(QDir(journal.trash).filePath(kJournalName));
  if (!claSafeFile::SyncEach(Changed(journal, oneDevice), mFolder, &why) || !record.Open(&why) || record.Device().write(text) != text.size() ||
      !record.Commit(&why)) {
    // Unmarked, the journal undoes the moves: now, or in the next export should this fail too. A
    // commit may fail after its rename: the mark is taken back first.
    journal.done = false;
    const QByteArray unmarked = journal.Text();
    claSafeFile back(QDir(journal.trash).filePath(kJournalName));
    if (back.Open() && back.Device().write(unmarked) == unmarked.size()) back.Commit();
    return undo(why.isEmpty() ? kJournalName : why);
  }
  mEnded = EndEarlier(journal, places.parent.Fd(), mFolder);
  Finish(journal, places);
  return true;
}
