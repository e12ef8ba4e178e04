/*
 * Keeps a locked hash from SHA-1 digests to width and height pairs, and carries its durable part
 * to and from a binary file. A caller collects what a measure depends on in an Inputs, asks Find
 * with its Digest, and after a miss measures and hands the answer to Remember under the same key.
 * UseFile merges a file's answers in and sets the path that Write needs later. The fonts' digest
 * is shared state of its own, guarded by a separate lock and renewed when the generation counter
 * has moved.
 */
#include "claMeasureMemo.h"

#include "claThreadLocals.h"

#include "claBinaryStream.h"
#include "claCacheFile.h"
#include "claDynamicVariables.h"
#include "claFontList.h"
#include "claOutOfMemory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <cstring>

#include <dlfcn.h>

namespace {
// These bytes open the file and also go into ProgramStamp, so changing them makes every file
// written before unreadable to UseFile.
constexpr char kMagic[8] = {'S', 'V', 'M', 'E', 'A', 'S', '0', '1'};
constexpr int kKeySize = 20;  // SHA-1
// 36 bytes: the 20 of the key, then width and height as 8 bytes each.
constexpr int kEntrySize = kKeySize + 16;

// Raised by FontsChanged: the fonts' digest of each thread is made again at its next use.
std::atomic<quint64> gFontsGeneration{1};

// Generation 0 is never current, since the counter starts at 1, so a fresh digest is made at its
// first use.
struct FontsDigest {
  quint64 generation = 0;
  QByteArray digest;
};

// The separator bytes close each name, so that families "A" and "BC" do not hash like "AB" and
// "C". Activated fonts are added after the database's own list.
QByteArray MakeFontsDigest() {
  QCryptographicHash h(QCryptographicHash::Sha1);
  // The first question to the font database may be what makes Qt read fontconfig's whole
  // configuration, which must find its room like every other call into the font code.
  claOutOfMemory::IntoFonts([&] {
    for (const QString& family : QFontDatabase::families()) {
      h.addData(family.toUtf8());
      h.addData(QByteArrayView("\x1f", 1));
      for (const QString& style : QFontDatabase::styles(family)) {
        h.addData(style.toUtf8());
        h.addData(QByteArrayView("\x1e", 1));
      }
    }
  });
  h.addData(claFontList::ActivatedFonts().join(u'\x1d').toUtf8());
  return h.result();
}

// Lowest byte first, whatever the machine's byte order: 258 becomes 02 01 followed by six zero
// bytes. GetInt must mirror this.
void PutInt(QByteArray& out, qint64 v) {
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = char(quint64(v) >> (8 * i));
  out.append(b, 8);
}

qint64 GetInt(const char* p) {
  quint64 v = 0;
  // The cast to quint8 comes first because char may be signed: a byte of 0xFF would otherwise
  // widen to all ones and overwrite the higher bytes.
  for (int i = 0; i < 8; ++i) v |= quint64(quint8(p[i])) << (8 * i);
  return qint64(v);
}
}  // namespace

claMeasureMemo::Inputs::Inputs() : mHash(QCryptographicHash::Sha1) {}

void claMeasureMemo::Inputs::Add(QByteArrayView bytes) {
  // Each input with its length: two inputs never read as one.
  qint64 n = bytes.size();
  mHash.addData(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n));
  mHash.addData(bytes);
}

// Always eight bytes, so no length is needed in front.
void claMeasureMemo::Inputs::Add(qint64 value) {
  QByteArray b;
  PutInt(b, value);
  mHash.addData(b);
}

void claMeasureMemo::Inputs::Add(const QString& text) { Add(QByteArrayView(text.toUtf8())); }

// The values are streamed in the store's index order, so equal values in another order may give
// another digest, which costs a fresh measure but no wrong answer. The count covers only the
// values that were not skipped.
void claMeasureMemo::Inputs::AddStore(const claDynamicVariables& store, std::initializer_list<QStringView> skip) {
  QByteArray bytes;
  claBinaryStream stream(&bytes);
  qint64 count = 0;
  for (qsizetype i = 0; i < store.Count(); ++i) {
    const QString& key = store.Key(i);
    if (std::any_of(skip.begin(), skip.end(), [&](QStringView s) {
          return key.size() == s.size() && key.compare(s, Qt::CaseInsensitive) == 0;
        }))
      continue;
    store.SaveValue(stream, key, store.ValueAt(i), false);
    ++count;
  }
  Add(count);
  Add(QByteArrayView(bytes));
}

