#include "claPublishRun.h"
#include "claPublishEvents.h"

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>

#include "claException.h"
#include "claFtpSocket.h"
#include "claPublishUploadList.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"
#include "claUploadList.h"

namespace {
const QString kManifestName{claServerFileNames::kManifest};
const QString kProbeName{claServerFileNames::kServerCheck};

bool IsStyleOrScript(const QString& path) {
  for (const char* suffix : {".css", ".js", ".mjs"})
    if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return true;
  return false;
}

bool Unchanged(const claUploadList& uploads, qsizetype pos, claSolvantoInfoFile* local) {
  const claSolvantoInfoFile::Entry* e = local ? local->GetFileInfo(uploads.Remote(pos)) : nullptr;
  return e && e->DoNotOverwrite;
}

// A name from the server's manifest as a warning shows it: escaped, and long ones shortened.
QString Shortened(const QString& name) {
  constexpr qsizetype kShown = 80;
  const QString path = claPublishTransport::Shown(name);
  return path.size() <= kShown ? path : path.left(kShown / 2) + QStringLiteral("…") + path.right(kShown / 2 - 1);
}
}  // namespace

claPublishRun::claPublishRun(const claUploadList& uploads) : mUploads(uploads) {}

claPublishRun::~claPublishRun() = default;

void claPublishRun::Begin() {
  mStoredEntries.clear();
  mFailedEntries.clear();
  mWarnings.clear();
  mUnconfirmedFolders.clear();
  mFolderRefusals.clear();
  mRemoteFolders.clear();
  mPresentFolders.clear();
  RestartRemovals();
  mMergedTwin.reset();
  mAppendTwin = false;
  mConfirmSupported = true;
  mAdditions.clear();
  mPending.clear();
  mPendingBytes = 0;
  mTimeOuts = 0;
  // The run's own connection is logged in as the run begins (or its first step logs it in
  // again), and has confirmed nothing yet.
  mLogins.assign(size_t(mLaneCount + 1), 0);
  mLogins[0] = 1;
  mConfirmedInLogin.assign(mLogins.size(), 0);
  mFirstLoginThrough.assign(mLogins.size(), 0);
  mLastEnd.clear();
}

QStringList claPublishRun::NotPublished() const {
  QStringList entries = mFailedEntries;
  QList<qsizetype> doubt(mInDoubt.cbegin(), mInDoubt.cend());
  std::sort(doubt.begin(), doubt.end());
  for (const qsizetype pos : std::as_const(doubt))
    if (!entries.contains(mUploads.Remote(pos))) entries.append(mUploads.Remote(pos));
  return entries;
}

QStringList claPublishRun::Left(claSolvantoInfoFile* local) const {
  QStringList left;
  for (qsizetype pos = 1; pos <= mUploads.Count(); ++pos) {
    const QString remote = mUploads.Remote(pos);
    if (mStoredEntries.contains(pos) || mUploads.IsFolder(pos) || remote == kManifestName || remote == kProbeName ||
        Unchanged(mUploads, pos, local))
      continue;
    left.append(remote);
  }
  return left;
}

void claPublishRun::EntryFailed(const QString& entry) {
  if (!mFailedEntries.contains(entry)) mFailedEntries.append(entry);
}

QStringList claPublishRun::WarnUnsendableRemovals(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local) {
  QStringList warnings;
  if (!remote) return warnings;
  for (auto it = remote->Entries().cbegin(); it != remote->Entries().cend(); ++it) {
    if ((local && local->GetFileInfo(it.key())) || !claFtpSocket::SafeRemotePath(it.key()).isNull()) continue;
    warnings.append(claPublishEvents::RowUnsendable(Shortened(it.key())));
    Warn(warnings.last());
  }
  return warnings;
}

QString claPublishRun::RemovalRefused(const QString& key, const QString& reason) {
  if (key.endsWith(u'/') || claPublishTransport::SaysNotThere(reason)) return {};
  const QString warning = claPublishEvents::NotRemoved(Shortened(key), claPublishTransport::Told(reason));
  Warn(warning);
  return warning;
}

void claPublishRun::Take(claPublishRun& other) {
  for (const QString& entry : std::as_const(other.mFailedEntries)) EntryFailed(entry);
  other.mFailedEntries.clear();
  for (const QString& warning : std::as_const(other.mWarnings))
    if (!mWarnings.contains(warning)) mWarnings.append(warning);
  other.mWarnings.clear();
}

void claPublishRun::KnowRemoteFolders(const claSolvantoInfoFile* remote, const QSet<QString>& shown) {
  mRemoteFolders.clear();
  mPresentFolders.clear();
  if (!remote) return;
  for (auto it = remote->Entries().cbegin(); it != remote->Entries().cend(); ++it)
    if (it->IsFolder) {
      mRemoteFolders.insert(it.key());
      if (!remote->Updating && shown.contains(claFtpSocket::SafeRemotePath(it.key()))) mPresentFolders.insert(it.key());
    }
}

void claPublishRun::FolderRefused(const QString& folder, const QString& reply) {
  if (mRemoteFolders.contains(folder) || reply.contains(QStringLiteral("exist"), Qt::CaseInsensitive)) return;
  mUnconfirmedFolders.insert(folder);
  mFolderRefusals.insert(folder, reply);
}

void claPublishRun::StoredInside(const QString& path) {
  for (auto it = mUnconfirmedFolders.begin(); it != mUnconfirmedFolders.end();)
    it = path.startsWith(*it) && path != *it ? mUnconfirmedFolders.erase(it) : std::next(it);
}

QList<std::pair<QString, QString>> claPublishRun::TakeRefusedFolders() {
  QList<std::pair<QString, QString>> refused;
  for (const QString& folder : std::as_const(mUnconfirmedFolders)) refused.append({folder, mFolderRefusals.value(folder)});
  mUnconfirmedFolders.clear();
  return refused;
}

bool claPublishRun::IsFinalManifest(qsizetype pos) const {
  return pos > 1 && pos == mUploads.Count() && mUploads.Remote(pos) == kManifestName;
}

QString claPublishRun::UploadSource(qsizetype pos) const {
  return pos == 1 && mMergedTwin ? mMergedTwin->fileName() : mUploads.Local(pos);
}

