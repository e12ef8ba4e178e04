#include "claTargetSettling.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claRunOwner.h"
#include "claTargetFiles.h"
#include "claTargetJournal.h"
#include "claTargetLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace claTarget;

namespace {
// Names of the runs' records of the targets they build, in their temporary folder.
const QString kTargetsRecord = QStringLiteral("export-targets");

enum class Settled {
  Done,        // the old site is back, or the new one finished; nothing of the move is left
  Incomplete,  // the old site could not be put back whole: the trash and build folders stay
  Unreadable,  // the journal cannot be read: the trash folder stays with what it holds
  Foreign,     // not surely this user's own move into the target: left alone
  Later,       // not a move that was done: settled after those that were
  // A move into the folder the target was copied or moved from: left when it was cut off (the
  // old files it holds may be the only ones), removed when it was done (all it holds was to go).
  Copied,
  CopiedRemoved,
};

// Settles what the ended Install whose trash folder is `trashName` beside `target` (open as
// `parent`) left: the old site back, or the new one finished. What the settling could not put
// back, and what it kept since it changed, goes into `undone`. With `doneOnly`, only a move that
// was done is finished (Later for any other): it ends the earlier journals it names, which must
// not be replayed first.
Settled Settle(int parent, const QString& target, const QString& trashName, QString* staging, Undone* undone,
               bool doneOnly = false) {
  Journal journal;
  const Journal::Found found = Speaking(parent, target, trashName, &journal);
  if (doneOnly && (found != Journal::Found::Read || !journal.done)) return Settled::Later;
  switch (found) {
    case Journal::Found::None:
      RemoveAt(parent, QFile::encodeName(trashName).constData(), 0);
      return Settled::Done;
    case Journal::Found::Unreadable:
      return Settled::Unreadable;
    case Journal::Found::Foreign:
      return Settled::Foreign;
    case Journal::Found::Elsewhere:
      if (!journal.done) return Settled::Copied;
      RemoveAt(parent, QFile::encodeName(trashName).constData(), 0);
      return Settled::CopiedRemoved;
    case Journal::Found::Read:
      break;
  }
  *staging = journal.staging;
  Places places;
  if (!places.Open(journal)) return Settled::Foreign;
  if (journal.done) {
    EndEarlier(journal, parent, target);
    Finish(journal, places);
    return Settled::Done;
  }
  *undone = RollBack(journal, places);
  if (!undone->whole) return Settled::Incomplete;
  RemoveAt(parent, places.trashName.constData(), 0);
  return Settled::Done;
}

// `items` as the user reads them in one line: the first few, and how many more.
QString Shown(const QStringList& items, bool paths) {
  constexpr int kShown = 10;
  QStringList shown;
  for (const QString& item : items.mid(0, kShown)) shown << (paths ? QDir::toNativeSeparators(item) : item);
  QString text = shown.join(QStringLiteral(", "));
  if (items.size() > kShown) text += QStringLiteral(", … (%1)").arg(items.size());
  return text;
}
// Every item beside `target` named as the folders of its builds are (the trash folders among
// them), links and files too.
QStringList NamesBeside(const QString& target) {
  const QFileInfo info(target);
  const QString ownPrefix = u'.' + info.fileName() + u'.' + kStagingTag + u'-';
  QStringList names = QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  names.removeIf([&](const QString& name) { return !name.startsWith(ownPrefix); });
  return names;
}

}  // namespace