namespace {
claThreadLocal<FontsDigest> tKnownFonts;
}  // namespace

void claMeasureMemo::Inputs::AddFonts() {
  // Made once for the process (the font database answers one thread at a time), copied by each
  // thread that measures.
  static std::mutex lock;
  static FontsDigest shared;
  FontsDigest& known = *tKnownFonts;
  const quint64 generation = gFontsGeneration.load();
  // The usual case ends here without taking the lock. The generation was read before the digest is
  // made, so a FontsChanged that arrives meanwhile leaves the digest marked with the older number
  // and the next use makes it again.
  if (known.generation != generation) {
    const std::lock_guard guard(lock);
    if (shared.generation != generation) shared = FontsDigest{generation, MakeFontsDigest()};
    known = shared;
  }
  Add(QByteArrayView(known.digest));
}

QByteArray claMeasureMemo::Inputs::Digest() const { return mHash.result(); }

claMeasureMemo& claMeasureMemo::Process() {
  static claMeasureMemo memo;
  return memo;
}

std::optional<claMeasureMemo::Needs> claMeasureMemo::Find(const QByteArray& key) {
  const std::lock_guard lock(mLock);
  const auto it = mEntries.constFind(key);
  if (it == mEntries.cend()) {
    ++mMisses;
    return std::nullopt;
  }
  ++mHits;
  return it->needs;
}

void claMeasureMemo::Remember(const QByteArray& key, Needs needs, Keep keep) {
  if (keep == Keep::None) return;
  const std::lock_guard lock(mLock);
  Entry& e = mEntries[key];
  const bool durable = keep == Keep::Durable;
  // Only a new or changed durable answer makes the file stale; remembering the same needs again
  // does not cause a rewrite. The entry still gets a fresh order number, which counts as newer
  // when Write has to drop some.
  if (durable && !(e.durable && e.needs == needs)) mDirty = true;
  e = Entry{needs, durable, mNext++};
}

// The file path and the order counter stay. With mDirty cleared, a Write right after this leaves
// the existing file as it is instead of emptying it.
void claMeasureMemo::Clear() {
  const std::lock_guard lock(mLock);
  mEntries.clear();
  mHits = mMisses = 0;
  mDirty = false;
}

quint64 claMeasureMemo::Hits() const {
  const std::lock_guard lock(mLock);
  return mHits;
}

quint64 claMeasureMemo::Misses() const {
  const std::lock_guard lock(mLock);
  return mMisses;
}

size_t claMeasureMemo::Count() const {
  const std::lock_guard lock(mLock);
  return size_t(mEntries.size());
}

void claMeasureMemo::FontsChanged() { ++gFontsGeneration; }

quint64 claMeasureMemo::FontsGeneration() { return gFontsGeneration.load(); }

// The answers of a measure are the program's: another build of it (another layout, another
// version of Qt, another platform's font metrics) starts from an empty memo.
QByteArray claMeasureMemo::ProgramStamp() {
  QCryptographicHash h(QCryptographicHash::Sha1);
  h.addData(QByteArrayView(kMagic, sizeof kMagic));
  h.addData(QCoreApplication::applicationVersion().toUtf8());
  h.addData(QByteArrayView(qVersion()));
  h.addData(QGuiApplication::platformName().toUtf8());
  // The executable and the program's libraries beside this one (the layout code lives in them
  // when they are shared).
  QFileInfoList files{QFileInfo(QCoreApplication::applicationFilePath())};
  // dladdr names the binary that holds this very function. When that is the executable itself, no
  // libraries are added to the list.
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&claMeasureMemo::ProgramStamp), &self) != 0 && self.dli_fname) {
    const QFileInfo library(QString::fromLocal8Bit(self.dli_fname));
    if (library.absoluteFilePath() != files.front().absoluteFilePath())
      files += QDir(library.absolutePath()).entryInfoList({QStringLiteral("libsolvanto*")}, QDir::Files, QDir::Name);
  }
  // Path, size and modification time stand in for the contents, so a rebuilt binary changes the
  // stamp without being read.
  for (const QFileInfo& file : files) {
    h.addData(file.absoluteFilePath().toUtf8());
    h.addData(QByteArray::number(file.size()));
    h.addData(QByteArray::number(file.lastModified().toMSecsSinceEpoch()));
  }
  return h.result();
}

