#pragma once

#include "claHeldByTarget.h"
#include "claTargetFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The moves of one Install, written into its trash folder before the first of them is made, so that
// whatever ends the process part way (SIGKILL, a power cut) the next export of the target finds
// what it did and puts the old site back: each move is a rename, and whether it was made is seen
// from which of its two places holds the item. The journal ends with the count of its steps, so
// that a journal cut short is told from a whole one. A file the move placed carries what it was in
// the build (Stamp: the file itself, its mode and the digest of its bytes): a rollback takes back
// only that very file, so that nothing written into the target since (by hand, by another machine,
// by a later build) goes with the build. It lists only what the move changes: a built file whose
// bytes and mode equal the target's stays out of it, and out of the move.
//
// A journal speaks only until a later move puts a whole site into the target: a move names in its
// own journal the earlier ones that are not settled (Journal::Ends) and ends them once it is done,
// so that none of them is replayed over the site it put in place, whatever process space or
// machine later finds them.
//
// When every move is made, the journal is written again whole with the mark "done" as its last
// line (a new file renamed over it, on the disk before anything goes): from then on the trash
// folder holds only what is to go, and it may go in any order, the journal at any point of it.
// A trash folder whose journal is gone holds no move to undo: either none was made yet, or the
// journal was marked before it went. A journal that is there and cannot be read keeps its folder
// and what it holds: the old site's files may be in it.
//
// A journal found beside a target is acted on only when it can be nobody's but this user's record
// of a move into that target: its folder and the journal real and this user's, the target and the
// build folder it names the target itself and a build folder of the same run beside it, and every
//
// Threads: the journal of one move is read and written by the thread of the run that holds the
// target (claTargetLock); any thread may read a journal of a run that is gone.
namespace claTarget {

extern const QString kJournalName;
extern const QString kMovedName;
// A copy on its way to its place on another file system.
extern const QByteArray kCopySuffix;

// What a build put at one place of the target, as the move recorded it before it moved: the file
// itself (its inode, which the rename keeps), its size, date and mode, and the digest of its bytes.
// A rollback takes back only the file that is all of these still (claHeldByTarget::SameFile; the
// device aside, which a machine sharing the folder numbers otherwise); never a file that merely
// has the size and date, which a later build's file of the same bytes has too. A journal of a
// version that recorded size and date alone proves no file: its files stay.
struct Stamp {
  claHeldByTarget::Identity identity;
  bool recorded = false;
  static Stamp Of(int folder, const QByteArray& name) {
    Stamp stamp;
    const Handle fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd.Open() || ::fstat(fd.Fd(), &status) != 0 || !S_ISREG(status.st_mode)) return stamp;
    stamp.identity = claHeldByTarget::Identity::Of(fd.Fd());
    stamp.identity.digest = claHeldByTarget::Digest(fd.Fd());
    stamp.recorded = !stamp.identity.digest.isEmpty();
    return stamp;
  }
  bool Matches(int folder, const QByteArray& name) const {
    if (!recorded) return false;
    const Handle fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return fd.Open() && claHeldByTarget::SameFile(fd.Fd(), identity, false);
  }
  // Whether the place holds the file as the move put it there: the same file (the inode a rename
  // keeps; a copy's is not known), of its size, date and mode. Asks the file system alone.
  bool Placed(const At& at) const {
    struct stat status {};
    if (!recorded || !at.Open() || !StatAt(at.folder.Fd(), at.name, &status) || !S_ISREG(status.st_mode)) return false;
    const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    if (qint64(status.st_size) != identity.size || modified != identity.modified) return false;
    return identity.inode == 0 || (quint64(status.st_ino) == identity.inode && (quint32(status.st_mode) & 07777) == identity.mode);
  }
  QByteArray Text() const {
    const claHeldByTarget::Identity& i = identity;
    return QByteArray::number(i.size) + '\t' + QByteArray::number(i.modified) + '\t' + QByteArray::number(i.inode) + '\t' +
           QByteArray::number(i.mode, 8) + '\t' + i.digest;
  }
  // From the fields after a Placed step's path; false for fields that are not a stamp.
  bool Read(const QList<QByteArray>& fields) {
    if (fields.size() == 3) return true;  // size and date alone: nothing proves the file
    if (fields.size() != 6) return false;
    bool ok[4] = {};
    identity.size = fields[1].toLongLong(&ok[0]);
    identity.modified = fields[2].toLongLong(&ok[1]);
    identity.inode = fields[3].toULongLong(&ok[2]);
    identity.mode = fields[4].toUInt(&ok[3], 8);
    identity.digest = fields[5];
    recorded = ok[0] && ok[1] && ok[2] && ok[3] && identity.size >= 0 && !identity.digest.isEmpty();
    return recorded;
  }
};

