#include "claDynamicVariables.h"
#include "claPropertyTable.h"
#include "claKeyName.h"
#include "claPropertyKey.h"

#include "claBinaryStream.h"

#include <QCryptographicHash>
#include <QHash>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {
size_t Seed() {
  static const size_t seed = qGlobalQHashSeed();
  return seed;
}

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view v) const { return qHash(QStringView(v.data(), qsizetype(v.size())), Seed()); }
};
struct BytesHash {
  using is_transparent = void;
  size_t operator()(std::string_view v) const { return qHash(QByteArrayView(v.data(), qsizetype(v.size())), Seed()); }
};

std::u16string_view ViewOf(QStringView key) { return {key.utf16(), size_t(key.size())}; }

// A record holds a key in at most this many bytes (its length is one byte).
constexpr qsizetype kRecordKeyBytes = 255;

// The record form of a key too long for a record: its start, cut on a character boundary, and a
// digest of the whole key. Entries are told apart by their whole keys, so two long keys alike in
// their first 255 bytes must not be written as one; the digest is of the bytes alone, so the same
// key is written the same in every run.
QByteArray ShortRecordForm(const QByteArray& utf8) {
  const QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha1).toHex().left(16);
  return claTruncateUtf8(utf8, kRecordKeyBytes - 1 - digest.size()) + '~' + digest;
}

// Every key name of the process, by its text and by the record bytes it was read from (which
// differ from the text's own bytes only for damaged UTF-8).
//
// A name is freed only here, under the write lock, when nothing pins or holds it; a holder is
// added only under the read lock. So a name found is never freed under its finder, and a holder
// giving a name back needs no lock. Names no store holds are swept together, once they are many
// and at least half of the unpinned ones, which keeps the cost of a sweep in proportion to the
// names it frees.
struct Table {
  std::shared_mutex lock;
  std::unordered_map<std::u16string, claKeyName*, TextHash, std::equal_to<>> byText;
  std::unordered_map<std::string, claKeyName*, BytesHash, std::equal_to<>> byUtf8;
  std::atomic<qint64> unpinned{0};
  std::atomic<qint64> unheld{0};  // unpinned names without a holder, about

  static Table& Instance() {
    // Never destroyed: stores of static objects may still be torn down after it.
    static Table* table = new Table;
    return *table;
  }

  claKeyName* FindLocked(QStringView text) {
    const auto it = byText.find(ViewOf(text));
    return it == byText.end() ? nullptr : it->second;
  }

  // `read` is the bytes a record held the key as, when it was read from one.
  claKeyName* MakeLocked(QStringView text, QByteArrayView read = {}) {
    if (claKeyName* found = FindLocked(text)) return found;
    auto name = std::make_unique<claKeyName>();
    name->text = text.toString();
    name->folded = claDynamicVariables::FoldKey(text);
    name->hash = qHash(name->folded, Seed());
    name->tree = name->folded == u"id" || name->folded == u"parent" || name->folded == u"hassubpages";
    name->place = name->folded == u"left" || name->folded == u"top" || name->folded == u"height";
    const QByteArray utf8 = name->text.toUtf8();
    QByteArray stored = utf8;
    if (utf8.size() > kRecordKeyBytes) {
      // Damaged UTF-8 grows when decoded: the bytes it was read from are written back, so the key
      // reads again as the same text.
      if (!read.isNull() && read.size() <= kRecordKeyBytes)
        stored = read.toByteArray();
      else
        stored = ShortRecordForm(utf8);
    }
    name->cut = stored != utf8;
    name->record.reserve(stored.size() + 1);
    name->record.append(static_cast<char>(stored.size()));
    name->record.append(stored);
    claKeyName* made = name.get();
    byText.emplace(std::u16string(ViewOf(text)), name.release());
    unpinned.fetch_add(1, std::memory_order_relaxed);
    unheld.fetch_add(1, std::memory_order_relaxed);
    return made;
  }

  // Makes `name` held by one more (under either lock).
  static void AddHolder(claKeyName* name) {
    if (name->pinned.load(std::memory_order_relaxed)) return;
    if (name->holders.fetch_add(1, std::memory_order_relaxed) == 0)
      Instance().unheld.fetch_sub(1, std::memory_order_relaxed);
  }