void claPublishRun::DropStaleMarks(claSolvantoInfoFile* local, const claSolvantoInfoFile* remote) {
  if (!local) return;
  for (const QString& key : local->Entries().keys()) {
    claSolvantoInfoFile::Entry* e = local->GetFileInfo(key);
    if (!e || !e->DoNotOverwrite) continue;
    const claSolvantoInfoFile::Entry* there = remote ? remote->OnServer(key) : nullptr;
    if (!there || there->ModificationDate != e->ModificationDate || there->IsFolder != e->IsFolder ||
        (!e->IsFolder && !e->Content.isEmpty() && !there->Content.isEmpty() && e->Content != there->Content))
      e->DoNotOverwrite = false;
  }
}

QStringList claPublishRun::RemovedEntries(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local) {
  QStringList removed;
  if (!remote) return removed;
  for (auto it = remote->Entries().cbegin(); it != remote->Entries().cend(); ++it) {
    if (local && local->GetFileInfo(it.key())) continue;
    if (claFtpSocket::SafeRemotePath(it.key()).isNull()) continue;
    removed.append(it.key());
  }
  return removed;
}

void claPublishRun::RestartRemovals() {
  mRemovalPos = -1;
  mPagesRemoved = false;
  mFoldersRemoving = false;
}

QString claPublishRun::NextRemoval(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local) {
  const QList<QString> keys = remote ? remote->Entries().keys() : QList<QString>();
  while (!mFoldersRemoving) {
    ++mRemovalPos;
    if (mRemovalPos >= keys.size()) {
      if (!mPagesRemoved) {
        mPagesRemoved = true;
        mRemovalPos = -1;
        continue;
      }
      mFoldersRemoving = true;
      break;
    }
    const QString& key = keys[mRemovalPos];
    if (remote->Entries().value(key).IsFolder) continue;
    if (claFtpSocket::SafeRemotePath(key).isNull()) continue;
    if (local && local->GetFileInfo(key)) continue;
    if (claPublishUploadList::IsPage(key) == mPagesRemoved) continue;
    return key;
  }
  while (true) {
    --mRemovalPos;
    if (mRemovalPos < 0) return {};
    const QString& key = keys[mRemovalPos];
    if (!remote->Entries().value(key).IsFolder) continue;
    if (claFtpSocket::SafeRemotePath(key).isNull()) continue;
    if (local && local->GetFileInfo(key)) continue;
    return key;
  }
}

QString claPublishRun::CurrentRemoval(const claSolvantoInfoFile* remote) const {
  return remote ? remote->Entries().keys().value(mRemovalPos) : QString();
}

void claPublishRun::MergeIntoTwin(claSolvantoInfoFile* local, const claSolvantoInfoFile* remote, bool mayAppend) {
  mMergedTwin.reset();
  mAppendTwin = false;
  if (mUploads.Count() < 1 || mUploads.Remote(1) != kManifestName || IsFinalManifest(1)) return;
  QFile twin(mUploads.Local(1));
  if (!twin.open(QIODevice::ReadOnly)) return;  // the upload names the error
  QByteArray text = twin.readAll();
  const auto row = &claSolvantoInfoFile::EntryLine;
  if (mayAppend && remote && remote->Updating && !remote->Interrupted) {
    claSolvantoInfoFile fresh;
    fresh.SetData(QString::fromUtf8(text));
    // Rows go only for what the server's text lacks: a row for a key it holds would name the key
    // twice. An entry it holds otherwise sends the whole twin instead.
    QByteArray rows = "\r";  // ends a line the broken run left cut
    bool appends = fresh.Updating && fresh.WebsiteId == remote->WebsiteId && fresh.SolvantoVersion == remote->SolvantoVersion;
    for (auto it = fresh.Entries().cbegin(); appends && it != fresh.Entries().cend(); ++it) {
      const auto there = remote->Entries().constFind(it.key());
      if (there == remote->Entries().cend()) rows += row(it.key(), *it);
      else appends = claSolvantoInfoFile::SameEntry(*there, *it);
    }
    if (appends) {
      std::unique_ptr<QTemporaryFile> appended;
      try {
        appended = claPublishUploadList::MakeRunFile(QStringLiteral("manifest"));
      } catch (const claIOException&) {
        return;
      }
      if (appended->write(rows) != rows.size() || !appended->flush()) return;
      appended->close();
      mMergedTwin = std::move(appended);
      mAppendTwin = true;
      return;
    }
  }
  const QStringList removed = RemovedEntries(remote, local);
  QByteArray unchanged;
  if (local)
    for (auto it = local->Entries().cbegin(); it != local->Entries().cend(); ++it)
      if (it->DoNotOverwrite && it.key() != kManifestName) unchanged += claSolvantoInfoFile::ConfirmedLine(it.key(), *it);
  if (removed.isEmpty() && unchanged.isEmpty()) return;
  // The confirmations go right after the heading: a run cut off while this manifest goes up
  // leaves on the server what came through, and the confirmations before anything else.
  qsizetype heading = 0;
  for (int line = 0; line < 4; ++line) {
    const qsizetype end = text.indexOf('\r', heading);
    if (end < 0) {
      heading = text.size();
      break;
    }
    heading = end + 1;
  }
  text.insert(heading, unchanged);
  for (const QString& key : removed) text += row(key, remote->Entries().value(key));
  std::unique_ptr<QTemporaryFile> merged;
  try {
    merged = claPublishUploadList::MakeRunFile(QStringLiteral("manifest"));
  } catch (const claIOException&) {
    return;
  }
  if (merged->write(text) != text.size() || !merged->flush()) return;
  merged->close();
  mMergedTwin = std::move(merged);
}

bool claPublishRun::Confirms(qsizetype pos) const {
  return mConfirmSupported && pos > 1 && pos <= mUploads.Count() && !IsFinalManifest(pos) && mUploads.Count() > 1 &&
         mUploads.Remote(1) == kManifestName && !IsFinalManifest(1);
}