QString claTargetLeft::Text(const QString& target) const {
  const QString folder = QDir::toNativeSeparators(target);
  QStringList lines;
  if (!unreadable.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportOldFilesKept"), folder, Shown(unreadable, true));
  if (!incomplete.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportOldFilesNotBack"), folder, Shown(incomplete, true),
                                     Shown(missing, false));
  if (!changed.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportChangedFilesKept"), folder, Shown(changed, true));
  if (!foreign.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportForeignFoldersLeft"), folder, Shown(foreign, true));
  if (!earlier.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportEarlierFoldersLeft"), folder, Shown(earlier, true));
  if (!elsewhere.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportElsewhereFoldersLeft"), folder, Shown(elsewhere, true));
  if (!alongside.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportAlongsideFoldersLeft"), folder, Shown(alongside, true));
  if (!unknown.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportUnknownFoldersLeft"), folder, Shown(unknown, true));
  if (!copied.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportCopiedFoldersLeft"), folder, Shown(copied, true));
  if (!removed.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportCopiedFoldersRemoved"), folder, Shown(removed, true));
  if (!ended.isEmpty())
    lines << Multilingual::GetString(QStringLiteral("ProjectExportEndedFoldersRemoved"), folder, Shown(ended, true));
  return lines.join(u'\n');
}

claTargetLeft claTargetSettling::RemoveStale(const QString& target) {
  // Nothing of a build beside the target and no run's mark in it, nothing to settle: its lock is
  // not taken at all, so a run of the target that begins meanwhile never waits for a settling,
  // and no lock file stands beside a target that no run writes. A folder or mark made after this
  // look is a live run's, which nothing here may touch.
  struct stat mark {};
  if (NamesBeside(target).isEmpty() &&
      ::lstat(QFile::encodeName(QDir(target).filePath(claTargetLock::MarkName)).constData(), &mark) != 0)
    return {};
  // Under the target's lock: a run that holds it settles what it finds itself, and a settling
  // beside its move would put earlier files back among the ones it places.
  claTargetLock lock(target, claTargetLock::Kind::Settle);
  QString other;
  switch (lock.Take(&other, nullptr)) {
    case claTargetLock::Taken::Busy:
    case claTargetLock::Taken::Denied:
    case claTargetLock::Taken::Broken:
      return {};
    case claTargetLock::Taken::Yes: {
      claTargetLeft left = SettleAll(target, true);
      lock.LetGo();
      return left;
    }
    case claTargetLock::Taken::NoFolder:
    case claTargetLock::Taken::NoLock:
      break;
  }
  return SettleAll(target, false);
}

claTargetLeft claTargetSettling::SettleAll(const QString& target, bool held) {
  claTargetLeft left;
  const QFileInfo info(target);
  const QString targetName = info.fileName();
  const QDir parent(info.absolutePath());
  const Handle parentFd(::open(QFile::encodeName(parent.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentFd.Open() || targetName.isEmpty()) return left;
  const QString trashPrefix = u'.' + targetName + u'.' + kTrashTag + u'-';
  const auto beside = [&] { return NamesBeside(target); };
  const auto ownFolder = [&](const QString& name) {
    struct stat status {};
    return StatAt(parentFd.Fd(), QFile::encodeName(name), &status) && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
  };
  QSet<QString> named;
  const auto tell = [&](QStringList& list, const QString& name) {
    if (!named.contains(name)) list.append(parent.filePath(name));
    named.insert(name);
  };
  const auto earlier = [](const Owner& owner) { return owner.pid != 0 && owner.mark.isEmpty(); };
  // The moves an ended Install left half made are settled first: their build folders hold the
  // files that go back there.
  QSet<QString> kept;
  // Owners of a move that is not settled: all their folders stay, and are named as its trash
  // folder is.
  QHash<QString, QStringList*> keptBy;
  const auto key = [](const Owner& owner) -> QString { return QString::number(owner.pid) + u'~' + owner.mark; };
  QSet<QString> copiedDone;  // owners of a done move into the folder the target was copied from
  // Moves that were done first: they end the journals of earlier moves that they name, which
  // would otherwise be replayed over the site the done move put in place.
  for (const bool doneOnly : {true, false})
    for (const QString& name : beside()) {
      const Owner owner = OwnerOf(name, targetName);
      if (!name.startsWith(trashPrefix) || earlier(owner) || !Ended(name, targetName)) continue;
      QString staging;
      Undone undone;
      const Settled settled = Settle(parentFd.Fd(), target, name, &staging, &undone, doneOnly);
      for (const QString& rel : std::as_const(undone.changed)) left.changed.append(QDir(target).filePath(rel));
      switch (settled) {
        case Settled::Done:
        case Settled::Later:
          break;
        case Settled::Incomplete:
          kept.insert(name);
          kept.insert(QFileInfo(staging).fileName());
          tell(left.incomplete, name);
          // The build folder of the cut-off run stays too, with the files it took back: named.
          if (ExistsAt(parentFd.Fd(), QFile::encodeName(QFileInfo(staging).fileName())))
            tell(left.incomplete, QFileInfo(staging).fileName());
          left.missing += undone.missing;
          break;
        case Settled::Unreadable:
          kept.insert(name);
          keptBy.insert(key(owner), &left.alongside);
          tell(left.unreadable, name);
          break;
        case Settled::Foreign:
          kept.insert(name);
          keptBy.insert(key(owner), &left.alongside);
          tell(left.foreign, name);
          break;
        case Settled::Copied:
          kept.insert(name);
          keptBy.insert(key(owner), &left.copied);
          tell(left.copied, name);
          break;
        case Settled::CopiedRemoved:
          copiedDone.insert(key(owner));
          tell(left.removed, name);
          break;
      }
    }
  // Listed again: a settling may have made a build folder anew to put files back into.
  for (const QString& name : beside()) {
    if (kept.contains(name)) continue;
    const Owner owner = OwnerOf(name, targetName);
    // What versions before marks left tells nothing of its maker: named, never removed.
    if (earlier(owner)) {
      tell(left.earlier, name);
      continue;
    }
    const claRunOwner::Verdict verdict = VerdictOf(name, targetName);
    if (verdict == claRunOwner::Verdict::Elsewhere) {
      tell(left.elsewhere, name);
      continue;
    }
    // The folders of a move that is not settled stay with it, named with its trash folder.
    if (const auto it = keptBy.constFind(key(owner)); it != keptBy.cend() && verdict == claRunOwner::Verdict::Ended) {
      tell(**it, name);
      continue;
    }
    if (verdict != claRunOwner::Verdict::Ended) {
      // A run that holds no lock on the target the caller holds writes none of it: its folders
      // (another machine's, a copy's of a run still going, one whose mark cannot be read) are named.
      if (held && verdict != claRunOwner::Verdict::Mine) tell(left.unknown, name);
      continue;
    }
    if (!ownFolder(name)) {
      tell(left.foreign, name);
      continue;
    }
    RemoveAt(parentFd.Fd(), QFile::encodeName(name).constData(), 0);
    // The build folder that came with a copied target is told with its trash folder.
    if (copiedDone.contains(key(owner))) tell(left.removed, name);
  }
  return left;
}


void claTargetSettling::RemoveEndedRuns() {
  // A run's record names the targets it made build folders beside; the folders of its own
  // removal (a publish build moved aside) are the temporary folders themselves. What a journal
  // that cannot be read keeps is told by the next export of its target.
  claHost::RemoveStaleTempFolders({}, [](const QString& folder) {
    QFile record(QDir(folder).filePath(kTargetsRecord));
    if (!record.open(QIODevice::ReadOnly)) return;
    QSet<QString> targets;
    for (const QByteArray& line : record.readAll().split('\n'))
      if (!line.isEmpty()) targets.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(line)));
    for (const QString& target : std::as_const(targets))
      if (QDir::isAbsolutePath(target)) RemoveStale(target);
  });
}

// The run's record of `target`, in its temporary folder, for a later run to settle what this one
// leaves beside the target should it end before its own removal.
void claTargetSettling::Record(const QString& target) {
  static std::mutex lock;
  static QSet<QString> recorded;  // under lock
  const QString folder = Host().TempFolder();
  if (folder.isEmpty()) return;
  const QString path = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
  const std::lock_guard<std::mutex> guard(lock);
  if (recorded.contains(path)) return;
  QFile record(QDir(folder).filePath(kTargetsRecord));
  if (!record.open(QIODevice::Append)) return;
  if (record.write(path.toUtf8().toPercentEncoding("/") + '\n') > 0 && record.flush()) recorded.insert(path);
}