  void Sweep() {
    std::unique_lock write(lock);
    const auto freed = [](const claKeyName* name) {
      return !name->pinned.load(std::memory_order_relaxed) && name->holders.load(std::memory_order_acquire) == 0;
    };
    for (auto it = byUtf8.begin(); it != byUtf8.end();) it = freed(it->second) ? byUtf8.erase(it) : std::next(it);
    qint64 left = 0;
    for (auto it = byText.begin(); it != byText.end();) {
      if (freed(it->second)) {
        delete it->second;
        it = byText.erase(it);
      } else {
        if (!it->second->pinned.load(std::memory_order_relaxed)) ++left;
        ++it;
      }
    }
    byText.rehash(0);
    byUtf8.rehash(0);
    unpinned.store(left, std::memory_order_relaxed);
    unheld.store(0, std::memory_order_relaxed);
  }
};

constexpr qint64 kSweepAtLeast = 4096;
}  // namespace

namespace claKeyNames {

size_t HashOf(QStringView folded) { return qHash(folded, Seed()); }

const claKeyName* Pin(QStringView text) {
  if (text.isNull()) text = QStringView(u"");
  Table& table = Table::Instance();
  std::unique_lock write(table.lock);
  claKeyName* name = table.MakeLocked(text);
  if (!name->pinned.exchange(true, std::memory_order_relaxed)) {
    table.unpinned.fetch_sub(1, std::memory_order_relaxed);
    if (name->holders.load(std::memory_order_relaxed) == 0) table.unheld.fetch_sub(1, std::memory_order_relaxed);
  }
  return name;
}

const claKeyName* Acquire(QStringView text) {
  if (text.isNull()) text = QStringView(u"");
  Table& table = Table::Instance();
  {
    std::shared_lock read(table.lock);
    if (claKeyName* found = table.FindLocked(text)) {
      Table::AddHolder(found);
      return found;
    }
  }
  std::unique_lock write(table.lock);
  claKeyName* name = table.MakeLocked(text);
  Table::AddHolder(name);
  return name;
}

const claKeyName* AcquireUtf8(QByteArrayView utf8) {
  Table& table = Table::Instance();
  const std::string_view bytes(utf8.data() ? utf8.data() : "", size_t(utf8.size()));
  {
    std::shared_lock read(table.lock);
    const auto it = table.byUtf8.find(bytes);
    if (it != table.byUtf8.end()) {
      Table::AddHolder(it->second);
      return it->second;
    }
  }
  const QString text = QString::fromUtf8(utf8);
  std::unique_lock write(table.lock);
  claKeyName* name = table.MakeLocked(text, utf8.isNull() ? QByteArrayView("") : utf8);
  Table::AddHolder(name);
  table.byUtf8.try_emplace(std::string(bytes), name);
  return name;
}

void Hold(const claKeyName* name) { Table::AddHolder(const_cast<claKeyName*>(name)); }

void Release(const claKeyName* name) {
  if (name->pinned.load(std::memory_order_relaxed)) return;
  // After the last holder is gone the name may be freed at any moment: it is not read again.
  if (const_cast<claKeyName*>(name)->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  Table& table = Table::Instance();
  const qint64 unheld = table.unheld.fetch_add(1, std::memory_order_relaxed) + 1;
  if (unheld >= kSweepAtLeast && unheld * 2 >= table.unpinned.load(std::memory_order_relaxed)) table.Sweep();
}

qsizetype Count() {
  Table& table = Table::Instance();
  std::shared_lock read(table.lock);
  return qsizetype(table.byText.size());
}

}  // namespace claKeyNames

claPropertyKey::claPropertyKey(QStringView text) : mName(claKeyNames::Pin(text)) {}

const QString& claPropertyKey::Text() const {
  static const QString empty;
  return mName ? mName->text : empty;
}

claPropertyKey claPropertyKey::Prefixed(QStringView prefix) const {
  if (prefix.isEmpty()) return *this;
  return claPropertyKey(QString(prefix + Text()));
}

QString claDynamicVariables::FoldKey(QStringView key) {
  // Keys are ASCII nearly always; fold those without the Unicode tables.
  QString folded(key.size(), Qt::Uninitialized);
  QChar* out = folded.data();
  for (qsizetype i = 0; i < key.size(); ++i) {
    const char16_t c = key[i].unicode();
    if (c >= 0x80) return key.toString().toCaseFolded();
    out[i] = (c >= 'A' && c <= 'Z') ? QChar(c + 32) : QChar(c);
  }
  return folded;
}

qsizetype claDynamicVariables::KeyNameCount() { return claKeyNames::Count(); }
void claDynamicVariables::HoldName(const claKeyName* name) { claKeyNames::Hold(name); }
void claDynamicVariables::ReleaseName(const claKeyName* name) { claKeyNames::Release(name); }