// In a run of a few files each one reaches the budget: no more than one addition per file.
void claPublishRun::PlanConfirmations(claSolvantoInfoFile* local) {
  qint64 total = 0;
  for (qsizetype pos = 2; pos <= mUploads.Count(); ++pos) {
    if (!Confirms(pos)) continue;
    const claSolvantoInfoFile::Entry* e = local ? local->GetFileInfo(mUploads.Remote(pos)) : nullptr;
    if (e && !e->IsFolder && !e->DoNotOverwrite) total += mUploads.LocalSize(pos);
  }
  mBudget = std::max<qint64>(1, total / 100);
}

void claPublishRun::Stored(qsizetype pos, claSolvantoInfoFile* local, int connection) {
  mStoredEntries.insert(pos);
  mTimeOuts = 0;
  Confirmed(connection);
  mInDoubt.remove(pos);
  if (!Confirms(pos)) return;
  const QString path = mUploads.Remote(pos);
  if (const claSolvantoInfoFile::Entry* e = local ? local->GetFileInfo(path) : nullptr; e && !e->IsFolder) {
    mPending += claSolvantoInfoFile::ConfirmedLine(path, *e);
    mPendingBytes += mUploads.LocalSize(pos);
  }
}

void claPublishRun::BeginWalk() {
  const int silent = mTimeOuts;
  Begin();
  mTimeOuts = silent;
}

void claPublishRun::BeginAddition() {
  mAdditions.push_back({std::exchange(mPending, QByteArray()), std::exchange(mPendingBytes, 0)});
  ++mAdditionsBegun;
}

const QByteArray& claPublishRun::Addition() const {
  static const QByteArray kNone;
  return mAdditions.empty() ? kNone : mAdditions.back().Lines;
}

qint64 claPublishRun::AdditionBytes() const {
  qint64 bytes = 0;
  for (const OnItsWay& addition : mAdditions) bytes += addition.Bytes;
  return bytes;
}

void claPublishRun::AdditionUp() {
  mTimeOuts = 0;
  Confirmed(0);
  if (!mAdditions.empty()) mAdditions.pop_front();
}

bool claPublishRun::ConnectionTimedOut() {
  ++mTimeOuts;
  return !ServerStoppedAnswering();
}

bool claPublishRun::ServerStoppedAnswering() const { return mTimeOuts >= kTimeOutsInARow; }

void claPublishRun::LoginBegins(int connection) {
  if (connection < 0 || size_t(connection) >= mLogins.size()) return;
  ++mLogins[size_t(connection)];
  mConfirmedInLogin[size_t(connection)] = 0;
}

void claPublishRun::Confirmed(int connection) {
  if (connection < 0 || size_t(connection) >= mLogins.size()) return;
  if (++mConfirmedInLogin[size_t(connection)] < 2) return;
  mLogins[size_t(connection)] = 0;
  if (std::exchange(mFirstLoginThrough[size_t(connection)], 1) || !mLoginClock.isValid()) return;
  // The connection's first login of the run got through: its turn goes back to the pace.
  mLoginTurn = std::max(mLoginTurn - kLoginGapMs, mLoginClock.elapsed());
}

int claPublishRun::LoginsInARow() const {
  int logins = 0;
  for (const int n : mLogins) logins += n;
  return logins;
}

QString claPublishRun::LoginAgain(int connection, const QString& where) {
  if (!where.isEmpty()) mLastEnd = where;
  if (!LoginsSpent()) {
    LoginBegins(connection);
    return {};
  }
  const QString logins = QString::number(LoginsInARow());
  return mLastEnd.isEmpty() ? claPublishEvents::Reason("PublishReasonNoFileConfirmed", {logins})
                            : claPublishEvents::Reason("PublishReasonNoFileConfirmedWhere", {logins, mLastEnd});
}

int claPublishRun::LoginWait() {
  if (!mLoginClock.isValid()) mLoginClock.start();
  const qint64 now = mLoginClock.elapsed();
  mLoginTurn = std::max(mLoginTurn, now);
  const qint64 wait = std::max<qint64>(0, mLoginTurn - now - qint64(kLoginBurst - 1) * kLoginGapMs);
  mLoginTurn += kLoginGapMs;
  return int(wait);
}

bool claPublishRun::LaneFileCut(int lane) {
  const Lane* book = Book(lane);
  if (!book || book->Ended || book->Entry <= 0) return true;
  int& cuts = mCuts[book->Entry];
  if (cuts + 1 >= kMaxCuts) return false;
  ++cuts;
  return true;
}

bool claPublishRun::AnotherAdditionDue(int atOnce) const {
  return mParked && LanesActive() && TakesConfirmations() && HasPending() && AdditionsOnTheirWay() < atOnce && AdditionDue();
}

void claPublishRun::ConfirmationsRefused() {
  mConfirmSupported = false;
  mAdditions.clear();
  mPending.clear();
  mPendingBytes = 0;
}

bool claPublishRun::InLaneSpan(qsizetype pos) const {
  return !mEntryStates.empty() && pos >= mSpanBegin && pos < qsizetype(mEntryStates.size()) &&
         pos < (mSpanEnd > 0 ? mSpanEnd : mUploads.Count() + 1) && !IsFinalManifest(pos);
}

bool claPublishRun::IsLaneFile(qsizetype pos) const {
  if (pos < mSpanBegin || pos >= mSpanEnd) return false;
  return !mUploads.IsFolder(pos);
}

int claPublishRun::TierOf(qsizetype pos) const {
  const QString path = mUploads.Remote(pos);
  if (claPublishUploadList::IsPage(path)) return pos == mLastPage ? 3 : 2;
  return IsStyleOrScript(path) ? 1 : 0;
}

claPublishRun::EntryState claPublishRun::StateOf(qsizetype pos) const {
  return pos >= 0 && pos < qsizetype(mEntryStates.size()) ? mEntryStates[size_t(pos)] : EntryState::Waiting;
}

bool claPublishRun::PassesOver(qsizetype pos, claSolvantoInfoFile* local) const {
  // The span's files are the lanes'; what a lane or the run's connection finished stays done.
  if (InLaneSpan(pos) && mEntryStates[size_t(pos)] == EntryState::Handed && mRunClaimed.contains(pos)) return false;
  const bool elsewhere =
      InLaneSpan(pos) && (mEntryStates[size_t(pos)] == EntryState::Done || (LanesActive() && IsLaneFile(pos)));
  return elsewhere || Unchanged(mUploads, pos, local);
}

