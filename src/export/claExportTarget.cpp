#include "claExportTarget.h"

#include "Multilingual.h"
#include "claException.h"
#include "claHeldByTarget.h"
#include "claHost.h"
#include "claSafeFile.h"
#include "claTargetFiles.h"
#include "claTargetMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace claTarget;

const QString claExportTarget::ListingName = QStringLiteral("solvanto_export.txt");

namespace {
// What the user is told of a lock of `target` that cannot be taken at `place` (`why`).
QString BrokenText(const QString& target, const QString& place, const QString& why) {
  return Multilingual::GetString(QStringLiteral("ProjectExportLockBroken"), QDir::toNativeSeparators(target),
                                 QDir::toNativeSeparators(place), why);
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

namespace {
// The threads held by the process's end, standing in their handler of the hold signal.
std::atomic<int> gHeld{0};
// The thread that ends the process, 0 until one does.
std::atomic<pid_t> gEnder{0};

void OnHold(int) {
  gHeld.fetch_add(1);
  for (;;) ::pause();
}

// Every other thread of the process held where it is, so that none makes a build folder again
// (a folder made on the way to a file) after it went and before the process ends: each is sent
// the hold signal and waited for until it stands in its handler, where it makes nothing; a system
// call it was in is over then. Threads started meanwhile are found in a further look at the
// process's tasks; one that blocks the signal is waited for a bounded while only. A thread that
// comes here after another one waits for that one's end.
void HoldOtherThreads() {
  const pid_t self = ::gettid();
  pid_t none = 0;
  if (!gEnder.compare_exchange_strong(none, self) && none != self)
    for (;;) ::pause();
  if (none == self) return;
  // A real-time signal nothing else of the process uses (glibc keeps those below SIGRTMIN).
  const int hold = SIGRTMIN + 6;
  struct sigaction action {};
  action.sa_handler = &OnHold;
  sigfillset(&action.sa_mask);
  ::sigaction(hold, &action, nullptr);
  static pid_t told[1024];
  int count = 0;
  for (int look = 0; look < 4; ++look) {
    const int fd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) break;
    bool more = false;
    alignas(8) char room[4096];
    for (ssize_t got; (got = ::getdents64(fd, room, sizeof room)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(room + at);
        at += e->d_reclen;
        pid_t task = 0;
        const char* digit = e->d_name;
        for (; *digit >= '0' && *digit <= '9'; ++digit) task = task * 10 + (*digit - '0');
        if (*digit != 0 || task <= 0 || task == self || count == int(std::size(told)) ||
            std::find(told, told + count, task) != told + count)
          continue;
        if (::tgkill(::getpid(), task, hold) == 0) {
          told[count++] = task;
          more = true;
        }
      }
    ::close(fd);
    if (!more) break;
  }
  const timespec tick{0, 1000000};
  for (int waited = 0; waited < 3000 && gHeld.load() < count; ++waited) ::nanosleep(&tick, nullptr);
}
}  // namespace

void claExportTarget::RemoveStagingsNow() {
  HoldOtherThreads();
  for (Slot& slot : gStagings)
    if (slot.used.load(std::memory_order_acquire)) RemoveNow(slot.path);
  claTargetLock::LetGoAllNow();
}

claExportTarget::Left claExportTarget::RemoveStale(const QString& target) { return claTargetSettling::RemoveStale(target); }

void claExportTarget::RemoveNowToo(const QString& folder) { Register(folder); }

void claExportTarget::RemoveEndedRuns() { claTargetSettling::RemoveEndedRuns(); }

bool claExportTarget::HoldsExportOf(const QString& folder, qint64 websiteId) {
  qint64 listedId = 0;
  QSet<QString> listed;
  return QFileInfo(folder).isDir() && ReadListing(QDir(folder).filePath(ListingName), &listedId, &listed) &&
         listedId == websiteId;
}

claExportTarget::claExportTarget(const QString& folder, qint64 websiteId) : mFolder(folder), mWebsiteId(websiteId), mLock(folder) {}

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

void claExportTarget::SettleBeside() {
  const Left found = claTargetSettling::SettleAll(mFolder, mLock.Held());
  const auto merge = [](QStringList& into, const QStringList& from) {
    for (const QString& item : from)
      if (!into.contains(item)) into.append(item);
  };
  merge(mLeft.unreadable, found.unreadable);
  merge(mLeft.incomplete, found.incomplete);
  merge(mLeft.missing, found.missing);
  merge(mLeft.changed, found.changed);
  merge(mLeft.foreign, found.foreign);
  merge(mLeft.earlier, found.earlier);
  merge(mLeft.elsewhere, found.elsewhere);
  merge(mLeft.alongside, found.alongside);
  merge(mLeft.unknown, found.unknown);
  merge(mLeft.copied, found.copied);
  merge(mLeft.removed, found.removed);
  mKeptAside.clear();
  for (const QStringList* list : {&mLeft.unreadable, &mLeft.incomplete, &mLeft.foreign, &mLeft.earlier, &mLeft.elsewhere,
                                  &mLeft.alongside, &mLeft.unknown, &mLeft.copied, &mLeft.removed, &mLeft.changed})
    merge(mKeptAside, *list);
}

QString claExportTarget::LeftText(const QString& target, const Left& left) { return left.Text(target); }

QString claExportTarget::KeptAsideText() const {
  Left left = mLeft;
  left.ended.clear();
  return LeftText(mFolder, left);
}

QString claExportTarget::EndedText() const {
  Left left;
  left.ended = mLeft.ended;
  return LeftText(mFolder, left);
}


void claExportTarget::Take(const std::function<void(const QString&)>& waiting) {
  if (mLock.Held() || mFree) return;
  // The folder that holds the lock is made as the build folder's is.
  try {
    claHost::MakeFolder(QFileInfo(mFolder).absolutePath());
  } catch (const claFileSystemException&) {
    // MakeStaging tells why.
    return;
  }
  QString told;
  const std::function<void(const QString&)> tell = [&](const QString& text) {
    if (text != std::exchange(told, text) && waiting) waiting(text);
  };
  QString other;
  switch (mLock.Take(&other, &tell)) {
    case claTargetLock::Taken::Yes:
      mRefusal.clear();
      break;
    case claTargetLock::Taken::NoLock:
      mFree = true;
      break;
    case claTargetLock::Taken::Denied:
      mRefusal = Multilingual::GetString(QStringLiteral("ProjectExportLockDenied"), QDir::toNativeSeparators(mFolder),
                                         QDir::toNativeSeparators(mLock.Place()), other);
      break;
    case claTargetLock::Taken::Broken:
      mRefusal = BrokenText(mFolder, mLock.Place(), other);
      break;
    case claTargetLock::Taken::Busy:
    case claTargetLock::Taken::NoFolder:
      break;
  }
}

bool claExportTarget::Holds() {
  if (mLock.Held() || mFree) return true;
  if (!mRefusal.isEmpty()) return false;
  QString other;
  switch (mLock.Take(&other, nullptr)) {
    case claTargetLock::Taken::Yes:
      return true;
    case claTargetLock::Taken::NoLock:
      mFree = true;
      return true;
    case claTargetLock::Taken::NoFolder:
      // Nothing beside the target yet, nor the target: the next step, which makes its folder, takes it.
      return true;
    case claTargetLock::Taken::Busy:
      // A settling of what an ended run left ends by itself, soon: the run waits for it where it
      // may wait (MakeStaging, on the build's thread), and is not refused.
      if (mLock.BusyWithSettling()) {
        mAwaitSettling = true;
        return false;
      }
      mRefusal = Multilingual::GetString(QStringLiteral("ProjectExportTakenByOther"), QDir::toNativeSeparators(mFolder), other);
      return false;
    case claTargetLock::Taken::Broken:
      mRefusal = BrokenText(mFolder, mLock.Place(), other);
      return false;
    case claTargetLock::Taken::Denied:
      mRefusal = Multilingual::GetString(QStringLiteral("ProjectExportLockDenied"), QDir::toNativeSeparators(mFolder),
                                         QDir::toNativeSeparators(mLock.Place()), other);
      return false;
  }
  return false;
}

void claExportTarget::LetGo() {
  mLock.LetGo();
  mFree = false;
}

bool claExportTarget::HoldsOnlyThisSite() {
  // Another run holds the target: whatever the folder holds now is its work under way. What is
  // judged before this run holds the target (none holds it yet: its parent is not there) may
  // change before it does; the judgement that counts is made under the lock.
  const bool holds = Holds();
  mJudgeLater = !(holds && (mLock.Held() || mFree));
  return holds ? Judge() : true;
}

bool claExportTarget::Judge() {
  // An export ended part way is settled before the folder is judged: its listing may be in the
  // trash folder beside it.
  SettleBeside();
  if (!QFileInfo(mFolder).isDir()) return true;
  QStringList names = QDir(mFolder).entryList(kEverything);
  names.removeIf(&claTargetLock::IsMarkName);
  if (names.isEmpty()) return true;
  qint64 listedId = 0;
  QSet<QString> listed;
  if (!ReadListing(QDir(mFolder).filePath(ListingName), &listedId, &listed) || listedId != mWebsiteId) return false;
  mOldListing = std::move(listed);
  return true;
}

QString claExportTarget::MakeStaging() {
  claHost::MakeFolder(QFileInfo(mFolder).absolutePath());
  // The folder is judged under the lock, once a settling that held it has put it right (waited
  // for here, or over before this look): with somebody else's files in it and nobody's word, the
  // export does not go in.
  bool judge = std::exchange(mJudgeLater, false);
  if (!Holds() && std::exchange(mAwaitSettling, false)) {
    Take({});
    judge = true;
  }
  if (!Holds()) {
    const QString why = mRefusal.isEmpty() ? Multilingual::GetString(QStringLiteral("ProjectExportTakenByOther"), QDir::toNativeSeparators(mFolder),
                                                                     Multilingual::GetString(QStringLiteral("ProjectExportOtherRunUnnamed")))
                                           : mRefusal;
    throw claFileSystemException(why, mFolder, why, EBUSY);
  }
  if (judge && !Judge() && !mConsented) {
    const QString text = Multilingual::GetString(QStringLiteral("ProjectExportFolderNotEmpty"), QDir::toNativeSeparators(mFolder));
    throw claFileSystemException(text, mFolder, text, EEXIST);
  }
  // What builds of this target left that were ended before they could remove it (settled by the
  // judgement just made, where one was).
  if (!judge) SettleBeside();
  claTargetSettling::Record(mFolder);
  mStaging = MakeSibling(mFolder, kStagingTag, &mSlot);
  if (mStaging.isEmpty())
    throw claIOException(QStringLiteral("No folder for the build can be made beside %1.").arg(mFolder));
  // The first build's folder becomes the target in one rename: the folder's own lock goes with it.
  if (!Exists(mFolder)) mLock.TakeFolder(mStaging);
  mHeld = std::make_unique<claHeldByTarget>(mStaging, mFolder);
  return mStaging;
}

void claExportTarget::DiscardStaging() {
  // Empty once the build folder itself became the target. With system calls alone, from the path
  // kept since the folder was made: a build that ran out of memory leaves none beside the target.
  mHeld.reset();
  if (!mStaging.isEmpty()) {
    bool gone = false;
    if (mSlot >= 0) {
      RemoveNow(gStagings[mSlot].path);
      struct stat status {};
      gone = ::lstat(gStagings[mSlot].path, &status) != 0 && errno == ENOENT;
      Release(gStagings[mSlot]);
    }
    // Deeper than the removal with system calls goes, or never known to it.
    if (!gone) QDir(mStaging).removeRecursively();
  }
  mSlot = -1;
  mStaging.clear();
  LetGo();
}

bool claExportTarget::Install() {
  if (!Holds()) {
    Host().Error(mRefusal);
    return false;
  }
  // The folder there now is the one the lock holds: a folder made at the target's place since
  // (the first build's, or one that replaced the target) is taken and marked too, or the move
  // does not go in; and the lock is whole.
  if (mLock.Held() && Exists(mFolder) && !mLock.TakeFolder(mFolder)) {
    Host().Error(Multilingual::GetString(QStringLiteral("ProjectExportTakenByOther"), QDir::toNativeSeparators(mFolder),
                                         Multilingual::GetString(QStringLiteral("ProjectExportOtherRunOtherName"))));
    return false;
  }
  if (const QString lost = mLock.Lost(); !lost.isEmpty()) {
    Host().Error(lost);
    return false;
  }
  QStringList files;
  QStringList folders;
  Tree(mStaging, &files, &folders);
  const QDir target(mFolder);
  const QDir staging(mStaging);
  // What the build left to the target; a file the build wrote after all stands for itself.
  QHash<QString, claHeldByTarget::Identity> held = mHeld ? mHeld->Held() : QHash<QString, claHeldByTarget::Identity>();
  for (const QString& rel : std::as_const(files)) held.remove(rel);
  held.remove(ListingName);
  QStringList heldFiles = held.keys();
  heldFiles.sort();

  // Files in the way that no export of this site made and nobody agreed to replace.
  if (!mConsented) {
    QStringList foreign;
    for (const QString& rel : std::as_const(files) + heldFiles) {
      // What the last export listed is its own, whatever the disk holds there: no look at it.
      if (mOldListing.contains(rel) || rel == ListingName) continue;
      const QString path = target.filePath(rel);
      if (Exists(path) && !QFileInfo(path).isDir()) foreign.append(QDir::toNativeSeparators(rel));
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

  // What this export puts here, for the next one: written into the build first, so that it goes
  // into place with the site, in the same step. A listing the target holds already stays there.
  {
    QByteArray text = "Solvanto export\nWebsiteId\t" + QByteArray::number(mWebsiteId) + '\n';
    // Sorted, so that a build of what the target holds writes the listing it holds.
    QStringList lines = folders + files + heldFiles;
    lines.sort();
    for (const QString& rel : std::as_const(lines)) text += rel.toUtf8() + '\n';
    const QString path = staging.filePath(ListingName);
    if (claHeldByTarget::Holds(path, text)) {
      if (mHeld) held.insert(ListingName, mHeld->Held().value(ListingName));
    } else {
      claSafeFile listing(path);
      QString why;
      if (!listing.Open(&why) || listing.Device().write(text) != text.size() || !listing.Commit(&why))
        return fail(why.isEmpty() ? ListingName : why);
    }
  }
  // A file left to the target must be the one the build compared: one changed since (by hand,
  // by another program) holds bytes that are not the build's, and the build's are nowhere else.
  if (!held.isEmpty()) {
    const Handle targetFd(::open(QFile::encodeName(mFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (auto it = held.cbegin(); it != held.cend(); ++it)
      if (!targetFd.Open() || !claHeldByTarget::StillHeld(targetFd.Fd(), it.key(), it.value()))
        return fail(Multilingual::GetString(QStringLiteral("ProjectExportChangedDuringBuild"), QDir::toNativeSeparators(it.key())));
  }
  claTargetMove move({.folder = mFolder,
                      .staging = mStaging,
                      .files = files,
                      .folders = folders,
                      .held = held,
                      .oldListing = mOldListing,
                      .lost = [this] { return mLock.Lost(); }});
  const bool installed = move.Run();
  if (move.BecameTarget()) {
    if (mSlot >= 0) Release(gStagings[mSlot]);
    mSlot = -1;
    mStaging.clear();
  }
  if (!installed) return false;
  const QStringList& ended = move.Ended();
  // What the ended moves kept goes now where its run is gone, and is named; the rest stays, named
  // by the runs that find it.
  if (!ended.isEmpty()) {
    const Left found = claTargetSettling::SettleAll(mFolder, mLock.Held());
    for (const QString& name : ended)
      if (const QString path = QDir(QFileInfo(mFolder).absolutePath()).filePath(name); !Exists(path)) mLeft.ended.append(path);
    mLeft.changed += found.changed;
  }
  return true;
}