struct Journal {
  enum Kind : char {
    Aside = 'T',    // target/rel to trash/moved/rel: an old export's file, or one being replaced
    Made = 'D',     // the folder target/rel made
    Placed = 'S',   // staging/rel to target/rel
    Emptied = 'E',  // the old export's folder target/rel, removed at the end when empty
    // The trash folder `rel` beside the target, an earlier move's that is not settled (its owner
    // cannot be judged, or its rollback could not finish): its journal ends when this move is
    // done, since from then on the target holds this site whole and no earlier record speaks.
    Ends = 'O',
  };
  struct Step {
    Kind kind;
    QString rel;
    Stamp stamp = {};  // of a Placed file
  };
  QString target, staging, trash;
  QList<Step> steps;
  bool done = false;

  // Names may hold any character but "/" and NUL: every line is kept one line.
  static QByteArray Encoded(const QString& text) { return text.toUtf8().toPercentEncoding("/"); }
  static QString Decoded(const QByteArray& text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text)); }

  QByteArray Text() const {
    QByteArray text = "Solvanto move\ntarget\t" + Encoded(target) + "\nstaging\t" + Encoded(staging) + '\n';
    for (const Step& step : steps) {
      text += char(step.kind) + QByteArray("\t") + Encoded(step.rel);
      if (step.kind == Placed && step.stamp.recorded) text += '\t' + step.stamp.Text();
      text += '\n';
    }
    text += "end\t" + QByteArray::number(steps.size()) + '\n';
    if (done) text += "done\n";
    return text;
  }

  enum class Found {
    None,        // no journal: no move to undo
    Unreadable,  // a journal that cannot be read whole: what its folder holds stays
    Foreign,     // not surely this user's record of a move of its own paths: left alone
    // This user's whole record of a move into a folder of the target's name elsewhere, with its
    // build folder beside that folder: the target was copied or moved here with the folders
    // beside it. It speaks for that folder, never for this one.
    Elsewhere,
    Read,
  };
  // The journal in the trash folder open as `folder` (named `path`). Whole only with its count of
  // steps after the last one: a journal cut anywhere before that reads as Unreadable, never as a
  // shorter move.
  Found Read(int folder, const QString& path) {
    const int fd = ::openat(folder, kJournalName.toLatin1().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) return Found::Foreign;
      return ExistsAt(folder, kJournalName.toLatin1()) ? Found::Unreadable : Found::None;
    }
    QFile in;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(fd);
      return S_ISDIR(status.st_mode) ? Found::Unreadable : Found::Foreign;
    }
    if (status.st_uid != ::geteuid()) {
      ::close(fd);
      return Found::Foreign;
    }
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return Found::Unreadable;
    }
    QByteArray text = in.readAll();
    if (in.error() != QFileDevice::NoError || !text.endsWith('\n')) return Found::Unreadable;
    text.chop(1);
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || lines[0] != "Solvanto move" || !lines[1].startsWith("target\t") || !lines[2].startsWith("staging\t"))
      return Found::Unreadable;
    trash = path;
    target = Decoded(lines[1].mid(7));
    staging = Decoded(lines[2].mid(8));
    if (target.isEmpty() || staging.isEmpty()) return Found::Unreadable;
    qsizetype count = -1;
    bool foreign = false;
    for (qsizetype i = 3; i < lines.size(); ++i) {
      const QByteArray& line = lines[i];
      if (count >= 0) {
        if (line != "done" || i != lines.size() - 1) return Found::Unreadable;
        done = true;
        continue;
      }
      if (line.startsWith("end\t")) {
        bool ok = false;
        count = line.mid(4).toLongLong(&ok);
        if (!ok || count != steps.size()) return Found::Unreadable;
        continue;
      }
      if (line.size() < 3 || line[1] != '\t' || !QByteArrayView("TDSEO").contains(line[0])) return Found::Unreadable;
      const QList<QByteArray> fields = line.mid(2).split('\t');
      Step step{Kind(line[0]), Decoded(fields[0])};
      if (step.kind == Placed && fields.size() > 1) {
        if (!step.stamp.Read(fields)) return Found::Unreadable;
      } else if (fields.size() != 1) {
        return Found::Unreadable;
      }
      QList<QByteArray> parts;
      if (!Components(step.rel, &parts)) foreign = true;
      steps.append(step);
    }
    // Every move places the listing at least: a journal of no step was cut.
    if (count < 0 || steps.isEmpty()) return Found::Unreadable;
    return foreign ? Found::Foreign : Found::Read;
  }
};