void claPublishRun::PlanLanes(int connections, claSolvantoInfoFile* local, int firstLanes) {
  mLanes.clear();
  mFirstLanes = mLanesStarted = 0;
  mLanesComing.clear();
  mLanesCapped = false;
  mHostTook = mTookSince = mHeldAhead = 0;
  mHostRefused = mRefusalToSettle = false;
  mIdleLanes.clear();
  mHeldLanes.clear();
  mResting.clear();
  mAdditionsBegun = mAdditionsDone = 0;
  mEntryStates.clear();
  mCuts.clear();
  mInDoubt.clear();
  mRequeued.clear();
  mSpanBegin = mSpanEnd = mFolderFrontier = 0;
  mLanesBusy = mLanesAlive = 0;
  mLanesOpened = mParked = mFewerSaid = mRewindLanes = mHandingOut = mLaneInFolder = false;
  mRunClaimed.clear();
  mRunClaimBusy = 0;
  mWalkInSpan = false;
  mHandTier = -1;
  mLastPage = -1;
  mLaneCount = 0;
  mLogins.resize(1);  // the run's own connection's count stays
  mConfirmedInLogin.resize(1);
  mFirstLoginThrough.resize(1);
  std::fill(std::begin(mWaitingInTier), std::end(mWaitingInTier), 0);
  const auto [begin, end] = SpanOfList();
  mSpanBegin = begin;
  mSpanEnd = end;
  int files = 0;
  // The start page is a tier of its own on one connection too, which sends several files at once.
  for (qsizetype pos = begin; pos < end; ++pos) {
    if (Unchanged(mUploads, pos, local) || !IsLaneFile(pos)) continue;
    ++files;
    if (claPublishUploadList::IsPage(mUploads.Remote(pos))) mLastPage = pos;
  }
  if (connections < 2) {
    mSpanBegin = mSpanEnd = 0;
    return;
  }
  // One file gains nothing from a connection of its own.
  if (files < 2) {
    mSpanBegin = mSpanEnd = 0;
    mLaneCount = 0;
    return;
  }
  mLaneCount = std::min({connections, claFtpSocket::kMaxFtpConnections, files});
  mFirstLanes = firstLanes > 0 ? std::min(firstLanes, mLaneCount) : mLaneCount;
  mLanes.assign(size_t(mLaneCount), Lane());
  mLogins.resize(size_t(mLaneCount + 1), 0);
  mConfirmedInLogin.resize(mLogins.size(), 0);
  mFirstLoginThrough.resize(mLogins.size(), 0);
  mEntryStates.assign(size_t(mUploads.Count() + 1), EntryState::Waiting);
  mHandPos = mFolderFrontier = begin;
  for (qsizetype pos = begin; pos < end; ++pos)
    if (!Unchanged(mUploads, pos, local) && IsLaneFile(pos)) ++mWaitingInTier[TierOf(pos)];
}

std::pair<qsizetype, qsizetype> claPublishRun::SpanOfList() const {
  qsizetype begin = 1;
  if (mUploads.Remote(1) == kManifestName && !IsFinalManifest(1)) ++begin;
  if (mUploads.Remote(begin) == kProbeName) ++begin;
  qsizetype end = mUploads.Count() + 1;
  if (end - 1 > 1 && IsFinalManifest(end - 1)) --end;
  return {begin, end};
}

int claPublishRun::MostLanes(int connections, const claSolvantoInfoFile* local) const {
  if (connections < 2) return 0;
  const auto [begin, end] = SpanOfList();
  int files = 0;
  for (qsizetype pos = begin; pos < end && files < connections; ++pos) {
    if (mUploads.IsFolder(pos)) continue;
    if (local) {
      const auto e = local->Entries().constFind(mUploads.Remote(pos));
      if (e != local->Entries().cend() && e->DateKept) continue;
    }
    ++files;
  }
  return files < 2 ? 0 : std::min({connections, claFtpSocket::kMaxFtpConnections, files});
}

void claPublishRun::Hand(qsizetype pos) {
  mEntryStates[size_t(pos)] = EntryState::Handed;
  qsizetype& waiting = mWaitingInTier[TierOf(pos)];
  if (waiting > 0) --waiting;
}

void claPublishRun::Unhand(qsizetype pos) {
  mEntryStates[size_t(pos)] = EntryState::Waiting;
  ++mWaitingInTier[TierOf(pos)];
}

claPublishRun::Walk claPublishRun::WalkOn(qsizetype pos, bool next, claSolvantoInfoFile* local) {
  Walk walk;
  walk.Pos = pos;
  // A retry or a new connection: the confirmation goes again, not the file it confirms.
  if (AdditionUnderWay() && !next) {
    walk.ConfirmAgain = true;
    return walk;
  }
  if (next && InLaneSpan(walk.Pos)) {
    if (mEntryStates[size_t(walk.Pos)] == EntryState::Handed && mRunClaimed.contains(walk.Pos)) {
      --mLanesBusy;
      --mRunClaimBusy;
    }
    mEntryStates[size_t(walk.Pos)] = EntryState::Done;
  }
  if (mRewindLanes) {
    // The lanes are gone: the walk takes up what the run's connection passed over for them (none
    // when they went before the walk reached their span).
    mRewindLanes = false;
    if (walk.Pos >= mSpanBegin) {
      walk.Pos = mSpanBegin - 1;
      next = true;
    }
  }
  if (next) {
    walk.MovedOn = true;
    ++walk.Pos;
    while (walk.Pos <= mUploads.Count() && !IsFinalManifest(walk.Pos) && PassesOver(walk.Pos, local)) ++walk.Pos;
  }
  if (LanesActive()) {
    // The lanes connect as the walk begins: their logins go while the run's connection sends the
    // twin and the probe and the server is checked, not after (a slow login would cost every
    // extra connection its time on the run's path). They take files only once the walk reaches
    // the span's end.
    if (!mLanesOpened) {
      mLanesOpened = true;
      mLanesAlive = mLanesStarted = mFirstLanes;
      walk.OpenLanes = true;
    }
    if (walk.Pos >= mSpanEnd && !mParked) {
      mParked = true;
      walk.HandOut = true;
    }
    // Past the probe's check the lanes take the span's files up to the first folder not made yet,
    // while this connection makes that one and those after it.
    if (walk.Pos >= mSpanBegin) {
      const qsizetype before = std::exchange(mWalkInSpan, true) ? mFolderFrontier : mSpanBegin;
      if (MadeUpTo(local) > before) walk.HandOut = true;
    }
  }
  return walk;
}

