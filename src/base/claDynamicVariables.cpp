#include "claDynamicVariables.h"
#include "claTreeKeyWrites.h"

#include "claBinaryStream.h"
#include "claException.h"
#include "claPropertyJournal.h"

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <array>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace {
// Initial-exec, as the recent key names below: every read of a value asks for it, and the general
// model's call would cost more than the read.
__attribute__((tls_model("initial-exec"))) thread_local qint64 tVarSet = 0;

// Smallest record entry: Int32 tag and the key's length byte.
constexpr qint64 kMinEntryBytes = 5;

// Key hashes take a seed of the process, as QHash does, so that a file cannot be made to collide
// its keys on purpose. Taken once: every key's hash is kept.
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

// Bytes compared eight at a time: a key as a record holds it against the bytes read, and the
// characters of two texts.
inline bool SameBytes(const char* a, const char* b, qsizetype n) {
  const auto word = [](const char* at) {
    quint64 w;
    std::memcpy(&w, at, 8);
    return w;
  };
  if (n < 8) {
    for (qsizetype i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  // Eight bytes at a time; the last eight may overlap the ones before.
  for (qsizetype i = 0; i + 8 < n; i += 8)
    if (word(a + i) != word(b + i)) return false;
  return word(a + n - 8) == word(b + n - 8);
}
// Whether `n` characters at `a` and `b` are the same. Registrations and lookups compare a key with
// the entry expected next millions of times a load, keys are a few characters long and nearly
// always equal: their bytes a word at a time in place beat a call into the string library and a
// loop per character alike.
inline bool SameChars(const char16_t* a, const char16_t* b, qsizetype n) {
  return SameBytes(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), n * qsizetype(sizeof(char16_t)));
}
inline bool SameText(const QString& text, QStringView key) {
  return text.size() == key.size() && SameChars(reinterpret_cast<const char16_t*>(text.constData()), key.utf16(), key.size());
}
}  // namespace

// Every key name of the process, by its text and by the record bytes it was read from (which
// differ from the text's own bytes only for damaged UTF-8).
struct claDynamicVariables::KeyTable {
  std::shared_mutex lock;
  std::unordered_map<std::u16string, const KeyName*, TextHash, std::equal_to<>> byText;
  std::unordered_map<std::string, const KeyName*, BytesHash, std::equal_to<>> byUtf8;

  static KeyTable& Instance() {
    // Never destroyed: stores of static objects may still be torn down after it.
    static KeyTable* table = new KeyTable;
    return *table;
  }

  // The names a thread used last, by where their text lies and its length: keys are literals of
  // the code nearly always, at fixed addresses, so a name is found again without hashing, folding
  // or locking. The text of any key but a literal is compared as well, since other text can come
  // to lie at the same address. The length tells a literal from a shorter key taken from its front.
  //
  // Three names share a place, in one cache line. With one each, two keys whose addresses met in
  // one place put each other out at every read: an item's export reads the same few dozen keys
  // for every item, and which two meet changes with where the libraries are loaded, from run to run.
  //
  // Beside each name, the entry it was found at last: stores of one kind of owner register their
  // keys in the same order, so the next record read holds the key there too, nearly always, and
  // one look at that entry replaces the probe of the store's index.
  struct alignas(64) RecentSet {
    static constexpr int kWays = 3;
    quint64 text[kWays] = {};  // PlaceOf the key's text; 0 where none is
    const KeyName* name[kWays] = {};
    quint32 entry[kWays] = {};
  };
  static_assert(sizeof(RecentSet) == 64 && RecentSet::kWays == 3);
  struct Recent {
    RecentSet* set = nullptr;  // null: not met
    int way = 0;
    const KeyName* Name() const { return set->name[way]; }
    quint32& Entry() const { return set->entry[way]; }
  };
  // Where a key's text lies and how long it is, in one word; 0 for a key too long or at an address
  // too high to be told apart that way, which is never remembered.
  static quint64 PlaceOf(const char16_t* text, qsizetype size) {
    const quint64 address = reinterpret_cast<quintptr>(text);
    return (address >> 48) == 0 && quint64(size) < 0xffff ? address | quint64(size) << 48 : 0;
  }
  static RecentSet& RecentSetOf(const char16_t* text) {
    // Initial-exec: the library is loaded with the program, and the general model's call per read
    // would cost more than the lookup it saves.
    __attribute__((tls_model("initial-exec"))) thread_local std::array<RecentSet, 256> recent;
    const auto address = reinterpret_cast<quintptr>(text);
    return recent[(quint64(address >> 1) * 0x9E3779B97F4A7C15ull) >> 56];
  }
  // The places are compared first, all three, before a name's text is looked at.
  __attribute__((always_inline)) static Recent RecentPlace(const char16_t* text, qsizetype size) {
    const quint64 place = PlaceOf(text, size);
    RecentSet& set = RecentSetOf(text);
    const int way = set.text[0] == place ? 0 : set.text[1] == place ? 1 : set.text[2] == place ? 2 : -1;
    if (way < 0 || place == 0) return {};
    return {&set, way};
  }
  __attribute__((always_inline)) static Recent RecentName(QStringView key) {
    const Recent recent = RecentPlace(key.utf16(), key.size());
    if (!recent.set || !SameText(recent.Name()->text, key)) return {};
    return recent;
  }
  // A read of a key met before that this record holds in another place (an owner of another kind
  // registered it): the store's index finds it, and the place is kept for the next read. Never
  // inlined, so that the reads jump to it instead of keeping registers for a call.
  __attribute__((visibility("hidden"), noinline)) static const claValue& ValueOfName(const claDynamicVariables& d,
                                                                                      QStringView key, const KeyName* name,
                                                                                      quint32& last);
  // The newest name goes first; the oldest of the place gives way, unless the text's own place
  // is there already (its text changed).
  static Recent Remember(QStringView key, const KeyName* name) {
    const quint64 place = PlaceOf(key.utf16(), key.size());
    if (place == 0) return {};
    RecentSet& set = RecentSetOf(key.utf16());
    int way = 0;
    while (way < RecentSet::kWays - 1 && set.text[way] != place) ++way;
    for (; way > 0; --way) {
      set.text[way] = set.text[way - 1];
      set.name[way] = set.name[way - 1];
      set.entry[way] = set.entry[way - 1];
    }
    set.text[0] = place;
    set.name[0] = name;
    set.entry[0] = 0;
    return {&set, 0};
  }
};

const claDynamicVariables::KeyName* claDynamicVariables::Intern(QStringView key) {
  if (key.isNull()) key = QStringView(u"");
  if (const KeyTable::Recent recent = KeyTable::RecentName(key); recent.set) return recent.Name();
  const KeyName* found = InternShared(key);
  KeyTable::Remember(key, found);
  return found;
}

const claDynamicVariables::KeyName* claDynamicVariables::InternShared(QStringView key) {
  KeyTable& table = KeyTable::Instance();
  {
    std::shared_lock read(table.lock);
    const auto it = table.byText.find(ViewOf(key));
    if (it != table.byText.end()) return it->second;
  }
  auto name = std::make_unique<KeyName>();
  name->text = key.toString();
  name->folded = FoldKey(key);
  name->hash = qHash(name->folded, Seed());
  name->tree = name->folded == u"id" || name->folded == u"parent" || name->folded == u"hassubpages";
  const QByteArray utf8 = name->text.toUtf8();
  const QByteArray stored = claTruncateUtf8(utf8, 255);
  name->cut = stored.size() != utf8.size();
  name->record.reserve(stored.size() + 1);
  name->record.append(static_cast<char>(stored.size()));
  name->record.append(stored);
  std::unique_lock write(table.lock);
  const auto [it, added] = table.byText.try_emplace(std::u16string(ViewOf(key)), name.get());
  if (added) name.release();
  return it->second;
}

const claDynamicVariables::KeyName* claDynamicVariables::InternUtf8(QByteArrayView utf8) {
  KeyTable& table = KeyTable::Instance();
  const std::string_view bytes(utf8.data(), size_t(utf8.size()));
  {
    std::shared_lock read(table.lock);
    const auto it = table.byUtf8.find(bytes);
    if (it != table.byUtf8.end()) return it->second;
  }
  const KeyName* name = InternShared(QString::fromUtf8(utf8));
  std::unique_lock write(table.lock);
  return table.byUtf8.try_emplace(std::string(bytes), name).first->second;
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

qint64 claDynamicVariables::VarSet() { return tVarSet; }
void claDynamicVariables::SetVarSet(qint64 set) { tVarSet = set; }

QString claDynamicVariables::OverrideKey(qint64 set, QStringView key) {
  return QString::number(set) + QLatin1Char('_') + key;
}

namespace {
std::atomic<quint64> gTreeKeyWrites{0};
}  // namespace

claDynamicVariables::claDynamicVariables(claPropertyJournalOwner* owner) : mOwner(owner) {}

quint64 claTreeKeyWrites() { return gTreeKeyWrites.load(std::memory_order_relaxed); }

// Counts a write of a key the page tree is made of, for claTreeKeyWrites, and stamps the store
// with the count it reached: no other write of the run, in any store, gets the same stamp.
void claDynamicVariables::NoteWrite(bool tree) {
  if (tree) mTreeKeyStamp = gTreeKeyWrites.fetch_add(1, std::memory_order_relaxed) + 1;
}

claDynamicVariables::~claDynamicVariables() = default;

namespace {
// Folds a key for a lookup into a buffer reused by the thread, so a read allocates nothing.
// Valid until the next lookup on the same thread; keys stored in an index are folded by FoldKey.
const QString& FoldForLookup(QStringView key) {
  thread_local QString scratch;
  for (qsizetype i = 0; i < key.size(); ++i)
    if (key[i].unicode() >= 0x80) return scratch = key.toString().toCaseFolded();
  scratch.resize(key.size());
  QChar* out = scratch.data();
  for (qsizetype i = 0; i < key.size(); ++i) {
    const char16_t c = key[i].unicode();
    out[i] = (c >= 'A' && c <= 'Z') ? QChar(c + 32) : QChar(c);
  }
  return scratch;
}
}  // namespace

__attribute__((always_inline)) inline qsizetype claDynamicVariables::FindName(const KeyName* name) const {
  if (mSlots.empty()) return -1;
  const size_t mask = mSlots.size() - 1;
  for (size_t at = name->hash & mask;; at = (at + 1) & mask) {
    const qint32 i = mSlots[at];
    if (i < 0) return -1;
    const KeyName* k = mEntries[i].key;
    if (k == name || (k->hash == name->hash && k->folded == name->folded)) return i < Count() ? i : -1;
  }
}

// Inlined into the reads, which it makes: a read of a key met before takes a handful of loads, and
// a call from one to the next would cost as much again.
__attribute__((always_inline)) inline qsizetype claDynamicVariables::Locate(QStringView key) const {
  if (const KeyTable::Recent recent = KeyTable::RecentName(key); recent.set) {
    const KeyName* name = recent.Name();
    quint32& last = recent.Entry();
    // The same name is the same key: the store holds each key once.
    if (qsizetype(last) < Count() && mEntries[last].key == name) [[likely]]
      return qsizetype(last);
    return FindNameFrom(name, last);
  }
  return FindByText(key);
}

qsizetype claDynamicVariables::FindNameFrom(const KeyName* name, quint32& last) const {
  const qsizetype i = FindName(name);
  if (i >= 0) last = quint32(i);
  return i;
}

qsizetype claDynamicVariables::Find(QStringView key) const { return Locate(key); }

qsizetype claDynamicVariables::FindByText(QStringView key) const {
  if (mSlots.empty()) return -1;
  // Folded on the stack when short and ASCII, as keys are: a key met first, or one joined anew
  // for every read, comes here every time.
  constexpr qsizetype kShort = 64;
  char16_t chars[kShort];
  QString longer;
  QStringView folded;
  bool ascii = key.size() <= kShort;
  for (qsizetype i = 0; ascii && i < key.size(); ++i) {
    const char16_t c = key.utf16()[i];
    if (c >= 0x80) ascii = false;
    chars[i] = (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
  }
  if (ascii) {
    folded = QStringView(chars, key.size());
  } else {
    longer = FoldKey(key);
    folded = longer;
  }
  const size_t hash = qHash(folded, Seed());
  const size_t mask = mSlots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const qint32 i = mSlots[at];
    if (i < 0) return -1;
    const KeyName* k = mEntries[i].key;
    if (k->hash == hash && SameText(k->folded, folded)) {
      if (i >= Count()) return -1;  // an adopted default not registered yet does not exist
      // Found again by its address next time, when the text is the key's own spelling.
      if (!key.isEmpty() && SameText(k->text, key))
        if (const KeyTable::Recent recent = KeyTable::Remember(key, k); recent.set) recent.Entry() = quint32(i);
      return i;
    }
  }
}

void claDynamicVariables::PrefetchLines(size_t first, size_t lines) const {
  constexpr quintptr kLine = 64;
  if (first == 0) __builtin_prefetch(this);
  const quintptr start = reinterpret_cast<quintptr>(mEntries.data());
  const quintptr end = start + mEntries.size() * sizeof(Entry);
  quintptr line = (start & ~(kLine - 1)) + first * kLine;
  for (size_t k = 0; k < lines && line < end; ++k, line += kLine) __builtin_prefetch(reinterpret_cast<const void*>(line));
}

void claDynamicVariables::PrefetchValue(claLiteralKey key) const {
  const KeyTable::Recent recent = KeyTable::RecentPlace(key.Text(), key.Size());
  if (!recent.set) return;
  const size_t at = recent.Entry();
  if (at >= mEntries.size()) return;
  // An entry may straddle two lines; its key and value are both read.
  const Entry* entry = &mEntries[at];
  __builtin_prefetch(entry);
  __builtin_prefetch(reinterpret_cast<const char*>(entry + 1) - 1);
}

namespace {
// Slots for n entries: at most three quarters used, so a probe always ends at a free one.
size_t SlotsFor(qsizetype n) {
  size_t slots = 16;
  while (size_t(n) * 4 > slots * 3) slots *= 2;
  return slots;
}
}  // namespace

void claDynamicVariables::RebuildIndex(size_t slots) {
  mSlots.assign(slots, -1);
  const size_t mask = slots - 1;
  for (size_t i = 0; i < mEntries.size(); ++i) {
    size_t at = mEntries[i].key->hash & mask;
    while (mSlots[at] >= 0) at = (at + 1) & mask;
    mSlots[at] = static_cast<qint32>(i);
  }
}

void claDynamicVariables::Reserve(qsizetype entries) {
  if (entries <= qsizetype(mEntries.size())) return;
  mEntries.reserve(size_t(entries));
  if (SlotsFor(entries) > mSlots.size()) RebuildIndex(SlotsFor(entries));
}

qsizetype claDynamicVariables::Insert(const KeyName* name, claValue value) {
  Settle();
  const qsizetype i = Count();
  if (i >= std::numeric_limits<qint32>::max())
    throw claOutOfBoundsException(QStringLiteral("A property store holds at most %1 entries.").arg(i));
  mEntries.push_back(Entry{name, std::move(value)});
  if (SlotsFor(i + 1) > mSlots.size()) {
    RebuildIndex(SlotsFor(i + 1));
  } else {
    const size_t mask = mSlots.size() - 1;
    size_t at = name->hash & mask;
    while (mSlots[at] >= 0) at = (at + 1) & mask;
    mSlots[at] = static_cast<qint32>(i);
  }
  return i;
}

void claDynamicVariables::ThrowNoEntry(qsizetype i) const {
  throw claOutOfBoundsException(QStringLiteral("Entry %1 of %2 does not exist.").arg(i).arg(Count()));
}

claValue claDynamicVariables::Lookup(QStringView key, const claValue& fallback) const {
  const qsizetype i = Find(key);
  return i < 0 ? fallback : mEntries[i].value;
}

namespace {
// A copy (Duplicate) keeps, in mReplayed below -1, the entry its owner's constructor is expected
// to register next: -2 for the first. The registrations then meet the copied entries in order,
// without a lookup. Only a shortcut: an entry is met only under its own key text, so a position
// that went stale costs lookups, never a wrong entry. It ends (Settle) at the first key the copy
// lacks and at the first write of another kind.
constexpr qsizetype kConfirmFirst = -2;

// The entry of `key` when it is the one the copy holds next, which the registration meets; null
// otherwise, and the registration takes the ordinary way.
template <class Entries>
auto ConfirmNext(Entries& entries, qsizetype& state, QStringView key) -> typename Entries::value_type* {
  if (state > kConfirmFirst) return nullptr;
  const size_t at = size_t(kConfirmFirst - state);
  if (at >= entries.size()) {
    state = -1;
    return nullptr;
  }
  auto& next = entries[at];
  if (!SameText(next.key->text, key)) return nullptr;
  --state;
  return &next;
}
}  // namespace

void claDynamicVariables::Remove(QStringView key) {
  Settle();
  const qsizetype removed = Find(key);
  if (removed < 0) throw claKeyNotFoundException(key.toString());
  mLostEntry = true;
  NoteWrite(mEntries[removed].key->tree);
  mEntries.erase(mEntries.begin() + removed);
  Changed();
  RebuildIndex(mSlots.size());
}

void claDynamicVariables::Assign(QStringView key, const claValue& v) {
  if (ReplayNext(key, v)) return;
  if (Entry* met = ConfirmNext(mEntries, mReplayed, key)) {
    met->value = v;
    NoteWrite(met->key->tree);
    Changed();
    return;
  }
  const KeyName* name = Intern(key);
  const qsizetype i = FindName(name);
  if (i >= 0)
    mEntries[i].value = v;
  else
    Insert(name, v);
  NoteWrite(name->tree);
  Changed();
}

QStringList claDynamicVariables::Keys() const {
  QStringList keys;
  keys.reserve(Count());
  for (qsizetype i = 0; i < Count(); ++i) keys.append(mEntries[size_t(i)].key->text);
  return keys;
}

void claDynamicVariables::Clear() {
  mReplayed = -1;
  mRegistrationsMet = false;
  mLostEntry = true;
  mEntries.clear();
  NoteWrite(true);
  Changed();
  mSlots.clear();
}

// Every other way is one jump at the end, so that the read of a key met before at the entry it was
// met at saves no registers and makes no call.
// A literal's text never changes: the name remembered at its place is its own.
const claValue& claDynamicVariables::ValueRef(claLiteralKey key) const {
  if (tVarSet == 0) [[likely]] {
    if (const KeyTable::Recent recent = KeyTable::RecentPlace(key.Text(), key.Size()); recent.set) {
      quint32& last = recent.Entry();
      const KeyName* name = recent.Name();
      if (qsizetype(last) < Count() && mEntries[last].key == name) [[likely]]
        return mEntries[last].value;
      return KeyTable::ValueOfName(*this, key.View(), name, last);
    }
  }
  return ValueRefOtherwise(key.View());
}

bool claDynamicVariables::ValueRefsInOrder(claLiteralKey first, const KeyName* const* names, size_t n,
                                           const claValue** values) const {
  if (tVarSet != 0) return false;
  const KeyTable::Recent recent = KeyTable::RecentPlace(first.Text(), first.Size());
  if (!recent.set) return false;
  const size_t at = recent.Entry();
  if (at + n > size_t(Count())) return false;
  // Each name once in the process: the same name is the same key, and the store holds it once.
  const Entry* entries = mEntries.data() + at;
  for (size_t i = 0; i < n; ++i)
    if (entries[i].key != names[i]) return false;
  for (size_t i = 0; i < n; ++i) values[i] = &entries[i].value;
  return true;
}

const claValue& claDynamicVariables::ValueRefOfText(QStringView key) const {
  if (tVarSet == 0) [[likely]] {
    if (const KeyTable::Recent recent = KeyTable::RecentName(key); recent.set) {
      quint32& last = recent.Entry();
      const KeyName* name = recent.Name();
      if (qsizetype(last) < Count() && mEntries[last].key == name) [[likely]]
        return mEntries[last].value;
      return KeyTable::ValueOfName(*this, key, name, last);
    }
  }
  return ValueRefOtherwise(key);
}

const claValue& claDynamicVariables::KeyTable::ValueOfName(const claDynamicVariables& d, QStringView key,
                                                           const KeyName* name, quint32& last) {
  const qsizetype i = d.FindNameFrom(name, last);
  if (i < 0) return d.ValueRefOtherwise(key);  // which throws
  return d.mEntries[size_t(i)].value;
}

const claValue& claDynamicVariables::ValueRefOtherwise(QStringView key) const {
  if (const qint64 set = tVarSet; set != 0) {
    const qsizetype o = Find(OverrideKey(set, key));
    if (o >= 0) return mEntries[o].value;
  }
  const qsizetype i = Locate(key);
  if (i < 0) throw claKeyNotFoundException(key.toString());
  return mEntries[i].value;
}

void claDynamicVariables::ValueXXX(QStringView key, const claValue& v) {
  const qint64 set = VarSet();
  if (set == 0)
    Assign(key, v);
  else
    Assign(OverrideKey(set, key), v);
}

bool claDynamicVariables::HasKeyVs(QStringView key) const { return HasKey(OverrideKey(VarSet(), key)); }

void claDynamicVariables::RemoveVs(QStringView key) { Remove(OverrideKey(VarSet(), key)); }

claPropertyJournal& claDynamicVariables::Journal() const {
  claPropertyJournal* journal = mOwner->PropertyJournal();
  if (!journal) throw claNilObjectException(QStringLiteral("The project has no undo journal."));
  return *journal;
}

void claDynamicVariables::SetValue(QStringView key, const claValue& v) {
  Settle();
  // The common edit changes the key itself (no variant set active): it is found once for the
  // record of the value before, the write and the record after. The journal only reads the store.
  const qsizetype i = VarSet() == 0 ? Find(key) : -1;
  if (mOwner) {
    if (i >= 0)
      Journal().ChangeProperty1(*this, key, mEntries[size_t(i)].value);
    else
      Journal().ChangeProperty1(*this, key, Value(key));
  }
  mModified = true;
  if (i >= 0) {
    mEntries[size_t(i)].value = v;
    NoteWrite(mEntries[size_t(i)].key->tree);
    Changed();
  } else {
    ValueXXX(key, v);
  }
  // The journal is asked for anew: the first call may have replaced it. The value after is `v`:
  // that is what was just written where Value reads.
  if (mOwner) Journal().ChangeProperty2(*this, key, v);
}

void claDynamicVariables::SetDefault(QStringView key, const claValue& v) {
  if (mRegistrationsMet) return;
  if (ReplayNext(key, v) || ConfirmNext(mEntries, mReplayed, key)) return;
  const KeyName* name = Intern(key);
  if (FindName(name) >= 0) return;
  Insert(name, v);
  NoteWrite(name->tree);
  Changed();
}

void claDynamicVariables::SetDefault(QStringView prefix, QStringView name, const claValue& v) {
  if (mRegistrationsMet) return;
  if (prefix.isEmpty()) return SetDefault(name, v);
  if (RegisterJoined(prefix, name, v)) return;
  QString key;
  key.reserve(prefix.size() + name.size());
  key.append(prefix).append(name);
  SetDefault(key, v);
}

void claDynamicVariables::SetDesign(QStringView key, const claValue& v, bool critical) {
  // A key the store holds takes no design default (as a lookup finds).
  if (mRegistrationsMet) return;
  const KeyName* name = nullptr;
  if (const Entry* adopted = ReplayNext(key, v)) {
    name = adopted->key;
  } else if (ConfirmNext(mEntries, mReplayed, key)) {
    return;  // the copy holds the key already, so it takes no design default (as a lookup finds)
  } else {
    name = Intern(key);
    if (FindName(name) >= 0) return;
    Insert(name, v);
    NoteWrite(name->tree);
    Changed();
  }
  mDesignValues.insert(name->folded, v);
  if (critical) mDesignValueCritical.insert(name->folded, name->text);
}

void claDynamicVariables::SetSave(QStringView key, const claDynamicVariables& source, QStringView sourceKey) {
  const claValue own = Value(key);
  Assign(key, source.Lookup(sourceKey, own));
}

void claDynamicVariables::CopyValuesToDyn(claDynamicVariables* target) const {
  if (!target) throw claNilObjectException(QStringLiteral("No store to copy the values into."));
  // Dates are values here, so every copy is independent of the source already.
  for (qsizetype i = 0; i < Count(); ++i) {
    const QString& key = mEntries[size_t(i)].key->text;
    target->Assign(key, Value(key));
  }
  for (auto it = mDesignValueCritical.cbegin(); it != mDesignValueCritical.cend(); ++it)
    target->mDesignValueCritical.insert(it.key(), it.value());
}

// The copy takes the entries, their order and index as they are, instead of building them again
// key by key: a page's copy is hundreds of entries, and a subtree's copy thousands of stores. It
// ends as the assignment of every value into an empty store would leave it (the same entries and
// critical marks, one generation step and one tree-key write per entry), which is what the
// owners' records and the page tree's checks rely on.
std::unique_ptr<claDynamicVariables> claDynamicVariables::Duplicate(claPropertyJournalOwner* owner,
                                                                   CopyOwner registers) const {
  auto copy = std::make_unique<claDynamicVariables>(owner);
  // Under a variant set a copy takes the set's values in place of the plain ones: that is the
  // assignment's affair.
  if (VarSet() != 0) {
    CopyValuesToDyn(copy.get());
    return copy;
  }
  const qsizetype n = Count();
  if (n == 0) return copy;
  copy->mEntries.assign(mEntries.begin(), mEntries.begin() + n);
  // Adopted defaults not registered yet are still indexed here; the copy holds none of them.
  if (n == qsizetype(mEntries.size()) && mSlots.size() >= SlotsFor(n))
    copy->mSlots = mSlots;
  else
    copy->RebuildIndex(SlotsFor(n));
  copy->mDesignValueCritical = mDesignValueCritical;
  copy->mGeneration = quint64(n);
  for (const Entry& e : copy->mEntries) copy->NoteWrite(e.key->tree);
  // The copy's owner registers the same keys in the same order next, nearly always.
  copy->mReplayed = kConfirmFirst;
  // An owner of the same kind registers nothing the source's owner did not, and the source still
  // holds all of that unless an entry left it or its own owner is still registering. Then a
  // registration would only find its key, which is what the owner would pay for: at a copy of a
  // page, area and items that is thousands of keys compared letter by letter.
  copy->mRegistrationsMet = registers == CopyOwner::SameConstructor && !mLostEntry && mReplayed < 0;
  return copy;
}

bool claDynamicVariables::HasDesignValue(QStringView key) const { return mDesignValues.contains(FoldForLookup(key)); }

bool claDynamicVariables::IsDesignValueCritical(QStringView key) const {
  return mDesignValueCritical.contains(FoldForLookup(key));
}

QStringList claDynamicVariables::DesignValueCriticalKeys() const { return mDesignValueCritical.values(); }

// --- The record -----------------------------------------------------------------------------

void claDynamicVariables::SaveValue(claBinaryStream& stream, QStringView key, bool design) const {
  const qsizetype i = Find(key);
  if (i < 0) throw claKeyNotFoundException(key.toString());
  SaveEntry(stream, mEntries[i], design);
}

void claDynamicVariables::SaveValue(claBinaryStream& stream, QStringView key, const claValue& value,
                                    bool design) const {
  const qsizetype i = Find(key);
  if (i < 0) throw claKeyNotFoundException(key.toString());
  SaveEntry(stream, Entry{mEntries[size_t(i)].key, value}, design);
}

namespace {
// An entry's fixed-size fields gathered on the stack and handed to the stream in one write: an
// entry is a handful of small fields, and each write of its own costs more than the bytes.
class EntryFields {
 public:
  explicit EntryFields(bool bigEndian) : mBigEndian(bigEndian) {}
  void Int32(qint32 v) {
    const quint32 u = static_cast<quint32>(v);
    const quint32 out = mBigEndian ? qToBigEndian(u) : qToLittleEndian(u);
    Raw(&out, 4);
  }
  void Double(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    const quint64 out = mBigEndian ? qToBigEndian(bits) : qToLittleEndian(bits);
    Raw(&out, 8);
  }
  void Byte(quint8 v) { Raw(&v, 1); }
  void Raw(const void* data, qsizetype n) {
    std::memcpy(mBytes + mSize, data, size_t(n));
    mSize += n;
  }
  void WriteTo(claBinaryStream& stream) { stream.WriteBytes(mBytes, mSize); }

 private:
  // Tag, a key record (length byte and at most 255 bytes), then at most four 32-bit numbers.
  char mBytes[4 + 1 + 255 + 16];
  qsizetype mSize = 0;
  bool mBigEndian;
};
}  // namespace

void claDynamicVariables::SaveEntry(claBinaryStream& stream, const Entry& e, bool design) const {
  const claValue& v = e.value;
  qint32 tag = TagInteger;
  switch (v.GetKind()) {
    case claValue::Kind::Integer: tag = TagInteger; break;
    case claValue::Kind::Double: tag = TagDouble; break;
    case claValue::Kind::Date: tag = TagDate; break;
    case claValue::Kind::String: tag = TagString; break;
    case claValue::Kind::Boolean: tag = TagBoolean; break;
    case claValue::Kind::Color: tag = v.ToColor().IsOpaque() ? TagColor : TagColorAlpha; break;
  }
  EntryFields out(stream.BigEndian());
  out.Int32(tag);
  out.Raw(e.key->record.constData(), e.key->record.size());
  const QByteArray* text = nullptr;
  switch (tag) {
    case TagInteger: out.Int32(static_cast<qint32>(static_cast<quint32>(v.ToInt64()))); break;
    case TagDouble: out.Double(v.ToDouble()); break;
    case TagDate: out.Double(v.ToDate().seconds); break;
    case TagString:
      if (design && !mDesignValueCritical.isEmpty() && mDesignValueCritical.contains(e.key->folded)) {
        out.Int32(0);
      } else {
        text = v.StringPtr();
        out.Int32(static_cast<qint32>(text->size()));
      }
      break;
    case TagBoolean: out.Byte(v.ToBoolean() ? 1 : 0); break;
    case TagColor:
    case TagColorAlpha: {
      const claColor c = v.ToColor();
      out.Int32(c.Red());
      out.Int32(c.Green());
      out.Int32(c.Blue());
      if (tag == TagColorAlpha) out.Int32(c.Alpha());
      break;
    }
  }
  out.WriteTo(stream);
  if (text) stream.WriteBytes(*text);
}

void claDynamicVariables::Save(claBinaryStream& stream, bool design) const {
  stream.WriteInt32(static_cast<qint32>(Count()));
  for (qsizetype i = 0; i < Count(); ++i) SaveEntry(stream, mEntries[size_t(i)], design);
}

namespace {
int ReadComponent(claBinaryStream& stream) {
  const qint32 c = stream.ReadInt32();
  if (c < 0 || c > 255)
    throw claFormatException(
        QStringLiteral("The record is damaged: colour component %1 at byte %2.").arg(c).arg(stream.Position() - 4));
  return c;
}
}  // namespace

void claDynamicVariables::LoadValue(claBinaryStream& stream, bool design) {
  Settle();
  qsizetype hint = Count();
  LoadEntry(stream, design, hint);
}

// `hint` is where the entry is expected: a store filled with its owner's defaults meets the keys
// of a record in the order it wrote them, so the key is compared there before it is looked up.
void claDynamicVariables::LoadEntry(claBinaryStream& stream, bool design, qsizetype& hint) {
  const qint64 start = stream.Position();
  const qint32 tag = stream.ReadInt32();
  const QByteArrayView keyBytes = stream.ReadView(stream.ReadByte());
  const KeyName* name = nullptr;
  qsizetype at = -1;
  if (hint < Count()) {
    const KeyName* expected = mEntries[hint].key;
    if (!expected->cut && expected->record.size() == keyBytes.size() + 1 &&
        // An empty key is read as a null view, which memcmp must not be handed.
        (keyBytes.isEmpty() ||
         std::memcmp(expected->record.constData() + 1, keyBytes.data(), keyBytes.size()) == 0)) {
      name = expected;
      at = hint;
    }
  }
  if (!name) {
    name = InternUtf8(keyBytes);
    at = FindName(name);
  }
  claValue value;
  switch (tag) {
    case TagInteger: value = qint64(stream.ReadInt32()); break;
    case TagDouble: value = stream.ReadDouble(); break;
    case TagDate: value = claDate{stream.ReadDouble()}; break;
    case TagString: {
      const qint32 n = stream.ReadInt32();
      if (n < 0)
        throw claFormatException(
            QStringLiteral("The record is damaged: negative text length at byte %1.").arg(stream.Position() - 4));
      // A record repeats most of its owner's defaults: a text equal to the one in place keeps that
      // one, shared, instead of an allocation of its own for every record of a project.
      const QByteArray* current = at >= 0 && n > 0 ? mEntries[at].value.StringPtr() : nullptr;
      if (current && current->size() == n) {
        const QByteArrayView bytes = stream.ReadView(n);
        if (bytes == *current)
          value = mEntries[at].value;
        else
          value = QByteArray(bytes.data(), bytes.size());
      } else {
        value = stream.ReadBytes(n);
      }
      break;
    }
    case TagBoolean: value = stream.ReadByte() != 0; break;
    case TagColor:
    case TagColorAlpha: {
      const int r = ReadComponent(stream);
      const int g = ReadComponent(stream);
      const int b = ReadComponent(stream);
      const int a = tag == TagColorAlpha ? ReadComponent(stream) : 0;
      value = claColor(r, g, b, a);
      break;
    }
    default:
      // The program never writes another kind, and an entry of an unknown kind has no length to
      // skip: whatever follows would be misread. Only damage produces one.
      throw claFormatException(
          QStringLiteral("The record is damaged: unknown value kind %1 at byte %2.").arg(tag).arg(start));
  }
  if (design) {
    const auto it = mDesignValues.constFind(name->folded);
    if (it != mDesignValues.cend()) value = it.value();
  }
  if (at >= 0)
    mEntries[at].value = std::move(value);
  else
    at = Insert(name, std::move(value));
  NoteWrite(name->tree);
  Changed();
  hint = at + 1;
}

// The entries a record holds under the keys the store holds in their place, from `hint` on, read
// in place from the stream's buffer: a record of a project file holds over a thousand entries a
// page, nearly all of them where its owner's defaults put them, and a call into the stream per
// field cost more than the entry. Reads at most `most` and stops, with nothing of it read, at the
// first entry that is anything else (another key, one the buffered bytes do not hold, a value
// LoadEntry refuses as damage), which LoadEntry then reads and reports the ordinary way.
qint32 claDynamicVariables::LoadExpectedEntries(claBinaryStream& stream, qsizetype& hint, qint32 most) {
  const bool big = stream.BigEndian();
  const auto int32 = [big](const char* at) {
    quint32 v;
    std::memcpy(&v, at, 4);
    return static_cast<qint32>(big ? qFromBigEndian(v) : qFromLittleEndian(v));
  };
  const auto float64 = [big](const char* at) {
    quint64 v;
    std::memcpy(&v, at, 8);
    v = big ? qFromBigEndian(v) : qFromLittleEndian(v);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  };
  const qsizetype count = Count();
  qint32 done = 0;
  for (; done < most && hint < count; ++done, ++hint) {
    Entry& entry = mEntries[size_t(hint)];
    const KeyName* name = entry.key;
    if (name->cut) return done;
    // Tag and key, then at most four 32-bit numbers.
    constexpr qint64 kLongestFixed = 4 + 1 + 255 + 16;
    QByteArrayView ahead = stream.Ahead(kLongestFixed);
    const qint64 keyBytes = name->record.size();  // the length byte and the key
    if (ahead.size() < 4 + keyBytes || !SameBytes(ahead.data() + 4, name->record.constData(), keyBytes))
      return done;
    // Most of a record repeats the defaults in place: an equal value is left as it is. (Numbers
    // with a fraction are always taken: -0.0 equals 0.0 but is not the same value.)
    const auto put = [&entry](const auto& v) {
      using T = std::decay_t<decltype(v)>;
      const T* now = entry.value.If<T>();
      if (!now || !(*now == v)) entry.value = v;
    };
    qint64 at = 4 + keyBytes;
    const qint64 left = ahead.size() - at;
    const char* p = ahead.data() + at;
    const qint32 tag = int32(ahead.data());
    switch (tag) {
      case TagInteger:
        if (left < 4) return done;
        put(qint64(int32(p)));
        at += 4;
        break;
      case TagDouble:
      case TagDate:
        if (left < 8) return done;
        if (tag == TagDouble)
          entry.value = float64(p);
        else
          entry.value = claDate{float64(p)};
        at += 8;
        break;
      case TagBoolean:
        if (left < 1) return done;
        put(*p != 0);
        at += 1;
        break;
      case TagColor:
      case TagColorAlpha: {
        const int components = tag == TagColorAlpha ? 4 : 3;
        if (left < 4 * components) return done;
        qint32 c[4] = {0, 0, 0, 0};
        for (int k = 0; k < components; ++k) {
          c[k] = int32(p + 4 * k);
          if (c[k] < 0 || c[k] > 255) return done;
        }
        put(claColor(c[0], c[1], c[2], c[3]));
        at += 4 * components;
        break;
      }
      case TagString: {
        if (left < 4) return done;
        const qint32 n = int32(p);
        // A long text is read straight into its own bytes (ReadBytes), not through the buffer.
        constexpr qint32 kLongText = 16 * 1024;
        if (n < 0 || n >= kLongText) return done;
        at += 4;
        if (n == 0) {
          const QByteArray* current = entry.value.StringPtr();
          if (!current || !current->isNull()) entry.value = QByteArray();
          break;
        }
        if (ahead.size() < at + n) {
          ahead = stream.Ahead(at + n);
          if (ahead.size() < at + n) return done;
        }
        const QByteArrayView bytes(ahead.data() + at, n);
        // A text equal to the one in place keeps that one, shared (see LoadEntry).
        const QByteArray* current = entry.value.StringPtr();
        if (!current || current->size() != n || bytes != *current) entry.value = QByteArray(bytes.data(), n);
        at += n;
        break;
      }
      default:
        return done;
    }
    stream.Skip(at);
    NoteWrite(name->tree);
    Changed();
  }
  return done;
}

void claDynamicVariables::Load(claBinaryStream& stream, bool design) {
  Settle();
  const qint64 start = stream.Position();
  const qint32 count = stream.ReadInt32();
  if (count <= 0) return;
  if (count > stream.Remaining() / kMinEntryBytes)
    throw claFormatException(QStringLiteral("The record is damaged: %1 entries announced at byte %2, but only %3 bytes follow.")
                                 .arg(count)
                                 .arg(start)
                                 .arg(stream.Remaining()));
  // A record written by the same kind of owner holds the owner's defaults and perhaps more, so
  // the store ends with as many entries as the larger of the two, nearly always. The defaults
  // grew the list by doubling: what they left unused is given back.
  const qsizetype expected = std::max<qsizetype>(Count(), count);
  if (mEntries.capacity() < size_t(expected) || mEntries.capacity() > size_t(expected + expected / 4 + 8)) {
    std::vector<Entry> exact;
    exact.reserve(expected);
    std::move(mEntries.begin(), mEntries.end(), std::back_inserter(exact));
    mEntries.swap(exact);
  }
  if (SlotsFor(expected) > mSlots.size()) RebuildIndex(SlotsFor(expected));
  qsizetype hint = 0;
  // A design takes design values in place of some of the record's: those go the ordinary way.
  for (qint32 i = 0; i < count; ++i) {
    if (!design) i += LoadExpectedEntries(stream, hint, count - i);
    if (i < count) LoadEntry(stream, design, hint);
  }
}

QByteArray claDynamicVariables::Serialize(bool design) const {
  QByteArray bytes;
  bytes.reserve(4 + Count() * 32);
  claBinaryStream stream(&bytes);
  Save(stream, design);
  stream.Close();
  return bytes;
}

void claDynamicVariables::DeSerialize(const QByteArray& bytes, bool design) {
  claBinaryStream stream(bytes);
  Load(stream, design);
  stream.Close();
}

// --- Shared defaults ---------------------------------------------------------------------------

struct claDynamicVariables::Defaults {
  std::vector<Entry> entries;
  std::vector<qint32> slots;
};

claDynamicVariables::Entry* claDynamicVariables::ReplayNext(QStringView key, const claValue& v) {
  if (mReplayed < 0) return nullptr;
  Entry& next = mEntries[size_t(mReplayed)];
  // The same text is the same interned name, so the entry is the one a registration would make.
  if (!SameText(next.key->text, key)) return nullptr;
  // An equal value stays the shared one, which keeps every owner's texts in one copy.
  if (!(next.value == v)) next.value = v;
  NoteWrite(next.key->tree);
  Changed();
  if (++mReplayed == qsizetype(mEntries.size())) mReplayed = -1;
  return &next;
}

bool claDynamicVariables::ConfirmCopied(QStringView key) {
  return mRegistrationsMet || ConfirmNext(mEntries, mReplayed, key) != nullptr;
}

bool claDynamicVariables::RegisterJoined(QStringView prefix, QStringView name, const claValue& v) {
  const auto joined = [&](const Entry& e) {
    const QString& text = e.key->text;
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    return text.size() == prefix.size() + name.size() && SameChars(chars, prefix.utf16(), prefix.size()) &&
           SameChars(chars + prefix.size(), name.utf16(), name.size());
  };
  size_t at = 0;
  if (mReplayed >= 0) {
    at = size_t(mReplayed);
    Entry& next = mEntries[at];
    if (joined(next)) {
      if (!(next.value == v)) next.value = v;
      NoteWrite(next.key->tree);
      Changed();
      if (++mReplayed == qsizetype(mEntries.size())) mReplayed = -1;
      return true;
    }
  } else if (mReplayed <= kConfirmFirst) {
    at = size_t(kConfirmFirst - mReplayed);
    if (at >= mEntries.size()) return false;
    if (joined(mEntries[at])) {
      --mReplayed;
      return true;
    }
  } else {
    return false;
  }
  // Only entries before the cursor are registered; a key met there needs no default.
  constexpr size_t kLookBack = 8;
  for (size_t back = 1; back <= kLookBack && back <= at; ++back)
    if (joined(mEntries[at - back])) return true;
  return false;
}

void claDynamicVariables::Settle() {
  mRegistrationsMet = false;
  if (mReplayed < 0) {
    mReplayed = -1;  // a copy's registrations are over
    return;
  }
  mEntries.erase(mEntries.begin() + mReplayed, mEntries.end());
  mReplayed = -1;
  RebuildIndex(mSlots.size());
}

// A store as its owner's constructor left it, for the owners of the kind made later in the same
// file: the entries, their index and design values, and how many writes made them.
struct claDynamicVariables::ReadSnapshot {
  std::vector<Entry> entries;
  std::vector<qint32> slots;
  QHash<QString, claValue> designValues;
  QHash<QString, QString> designValueCritical;
  quint64 generation = 0;
  bool tree = false;  // holds a page tree key
  bool lostEntry = false;
  bool modified = false;
};

struct claOwnerDefaults::ReadScope::Kind {
  const claOwnerDefaults* kind = nullptr;
  std::unique_ptr<const claDynamicVariables::ReadSnapshot> snapshot;
  // The store of the owner being made whose end becomes the snapshot; compared, never read.
  const claDynamicVariables* learning = nullptr;
};

namespace {
thread_local claOwnerDefaults::ReadScope* tReadScope = nullptr;
}  // namespace

claOwnerDefaults::ReadScope::ReadScope() : mOuter(tReadScope) { tReadScope = this; }
claOwnerDefaults::ReadScope::~ReadScope() { tReadScope = mOuter; }

claOwnerDefaults::ReadScope::Kind& claOwnerDefaults::ReadScope::KindOf(const claOwnerDefaults* kind) {
  for (const auto& k : mKinds)
    if (k->kind == kind) return *k;
  mKinds.push_back(std::make_unique<Kind>());
  mKinds.back()->kind = kind;
  return *mKinds.back();
}

claOwnerDefaults::claOwnerDefaults(Made made) : mMade(made) {}
claOwnerDefaults::~claOwnerDefaults() = default;

void claOwnerDefaults::Adopt(claDynamicVariables& store) const {
  if (mMade == Made::Alike && tReadScope) {
    ReadScope::Kind& kind = tReadScope->KindOf(this);
    // Only a store nothing was written to yet stands for a construction of its own.
    const bool empty = store.mEntries.empty() && store.mGeneration == 0 && store.mReplayed == -1 &&
                       store.mDesignValues.isEmpty() && store.mDesignValueCritical.isEmpty();
    if (empty && kind.snapshot) {
      const claDynamicVariables::ReadSnapshot& s = *kind.snapshot;
      store.mEntries = s.entries;
      store.mSlots = s.slots;
      store.mDesignValues = s.designValues;
      store.mDesignValueCritical = s.designValueCritical;
      store.mGeneration = s.generation;
      store.mLostEntry = s.lostEntry;
      store.mModified = s.modified;
      if (s.tree) store.NoteWrite(true);
      store.mRegistrationsMet = true;
      store.mFromReadSnapshot = true;
      return;
    }
    kind.learning = empty && !kind.snapshot ? &store : nullptr;
  }
  std::shared_ptr<const claDynamicVariables::Defaults> defaults;
  {
    std::lock_guard guard(mLock);
    defaults = mDefaults;
  }
  if (!defaults || defaults->entries.empty()) return;
  // A store that holds entries already (a record handed in) goes the ordinary way; it only gets room.
  if (store.Count() > 0 || store.mReplayed >= 0) {
    store.Reserve(qsizetype(defaults->entries.size()));
    return;
  }
  store.mEntries = defaults->entries;
  store.mSlots = defaults->slots;
  store.mReplayed = 0;
}

void claOwnerDefaults::Learn(claDynamicVariables& store) {
  if (store.mFromReadSnapshot) {
    // Made from this kind's snapshot: the kind's defaults are what it holds already.
    store.mFromReadSnapshot = false;
    store.Settle();
    return;
  }
  store.Settle();
  if (mMade == Made::Alike && tReadScope) {
    ReadScope::Kind& kind = tReadScope->KindOf(this);
    if (kind.learning == &store) {
      kind.learning = nullptr;
      auto snapshot = std::make_unique<claDynamicVariables::ReadSnapshot>();
      snapshot->entries = store.mEntries;
      snapshot->slots = store.mSlots;
      snapshot->designValues = store.mDesignValues;
      snapshot->designValueCritical = store.mDesignValueCritical;
      snapshot->generation = store.mGeneration;
      snapshot->tree = std::any_of(store.mEntries.begin(), store.mEntries.end(), [](const auto& e) { return e.key->tree; });
      snapshot->lostEntry = store.mLostEntry;
      snapshot->modified = store.mModified;
      kind.snapshot = std::move(snapshot);
    }
  }
  std::lock_guard guard(mLock);
  // The defaults are kept while owners register the same keys in the same order; what values
  // they differ in is confirmed per owner anyway.
  if (mDefaults && mDefaults->entries.size() == store.mEntries.size() &&
      std::equal(mDefaults->entries.begin(), mDefaults->entries.end(), store.mEntries.begin(),
                 [](const auto& a, const auto& b) { return a.key == b.key; }))
    return;
  auto defaults = std::make_shared<claDynamicVariables::Defaults>();
  defaults->entries = store.mEntries;
  defaults->slots = store.mSlots;
  mDefaults = std::move(defaults);
}
