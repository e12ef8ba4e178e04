#include "claContentDates.h"

#include "claCacheFile.h"
#include "claSafeFile.h"
#include "claSolvantoInfoFile.h"
#include "claSqlDateTime.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {
constexpr char kHeader[] = "solvanto content dates 1";
constexpr qsizetype kDigestBytes = 16;
// kMaxEntries lines of at most about 100 bytes: a larger file is no memo of ours.
constexpr qint64 kMostBytes = qint64(claContentDates::kMaxEntries) * 128;
// No file of a build was dated before this (2000-01-01 UTC): a smaller number is damage.
constexpr qint64 kEarliest = 946684800;

QByteArray Digest16(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(kDigestBytes);
}

QByteArray KindName(BuildKind kind) {
  switch (kind) {
    case BuildKind::Preview: return QByteArrayLiteral("preview");
    case BuildKind::Export: return QByteArrayLiteral("export");
    case BuildKind::Publish: return QByteArrayLiteral("publish");
    case BuildKind::CodeView: return QByteArrayLiteral("codeview");
  }
  return QByteArrayLiteral("other");
}

bool ReadSeconds(const QByteArray& text, qint64& out) {
  bool ok = false;
  out = text.toLongLong(&ok);
  return ok && out >= kEarliest;
}

claContentDates::WallClock SystemClock(claContentDates::WallClock clock) {
  if (clock) return clock;
  return [] { return QDateTime::currentMSecsSinceEpoch(); };
}
}  // namespace

claContentDates::claContentDates() : mClock(SystemClock({})), mRunTime(Now()) {}

claContentDates::claContentDates(const QString& store, const QString& site, BuildKind kind, const QString& root,
                                 WallClock clock)
    : mClock(SystemClock(std::move(clock))),
      mStore(store),
      mSite(site.toUtf8() + '\0' + KindName(kind)),
      mRoot(QDir::cleanPath(root)),
      mRunTime(Now()) {
  if (!mStore.isEmpty()) mFound = Read(mStore, mRunTime, mBefore);
}

qint64 claContentDates::Now() const {
  const qint64 msecs = mClock();
  return msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
}

QString claContentDates::DefaultStore() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (folder.isEmpty()) return {};
  return QDir(folder).filePath(QStringLiteral("content-dates.txt"));
}

bool claContentDates::Read(const QString& store, qint64 now, Entries& entries) {
  entries.clear();
  QFile file;
  if (!claCacheFile::OpenForReading(store, file)) return false;
  const QByteArray bytes = file.read(kMostBytes + 1);
  if (bytes.size() > kMostBytes) return false;
  const QList<QByteArray> lines = bytes.split('\n');
  // The last line ends with its LF: the empty piece after it. One without is a file cut short.
  if (lines.size() < 2 || lines.first() != kHeader || !lines.last().isEmpty()) return false;
  Entries read;
  for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
    const QList<QByteArray> fields = lines[i].split(' ');
    if (fields.size() != 4) return false;
    const QByteArray key = QByteArray::fromHex(fields[0]);
    Entry e;
    e.digest = QByteArray::fromHex(fields[1]);
    if (key.size() != kDigestBytes || e.digest.size() != kDigestBytes || fields[0].size() != 2 * kDigestBytes ||
        fields[1].size() != 2 * kDigestBytes || !ReadSeconds(fields[2], e.date) || !ReadSeconds(fields[3], e.seen))
      return false;
    // Dated far ahead of the clock (which was set back since): dated anew.
    if (e.date > now + kMostAhead) continue;
    read.insert(key, e);
  }
  entries = std::move(read);
  return true;
}

QString claContentDates::PlaceOf(const QString& file) const {
  QString place = QDir::cleanPath(file);
  if (!mRoot.isEmpty() && place.startsWith(mRoot + u'/')) place = place.mid(mRoot.size() + 1);
  return place;
}

QByteArray claContentDates::KeyOf(const QString& file) const { return Digest16(mSite + '\0' + PlaceOf(file).toUtf8()); }

void claContentDates::UseTarget(const claSolvantoInfoFile& manifest) {
  // The manifest's dates are local times: read with the time zone resolved once for them all.
  claSqlDateTime dates;
  for (auto it = manifest.Entries().cbegin(); it != manifest.Entries().cend(); ++it) {
    if (it->IsFolder || it->Content.size() != 2 * kDigestBytes) continue;
    const std::optional<qint64> date = dates.Read(it->ModificationDate);
    if (!date) continue;
    Entry e;
    e.digest = QByteArray::fromHex(it->Content.toLatin1());
    e.date = *date;
    if (e.digest.size() != kDigestBytes || e.date < kEarliest || e.date > mRunTime + kMostAhead) continue;
    mTarget.insert(Digest16(mSite + '\0' + QDir::cleanPath(it.key()).toUtf8()), e);
  }
}