claPublishRun::Decision claPublishRun::StepAt(qsizetype pos, claSolvantoInfoFile* local, bool removalsDue) {
  Decision step;
  step.Pos = pos;
  const auto confirm = [&] {
    BeginAddition();
    step.Kind = Step::Confirm;
    return step;
  };
  if (LanesActive() && pos >= mSpanEnd) {
    if (!LanesDone()) {
      if (!HasPending() || !TakesConfirmations() || !AdditionDue()) {
        // No lane in yet: the run's connection stores the next files itself meanwhile.
        if (const qsizetype claimed = ClaimForRun(local); claimed > 0) {
          step.Pos = claimed;
          return step;
        }
        step.Kind = Step::Wait;
        return step;
      }
      return confirm();
    }
    step.EndLanes = true;
    mSpanEnd = 0;
    mParked = false;
  }
  const qsizetype last = mUploads.Count();
  // The files this connection took as a lane's share went as one batch: their lines go up once
  // the walk is back at the span's end, not between two results already on their way.
  const bool inOwnShare = InLaneSpan(pos) && mRunClaimed.contains(pos) && mEntryStates[size_t(pos)] == EntryState::Handed;
  if (HasPending() && !inOwnShare && (PendingBytes() >= Budget() || pos > last || IsFinalManifest(pos))) {
    // Before the next file, so that the file in flight is never also one whose line is on its
    // way: a cut here costs the files stored since the last addition, the last of them and less
    // than the budget before it.
    return confirm();
  }
  if (pos <= last && IsFinalManifest(pos)) {
    for (qsizetype at = 0; at < qsizetype(mEntryStates.size()); ++at) {
      // Whatever the walk, the final manifest names nothing the run did not send.
      if (!InLaneSpan(at) || mEntryStates[size_t(at)] == EntryState::Done || Unchanged(mUploads, at, local)) continue;
      EntryFailed(mUploads.Remote(at));
      step.EntryErrors.append(QStringLiteral("%1 was not sent").arg(mUploads.Remote(at)));
    }
    for (const auto& [folder, reply] : TakeRefusedFolders()) {
      EntryFailed(folder);
      step.EntryErrors.append(claPublishEvents::Reason("PublishReasonFolderRefused", {folder, reply}));
    }
    if (AnyFailed()) {
      // The server keeps the "updating" manifest: the next publish sends what is missing.
      step.FinalWithheld = true;
      ++step.Pos;
    } else if (removalsDue) {
      step.Kind = Step::Removals;
      return step;
    }
  }
  if (step.Pos > last) step.Kind = !AnyFailed() && removalsDue ? Step::Removals : Step::End;
  return step;
}

const claPublishRun::Lane& claPublishRun::LaneBook(int lane) const {
  static const Lane kNone;
  return lane >= 1 && lane <= qsizetype(mLanes.size()) ? mLanes[size_t(lane - 1)] : kNone;
}

claPublishRun::Lane* claPublishRun::Book(int lane) {
  return lane >= 1 && lane <= qsizetype(mLanes.size()) ? &mLanes[size_t(lane - 1)] : nullptr;
}

void claPublishRun::LanesEnded() {
  mLanesOpened = false;
  mIdleLanes.clear();
  mHeldLanes.clear();
}

bool claPublishRun::LanesDone() const {
  return mHandPos >= mSpanEnd && mRequeued.isEmpty() && mLanesBusy == 0;
}

bool claPublishRun::ParkedMayGoOn() const {
  return LanesDone() || (TakesConfirmations() && HasPending() && AdditionDue());
}

bool claPublishRun::BeginHandOut() {
  if (!mLanesOpened || !LanesActive() || mHandingOut) return false;
  mHandingOut = true;
  return true;
}

qsizetype claPublishRun::MadeUpTo(claSolvantoInfoFile* local) {
  if (!mWalkInSpan) return mSpanBegin;
  while (mFolderFrontier < mSpanEnd && (!mUploads.IsFolder(mFolderFrontier) ||
                                        mEntryStates[size_t(mFolderFrontier)] == EntryState::Done ||
                                        Unchanged(mUploads, mFolderFrontier, local)))
    ++mFolderFrontier;
  return mFolderFrontier;
}

bool claPublishRun::SeekHandOut(claSolvantoInfoFile* local) {
  const qsizetype made = MadeUpTo(local);
  while (mHandPos < mSpanEnd && mHandPos < made) {
    if (IsLaneFile(mHandPos) && mEntryStates[size_t(mHandPos)] == EntryState::Waiting && !Unchanged(mUploads, mHandPos, local))
      return true;
    ++mHandPos;
  }
  return false;
}

bool claPublishRun::CanHandNow() const {
  return !mRequeued.isEmpty() || (mHandPos < mSpanEnd && (TierOf(mHandPos) == mHandTier || mLanesBusy == 0));
}

bool claPublishRun::FileCanGoNow(claSolvantoInfoFile* local) {
  return !mRequeued.isEmpty() || (SeekHandOut(local) && CanHandNow());
}

bool claPublishRun::RunMayClaim(claSolvantoInfoFile* local) {
  if (!LanesActive() || !mLanesOpened || (mLaneInFolder && !RunStoresAsLane()) || mHandingOut || mRunClaimBusy > 0 ||
      !mRequeued.isEmpty() || !SeekHandOut(local))
    return false;
  // The tier before is stored and checked on every connection first.
  return TierOf(mHandPos) == mHandTier || mLanesBusy == 0;
}

qsizetype claPublishRun::ShareOf(int tier) const {
  const int sharers = std::max(1, mLanesAlive + (RunStoresAsLane() ? 1 : 0));
  return std::max<qsizetype>(1, (mWaitingInTier[tier] + mLanesBusy + sharers - 1) / sharers);
}