// The folders of one move, open by their handles: the target's parent as the user named it, and
// in it the target, the build folder and the trash folder, each reached as a real folder.
struct Places {
  Handle parent, target, staging, trash;
  QByteArray targetName, stagingName, trashName;

  // Opens them for `journal`; the build folder and the target are made again where they went
  // (a rollback puts files back into them). The target is the folder the user named, a link to
  // one included; the others are real folders. False when one of them cannot be had.
  bool Open(const Journal& journal) {
    const QFileInfo target(journal.target);
    parent = Handle(::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    targetName = QFile::encodeName(target.fileName());
    stagingName = QFile::encodeName(QFileInfo(journal.staging).fileName());
    trashName = QFile::encodeName(QFileInfo(journal.trash).fileName());
    if (!parent.Open()) return false;
    const auto openOrMake = [this](const QByteArray& name, int follow) {
      const auto open = [&] { return Handle(::openat(parent.Fd(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow)); };
      Handle folder = open();
      if (!folder.Open() && errno == ENOENT && ::mkdirat(parent.Fd(), name.constData(), 0777) == 0) folder = open();
      return folder;
    };
    this->target = openOrMake(targetName, 0);
    staging = openOrMake(stagingName, O_NOFOLLOW);
    trash = OpenFolderAt(parent.Fd(), trashName);
    return this->target.Open() && staging.Open() && trash.Open();
  }
};

At MovedPlace(const Places& places, const QString& rel, bool make);

// One move. A target that is a file system of its own (a memory stick's root) takes its files
// from beside it by a copy (under a name of its own until whole, then renamed into place, with
// the file's dates) and the removal of the original: cut part way, both places may hold the file,
// which SplitCopy tells from two files of one file system.
bool Rename(const At& from, const At& to);
// Whether `a` and `b` are both there on different file systems: a copy between them was cut
// after it was whole, before its original was removed.
bool SplitCopy(const At& a, const At& b);
// Whether `a` and `b` are regular files of the same bytes and mode: the sizes and modes first,
// then the contents.
bool SameBytes(const At& a, const At& b);

// What stands at a place of the target as the plan of a move saw it: the move takes aside only
// that very item, unchanged, so that nothing written there since (by another program, or by a
// build that holds no lock on the target) goes aside and away with the old site.
struct Seen {
  bool there = false;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = -1;
  timespec modified{};
  static Seen Of(const At& at) {
    Seen seen;
    struct stat status {};
    if (!at.Open() || !StatAt(at.folder.Fd(), at.name, &status)) return seen;
    seen = {true, status.st_dev, status.st_ino, status.st_mode, status.st_size, status.st_mtim};
    return seen;
  }
  bool Still(const At& at) const {
    const Seen now = Of(at);
    return there && now.there && now.device == device && now.inode == inode && now.mode == mode && now.size == size &&
           now.modified.tv_sec == modified.tv_sec && now.modified.tv_nsec == modified.tv_nsec;
  }
};

// What a rollback could not put back.
struct Undone {
  bool whole = true;
  QStringList missing;  // the old site's files (relative) that stay in the trash folder
  QStringList changed;  // files in the target that changed since the move placed them: they stay
};

// Undoes the moves of `journal` that were made, the last first.
Undone RollBack(const Journal& journal, const Places& places);
// The old export's folders that are empty now go, the deepest first (the journal's order); a
// folder that holds anything else stays. Then the trash folder, with the old files and the
// journal, in whatever order the file system lists them: the journal is marked.
void Finish(const Journal& journal, const Places& places);
// The journal of the trash folder `trashName` beside `target` (open as `parent`), read into
// `journal` with its paths as they are beside the target now: Read only when it can be nobody's
// but this user's record of a move into `target` (see above).
Journal::Found Speaking(int parent, const QString& target, const QString& trashName, Journal* journal);
// The trash folders beside `target` whose journal still speaks for a move that is not settled,
// and whose owner is not at work on it here: a move that completes ends them (Journal::Ends).
QStringList Unsettled(int parent, const QString& target);
// What the steps of `journal` changed, for the sync before its mark: the folders whose names
// they changed (in the target, and in its trash folder down from the folder of moved files) and,
// where the target is a file system of its own (not `oneDevice`), the files copied.
QStringList Changed(const Journal& journal, bool oneDevice);
// Ends the journals of the earlier moves that `journal`, done, names: each is removed (one
// unlink, on the disk before the move's own trash goes), so that nothing replays it over the site
// this move put in place. What they kept stays for RemoveStale, as a trash folder of no move.
// Answers the folders whose journal it ended.
QStringList EndEarlier(const Journal& journal, int parent, const QString& target);

}  // namespace claTarget