QDateTime claContentDates::DateOf(const QString& file, const QByteArray& digest, bool* kept) {
  const QByteArray key = KeyOf(file);
  const QByteArray content = Digest16(digest);
  // Only what the memo and the target held when the run began decide: the answer is the same
  // whichever page asks first. A content either of them holds keeps its date there; a changed one
  // is dated later than every former date of the path, the run's time where that is later still.
  const auto before = mBefore.constFind(key);
  const auto target = mTarget.constFind(key);
  qint64 date = mRunTime;
  bool same = false;
  if (!mEveryContentChanged && before != mBefore.cend() && before->digest == content) {
    date = before->date;
    same = true;
  } else if (!mEveryContentChanged && target != mTarget.cend() && target->digest == content) {
    date = target->date;
    same = true;
  } else {
    if (before != mBefore.cend()) date = std::max(date, before->date + 1);
    if (target != mTarget.cend()) date = std::max(date, target->date + 1);
  }
  // A clock set back since the run began, or a former date a second ahead: no later than the
  // clock allows, and then no date this content is known by.
  if (const qint64 most = Now() + kMostAhead; date > most) {
    date = most;
    same = false;
  }
  if (kept) *kept = same;
  const std::lock_guard lock(mLock);
  if (const auto met = mMet.constFind(key); met != mMet.cend() && met->digest == content) date = met->date;
  mMet.insert(key, Entry{content, date, mRunTime});
  mDigests.insert(PlaceOf(file), content);
  mLatest = std::max(mLatest, date);
  return QDateTime::fromSecsSinceEpoch(date, Qt::UTC);
}

QByteArray claContentDates::FormerDigestOf(const QString& file) const {
  const QByteArray key = KeyOf(file);
  if (const auto before = mBefore.constFind(key); before != mBefore.cend()) return before->digest.toHex();
  if (const auto target = mTarget.constFind(key); target != mTarget.cend()) return target->digest.toHex();
  return {};
}

void claContentDates::WaitTillPast() const {
  qint64 latest;
  {
    const std::lock_guard lock(mLock);
    latest = mLatest;
  }
  // The wall clock may be set back (or forth) while this waits: each sleep is at most what is left
  // of the wait by the wall clock and of the bound by the monotonic one.
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + seconds(kMostAhead);
  for (;;) {
    const milliseconds left(latest * 1000 - mClock());
    const auto bound = duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left <= milliseconds::zero() || bound <= milliseconds::zero()) return;
    std::this_thread::sleep_for(std::min(left, bound));
  }
}

QByteArray claContentDates::DigestOf(const QString& file) const {
  const QString place = PlaceOf(file);
  const std::lock_guard lock(mLock);
  return mDigests.value(place).toHex();
}

bool claContentDates::Save(QString* error) {
  if (mStore.isEmpty()) return true;
  Entries merged;
  // What other runs kept meanwhile stays; this run's paths take what it met.
  Read(mStore, Now(), merged);
  {
    const std::lock_guard lock(mLock);
    for (auto it = mMet.cbegin(); it != mMet.cend(); ++it) merged.insert(it.key(), it.value());
  }
  std::vector<std::pair<QByteArray, Entry>> kept;
  kept.reserve(size_t(merged.size()));
  for (auto it = merged.cbegin(); it != merged.cend(); ++it) kept.emplace_back(it.key(), it.value());
  // The most recently met first, in a fixed order: the same memo gives the same file.
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    return a.second.seen != b.second.seen ? a.second.seen > b.second.seen : a.first < b.first;
  });
  if (kept.size() > size_t(kMaxEntries)) kept.resize(size_t(kMaxEntries));

  QByteArray bytes = QByteArray(kHeader) + '\n';
  for (const auto& [key, e] : kept)
    bytes += key.toHex() + ' ' + e.digest.toHex() + ' ' + QByteArray::number(e.date) + ' ' +
             QByteArray::number(e.seen) + '\n';
  const QString folder = QFileInfo(mStore).absolutePath();
  if (!QDir().mkpath(folder)) {
    if (error) *error = QStringLiteral("The folder \"%1\" could not be made.").arg(folder);
    return false;
  }
  if (!claCacheFile::Writable(mStore)) {
    if (error) *error = QStringLiteral("\"%1\" is no regular file.").arg(mStore);
    return false;
  }
  return claCacheFile::Write(mStore, bytes, error);
}