qsizetype claPublishRun::ClaimForRun(claSolvantoInfoFile* local) {
  if (!RunMayClaim(local)) return 0;
  const int tier = TierOf(mHandPos);
  mHandTier = tier;
  // Its share, as a lane's: taking more than the lanes would leave them idle behind it, a few
  // large files going over this connection alone while the others have logged in.
  const qsizetype most = std::min<qsizetype>(mRunAtOnce, ShareOf(tier));
  const qsizetype first = mHandPos;
  for (qsizetype n = 0; n < most && SeekHandOut(local) && TierOf(mHandPos) == tier; ++n) {
    const qsizetype pos = mHandPos++;
    Hand(pos);
    ++mLanesBusy;
    ++mRunClaimBusy;
    mRunClaimed.insert(pos);
  }
  // The walk goes back for them and parks again at the span's end, where it hands out anew.
  mParked = false;
  return first;
}

std::optional<claPublishRun::Assignment> claPublishRun::NextAssignment(claSolvantoInfoFile* local) {
  if (mIdleLanes.empty()) return std::nullopt;
  qsizetype pos = -1;
  if (!mRequeued.isEmpty()) {
    pos = mRequeued.takeFirst();
  } else {
    if (!SeekHandOut(local)) return std::nullopt;
    const int tier = TierOf(mHandPos);
    if (tier != mHandTier) {
      // The tier before is stored and checked on every lane first.
      if (mLanesBusy > 0) return std::nullopt;
      mHandTier = tier;
    }
    pos = mHandPos++;
  }
  const int lane = mIdleLanes.back();
  mIdleLanes.pop_back();
  Lane& book = mLanes[size_t(lane - 1)];
  // What the tier has left, this entry with it, and what the other lanes still store, shared out
  // over the connections that store (ShareOf): a lane that comes back while the others are busy takes as much as
  // each of them will have had, so that the tier's last files do not go in ever smaller batches,
  // each costing the round trips of a whole one.
  const qsizetype share = ShareOf(TierOf(pos));
  Assignment assignment{lane, pos, {pos}};
  ++mLanesBusy;
  Hand(pos);
  book.LargeInCheck = false;
  if (book.AtOnce <= 1) {
    book.Entry = pos;
    return assignment;
  }
  book.Batch = {pos};
  while (assignment.Entries.size() < std::min<qsizetype>(book.AtOnce, share)) {
    qsizetype more = 0;
    if (!mRequeued.isEmpty()) {
      more = mRequeued.takeFirst();
    } else {
      if (!SeekHandOut(local) || TierOf(mHandPos) != mHandTier) break;
      more = mHandPos++;
    }
    ++mLanesBusy;
    Hand(more);
    book.Batch.append(more);
    assignment.Entries.append(more);
  }
  return assignment;
}

void claPublishRun::LaneTakesAtOnce(int lane, int entries) {
  if (Lane* book = Book(lane)) book->AtOnce = std::max(1, entries);
}

void claPublishRun::LaneEntryThrough(int lane, qsizetype pos, bool stored, claSolvantoInfoFile* local) {
  Lane* book = Book(lane);
  if (!book || !book->Batch.removeOne(pos)) return;
  mEntryStates[size_t(pos)] = EntryState::Done;
  --mLanesBusy;
  if (!stored) return;
  StoredInside(mUploads.Remote(pos));
  Stored(pos, local, lane);
  // The entry is among those since the addition on its way: the next addition names it.
  book->HoldUntil = HoldsLane() ? mAdditionsBegun + 1 : 0;
}

int claPublishRun::AnotherLanes(claSolvantoInfoFile* local) {
  if (!mLanesOpened || !mParked || mHandingOut || !mLanesComing.empty() || mLanesCapped || mFewerSaid ||
      mLanesStarted >= mLaneCount || mLanesAlive == 0 || !mIdleLanes.empty() || !mHeldLanes.empty())
    return 0;
  if (!mResting.empty() || !FileCanGoNow(local)) return 0;
  // The files given back count among their tier's waiting ones.
  qsizetype waiting = 0;
  for (const qsizetype files : mWaitingInTier) waiting += files;
  const int more = int(std::min<qsizetype>({mLanesAlive, mLaneCount - mLanesStarted, waiting}));
  for (int n = 0; n < more; ++n) mLanesComing.push_back(++mLanesStarted);
  mLanesAlive += more;
  return more;
}

void claPublishRun::LaneReady(int lane) {
  Lane* book = Book(lane);
  if (!book) return;
  std::erase(mLanesComing, lane);
  book->LoggedIn = true;
  book->LargeInCheck = false;
  if (mRefusalToSettle) mTookSince = std::max(mTookSince, LanesLoggedIn() + 1);
  SettleHostTook();
  mLaneInFolder = true;
  // A batch's entries not told through count as done, as a single entry does here.
  for (const qsizetype pos : std::exchange(book->Batch, {})) {
    mEntryStates[size_t(pos)] = EntryState::Done;
    --mLanesBusy;
  }
  if (book->Entry > 0) {
    mEntryStates[size_t(book->Entry)] = EntryState::Done;
    book->Entry = 0;
    --mLanesBusy;
  }
  auto& rest = book->HoldUntil > mAdditionsDone ? mHeldLanes : mIdleLanes;
  if (std::find(rest.begin(), rest.end(), lane) == rest.end()) rest.push_back(lane);
}

qsizetype claPublishRun::ReserveFor(int lane, claSolvantoInfoFile* local) {
  Lane* book = Book(lane);
  if (!book || book->Ended || book->Entry <= 0) return 0;
  const qsizetype current = book->Entry;
  // Reserved only when the check's pass cannot hold the lane: it would confirm these bytes.
  qint64 bytes = 0;
  if (Confirms(current))
    if (const claSolvantoInfoFile::Entry* e = local ? local->GetFileInfo(mUploads.Remote(current)) : nullptr; e && !e->IsFolder)
      bytes = mUploads.LocalSize(current);
  book->LargeInCheck = book->AtOnce <= 1 && TakesConfirmations() && bytes >= Budget();
  if (!mLanesOpened || !mParked || mHandingOut || !LanesActive() || book->AtOnce > 1) return 0;
  if (book->HoldUntil > mAdditionsDone || HoldsLane(bytes)) return 0;
  qsizetype pos = 0;
  if (!mRequeued.isEmpty()) {
    pos = mRequeued.takeFirst();
  } else {
    // A later tier waits for this file's check like for every other of its tier.
    if (!SeekHandOut(local) || TierOf(mHandPos) != mHandTier) return 0;
    pos = mHandPos++;
  }
  ++mLanesBusy;
  Hand(pos);
  book->Reserved = pos;
  return pos;
}