QString claMeasureMemo::DefaultFile() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty()) return {};
  return QDir(cache).filePath(QStringLiteral("solvanto/measures.bin"));
}

// The path is kept before anything is read, so a missing or rejected file can still be created by
// a later Write.
bool claMeasureMemo::UseFile(const QString& file) {
  const QByteArray stamp = ProgramStamp();
  {
    const std::lock_guard lock(mLock);
    mFile = file;
  }
  QFile in;
  if (!claCacheFile::OpenForReading(file, in)) return false;
  const qint64 head = qint64(sizeof kMagic) + kKeySize + 8;
  const QByteArray bytes = in.read(head);
  if (bytes.size() != head || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0 ||
      bytes.mid(sizeof kMagic, kKeySize) != stamp)
    return false;
  const qint64 count = GetInt(bytes.constData() + sizeof kMagic + kKeySize);
  // The count is checked against what follows before anything is made for it.
  if (count < 0 || count > qint64(kMaxDurable) || in.size() - head != count * kEntrySize) return false;
  const QByteArray body = in.read(count * kEntrySize);
  if (body.size() != count * kEntrySize) return false;
  const std::lock_guard lock(mLock);
  mEntries.reserve(mEntries.size() + count);
  for (qint64 i = 0; i < count; ++i) {
    const char* p = body.constData() + i * kEntrySize;
    const QByteArray key(p, kKeySize);
    const Needs needs{GetInt(p + kKeySize), GetInt(p + kKeySize + 8)};
    if (needs.width < 1 || needs.height < 1) continue;
    // What this run measured already is newer than the file.
    if (!mEntries.contains(key)) mEntries.insert(key, Entry{needs, true, mNext++});
  }
  return true;
}

// The bytes are put together under the lock, because `order` points at keys inside mEntries; the
// disk is touched only after it is released, so lookups do not wait for it. A failed write leaves
// mDirty set, and a later call tries again.
bool claMeasureMemo::Write() {
  QString file;
  std::vector<std::pair<quint64, const QByteArray*>> order;
  QByteArray out;
  {
    const std::lock_guard lock(mLock);
    if (mFile.isEmpty()) return false;
    if (!mDirty) return QFile::exists(mFile);
    file = mFile;
    for (auto it = mEntries.cbegin(); it != mEntries.cend(); ++it)
      if (it->durable) order.emplace_back(it->order, &it.key());
    std::sort(order.begin(), order.end());
    // Sorted by order number, the oldest stand in front: with 400003 durable answers the first
    // three are dropped. They leave only the file, not the memory.
    if (order.size() > kMaxDurable) order.erase(order.begin(), order.end() - qsizetype(kMaxDurable));
    out.reserve(qsizetype(sizeof kMagic) + kKeySize + 8 + qsizetype(order.size()) * kEntrySize);
    out.append(kMagic, sizeof kMagic);
    out.append(ProgramStamp());
    PutInt(out, qint64(order.size()));
    for (const auto& [n, key] : order) {
      const Entry& e = mEntries[*key];
      out.append(*key);
      PutInt(out, e.needs.width);
      PutInt(out, e.needs.height);
    }
  }
  if (!claCacheFile::Writable(file)) return false;
  QDir().mkpath(QFileInfo(file).absolutePath());
  if (!claCacheFile::Write(file, out)) return false;
  const std::lock_guard lock(mLock);
  mDirty = false;
  return true;
}
