#include "claContentDates.h"

#include "claSafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

namespace {
constexpr char kHeader[] = "solvanto content dates 1";
constexpr qsizetype kDigestBytes = 16;
// kMaxEntries lines of at most about 100 bytes: a larger file is no memo of ours.
constexpr qint64 kMostBytes = 1024 * 1024;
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
}  // namespace

claContentDates::claContentDates() : mRunTime(QDateTime::currentSecsSinceEpoch()) {}

claContentDates::claContentDates(const QString& store, const QString& site, BuildKind kind, const QString& root)
    : mStore(store),
      mSite(site.toUtf8() + '\0' + KindName(kind)),
      mRoot(QDir::cleanPath(root)),
      mRunTime(QDateTime::currentSecsSinceEpoch()) {
  if (!mStore.isEmpty()) mFound = Read(mStore, mRunTime, mBefore);
}

QString claContentDates::DefaultStore() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (folder.isEmpty()) return {};
  return QDir(folder).filePath(QStringLiteral("content-dates.txt"));
}

bool claContentDates::Read(const QString& store, qint64 now, Entries& entries) {
  entries.clear();
  QFile file(store);
  if (!file.open(QIODevice::ReadOnly)) return false;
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
    // Dated ahead of the clock (which was set back since): dated anew, never in the future.
    if (e.date > now) continue;
    read.insert(key, e);
  }
  entries = std::move(read);
  return true;
}

QByteArray claContentDates::KeyOf(const QString& file) const {
  QString place = QDir::cleanPath(file);
  if (!mRoot.isEmpty() && place.startsWith(mRoot + u'/')) place = place.mid(mRoot.size() + 1);
  return Digest16(mSite + '\0' + place.toUtf8());
}

QDateTime claContentDates::DateOf(const QString& file, const QByteArray& digest) {
  const QByteArray key = KeyOf(file);
  const QByteArray content = Digest16(digest);
  // Only what the memo held when the run began decides: the answer is the same whichever page
  // asks first. Every remembered date is at most the run's time (Read drops later ones), so a
  // changed content's date, the run's time, is never earlier than the path's former one.
  const auto before = mBefore.constFind(key);
  const qint64 date = before != mBefore.cend() && before->digest == content ? before->date : mRunTime;
  const std::lock_guard lock(mLock);
  mMet.insert(key, Entry{content, date, mRunTime});
  return QDateTime::fromSecsSinceEpoch(date, Qt::UTC);
}

bool claContentDates::Save(QString* error) {
  if (mStore.isEmpty()) return true;
  Entries merged;
  // What other runs kept meanwhile stays; this run's paths take what it met.
  Read(mStore, QDateTime::currentSecsSinceEpoch(), merged);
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
  claSafeFile out(mStore);
  if (!out.Open(error)) return false;
  if (out.Device().write(bytes) != bytes.size()) {
    if (error) *error = out.Device().errorString();
    out.Cancel();
    return false;
  }
  return out.Commit(error);
}