void claPublishRun::LaneMovesOn(int lane) {
  Lane* book = Book(lane);
  if (!book) return;
  const qsizetype reserved = std::exchange(book->Reserved, 0);
  if (mLanesOpened && book->Entry > 0) {
    mEntryStates[size_t(book->Entry)] = EntryState::Done;
    --mLanesBusy;
  }
  book->Entry = reserved;
  book->LargeInCheck = false;
}

bool claPublishRun::LaneStored(int lane, claSolvantoInfoFile* local) {
  Lane* book = Book(lane);
  if (!book) return false;
  const qsizetype pos = book->Entry;
  book->LargeInCheck = false;
  StoredInside(mUploads.Remote(pos));
  Stored(pos, local, lane);
  // The lane's file is among those since the addition on its way: the next addition names it.
  book->HoldUntil = HoldsLane() ? mAdditionsBegun + 1 : 0;
  if (book->HoldUntil == 0 || book->Reserved <= 0) return false;
  // Another lane's file brought the budget on while this check was on its way: the lane stops
  // here and the file reserved for it goes back (the passive connection it opened waits for its
  // next file).
  const qsizetype back = std::exchange(book->Reserved, 0);
  --mLanesBusy;
  Unhand(back);
  mRequeued.prepend(back);
  return true;
}

int claPublishRun::IdleLaneRefused() {
  // A lane held for the next addition waits on the run as an idle one does, its connection and
  // any passive port it asked for ahead unused; left in place it may hold the very port that
  // addition lacks. An idle lane goes first: the held one's files are named sooner once it is free.
  const std::vector<int>& waiting = !mIdleLanes.empty() ? mIdleLanes : mHeldLanes;
  if (!mLanesOpened || waiting.empty()) return 0;
  const int lane = waiting.back();
  TakeOut(lane);
  mLanesCapped = true;
  HostRefused(true);
  return lane;
}

int claPublishRun::LanesLoggedIn() const {
  return int(std::count_if(mLanes.cbegin(), mLanes.cend(), [](const Lane& lane) { return lane.LoggedIn && !lane.Ended; }));
}

void claPublishRun::HostRefused(bool loggedIn) {
  // The lanes logged in and the run's own connection are what the host takes at once: from this
  // refusal on, the most of such, as a lane still on its way in may be let in after it. The
  // refused lane is out of the book by now; one that had logged in was held beside the run's own
  // connection (a host short of passive ports refuses its transfer, not its connection), so the
  // host took two at least.
  mHostRefused = mRefusalToSettle = true;
  mTookSince = std::max(LanesLoggedIn() + 1, loggedIn ? 2 : 1);
  SettleHostTook();
}

void claPublishRun::SettleHostTook() {
  // Settled once no lane is on its way in any more; the fewest of such over the walk, as a host
  // that refuses again takes fewer. A lane that left for want of work freed its connection and
  // is not counted.
  if (!mRefusalToSettle) return;
  for (int n = 1; n <= mLanesStarted && size_t(n) <= mLanes.size(); ++n)
    if (!mLanes[size_t(n - 1)].LoggedIn && !mLanes[size_t(n - 1)].Ended) return;
  mRefusalToSettle = false;
  mHostTook = mHostTook > 0 ? std::min(mHostTook, mTookSince) : mTookSince;
}

int claPublishRun::HostTook() const {
  if (!mHostRefused) return 0;
  const int took = !mRefusalToSettle ? mHostTook : mHostTook > 0 ? std::min(mHostTook, mTookSince) : mTookSince;
  return std::max(took, mHeldAhead);
}

void claPublishRun::LaneRefused(int lane) {
  if (Lane* book = Book(lane)) book->Refused = true;
}

claPublishRun::Out claPublishRun::TakeOut(int lane) {
  Out out;
  Lane* book = Book(lane);
  if (!book) return out;
  book->Ended = true;
  mIdleLanes.erase(std::remove(mIdleLanes.begin(), mIdleLanes.end(), lane), mIdleLanes.end());
  mHeldLanes.erase(std::remove(mHeldLanes.begin(), mHeldLanes.end(), lane), mHeldLanes.end());
  --mLanesAlive;
  out.Begun = std::exchange(book->Batch, {});
  if (const qsizetype pos = std::exchange(book->Entry, 0); pos > 0) out.Begun.append(pos);
  mLanesBusy -= int(out.Begun.size());
  // A file reserved for the lane was not begun: it goes to another.
  out.Reserved = std::exchange(book->Reserved, 0);
  if (out.Reserved > 0) {
    --mLanesBusy;
    Unhand(out.Reserved);
  }
  return out;
}

QStringList claPublishRun::LaneLeaves(int lane) {
  const Lane* book = Book(lane);
  if (!book || book->Ended) return {};
  QStringList unfinished;
  for (const qsizetype pos : TakeOut(lane).Begun) {
    EntryFailed(mUploads.Remote(pos));
    unfinished.append(mUploads.Remote(pos));
  }
  return unfinished;
}

claPublishRun::LaneEnd claPublishRun::LaneEnded(int lane, LaneExit how) {
  LaneEnd end;
  Lane* book = Book(lane);
  if (!book || book->Ended) return end;
  const Out out = TakeOut(lane);
  const bool lost = how == LaneExit::Lost || how == LaneExit::TimedOut;
  std::erase(mLanesComing, lane);
  SettleHostTook();
  // A host that refuses one more connection takes no more this run: the count stays lowered.
  if (!book->LoggedIn || book->Refused) mLanesCapped = true;
  if (lost && ServerStoppedAnswering()) {
    // No connection is made again: what the lane had begun is not on the server.
    for (const qsizetype pos : out.Begun) {
      EntryFailed(mUploads.Remote(pos));
      mEntryStates[size_t(pos)] = EntryState::Done;
    }
    end.Then = AfterLane::FailRun;
    return end;
  }
  if (!book->LoggedIn || book->Refused) {
    HostRefused(book->LoggedIn);
    // Refused, not failed: its files go over another connection.
    for (const qsizetype pos : out.Begun) {
      Unhand(pos);
      mRequeued.append(pos);
    }
    if (out.Reserved > 0) mRequeued.append(out.Reserved);
    end.SayFewer = !std::exchange(mFewerSaid, true);
  } else if (lost) {
    // First in line again: they are the oldest files of their tier still out. A server gone
    // silent is no fault of the file it was taking.
    QList<qsizetype> back;
    for (const qsizetype pos : out.Begun) {
      if (how == LaneExit::Lost && ++mCuts[pos] >= kMaxCuts) {
        EntryFailed(mUploads.Remote(pos));
        mEntryStates[size_t(pos)] = EntryState::Done;
        end.GaveUp.append(mUploads.Remote(pos));
      } else {
        Unhand(pos);
        back.append(pos);
        mInDoubt.insert(pos);
      }
    }
    mRequeued = back + mRequeued;
    if (out.Reserved > 0) mRequeued.append(out.Reserved);
    const bool workLeft = !mRequeued.isEmpty() || mHandPos < mSpanEnd;
    if (workLeft && book->Reopened < kMaxReopens && how == LaneExit::Lost && out.Begun.isEmpty() && out.Reserved == 0 &&
        mLanesAlive > 0 && !CanHandNow()) {
      mResting.push_back(lane);
      end.Then = AfterLane::Rests;
      return end;
    }
    if (workLeft && book->Reopened < kMaxReopens) {
      if (end.Why = LoginAgain(lane); !end.Why.isEmpty()) {
        // The server has ended too many connections in a row: no connection is made again, and
        // what the lane had begun stays in doubt (NotPublished), as the run ends.
        end.Then = AfterLane::FailRun;
        return end;
      }
      const int reopened = book->Reopened + 1;
      *book = Lane();
      book->Reopened = reopened;
      ++mLanesAlive;
      end.Then = AfterLane::Reopen;
      return end;
    }
  } else {
    // The lane names them among its failed entries.
    for (const qsizetype pos : out.Begun) mEntryStates[size_t(pos)] = EntryState::Done;
    end.Then = AfterLane::FailRun;
    return end;
  }
  if (mLanesAlive > 0) return end;
  // No lane left: the run's connection sends the rest itself, in list order.
  mResting.clear();
  for (const qsizetype back : std::as_const(mRequeued)) mEntryStates[size_t(back)] = EntryState::Waiting;
  mRequeued.clear();
  mSpanEnd = 0;
  mRewindLanes = true;
  end.Then = mParked ? AfterLane::RunAlone : AfterLane::RunAloneLater;
  mParked = false;
  return end;
}

std::vector<int> claPublishRun::TakeIdleLanesWithoutWork(claSolvantoInfoFile* local) {
  std::vector<int> quitting;
  if (!mLanesOpened || !mParked || mHandingOut || !mRequeued.isEmpty() || SeekHandOut(local)) return quitting;
  quitting = std::exchange(mIdleLanes, {});
  for (const int lane : quitting) TakeOut(lane);
  return quitting;
}

std::vector<int> claPublishRun::WakeResting(claSolvantoInfoFile* local) {
  std::vector<int> woken;
  if (mResting.empty() || !mLanesOpened || mHandingOut || !FileCanGoNow(local)) return woken;
  while (!mResting.empty()) {
    const int lane = mResting.front();
    Lane* book = Book(lane);
    if (!book || !LoginAgain(lane).isEmpty()) break;
    mResting.erase(mResting.begin());
    const int reopened = book->Reopened + 1;
    *book = Lane();
    book->Reopened = reopened;
    ++mLanesAlive;
    woken.push_back(lane);
  }
  return woken;
}

qint64 claPublishRun::ConfirmThreshold() const {
  // Until a lane is in, the run's connection stores alone, as without lanes.
  return LanesActive() && mLaneInFolder ? std::max<qint64>(1, Budget() / 2) : Budget();
}

bool claPublishRun::HoldsLane(qint64 more) const {
  return TakesConfirmations() && PendingBytes() + AdditionBytes() + more >= Budget();
}

bool claPublishRun::ChecksComing() const {
  return std::any_of(mLanes.cbegin(), mLanes.cend(),
                     [](const Lane& lane) { return !lane.Ended && lane.LargeInCheck; });
}

bool claPublishRun::AdditionDue() const {
  // A lane whose file alone reaches the budget will be held by its check, which answers within
  // a round trip: its file goes in this addition rather than wait a whole addition more.
  if (ChecksComing()) return false;
  if (PendingBytes() >= ConfirmThreshold()) return true;
  // A held lane waits for the next addition to begin, which names its files: it goes now, however
  // small, once the lane is through with what it was sending (a batch's every entry then goes in
  // one addition).
  return std::any_of(mHeldLanes.cbegin(), mHeldLanes.cend(), [this](int lane) {
    const Lane& book = mLanes[size_t(lane - 1)];
    return !book.Ended && book.HoldUntil > mAdditionsBegun;
  });
}

bool claPublishRun::AdditionConfirmed() {
  ++mAdditionsDone;
  if (!mLanesOpened || mHeldLanes.empty()) return false;
  for (auto it = mHeldLanes.begin(); it != mHeldLanes.end();) {
    Lane& lane = mLanes[size_t(*it - 1)];
    // The hold is for the budget: once no addition is on its way and the files waiting for the
    // next one are below it, a lane goes on as one that stored below it does. With additions
    // still on their way the lanes go in the order of theirs.
    if (!TakesConfirmations() || lane.HoldUntil <= mAdditionsDone || (mAdditions.empty() && !HoldsLane())) {
      lane.HoldUntil = 0;
      mIdleLanes.push_back(*it);
      it = mHeldLanes.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}
