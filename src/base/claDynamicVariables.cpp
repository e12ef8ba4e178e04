#include "claDynamicVariables.h"
#include "claPropertyTable.h"
#include "claDynamicVariables_Private.h"
#include "claTreeKeyWrites.h"

#include "claException.h"
#include "claPropertyJournal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace {
thread_local qint64 tVarSet = 0;
std::atomic<quint64> gTreeKeyWrites{0};

// The folded form of a key for a lookup: on the stack when short and ASCII, as keys are.
class FoldedKey {
 public:
  explicit FoldedKey(QStringView key) : FoldedKey(QStringView(), key) {}
  // The key `prefix` directly followed by `name`, folded without joining the two first.
  FoldedKey(QStringView prefix, QStringView name) {
    const qsizetype size = prefix.size() + name.size();
    bool ascii = size <= kShort;
    const auto fold = [&](QStringView piece, qsizetype at) {
      for (qsizetype i = 0; ascii && i < piece.size(); ++i) {
        const char16_t c = piece.utf16()[i];
        if (c >= 0x80) ascii = false;
        mChars[at + i] = (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
      }
    };
    fold(prefix, 0);
    fold(name, prefix.size());
    if (ascii) {
      mView = QStringView(mChars, size);
    } else {
      mLonger = claDynamicVariables::FoldKey(prefix.isEmpty() ? name : QStringView(mJoined = prefix.toString() + name));
      mView = mLonger;
    }
  }
  QStringView View() const { return mView; }

 private:
  static constexpr qsizetype kShort = 64;
  char16_t mChars[kShort];
  QString mJoined;
  QString mLonger;
  QStringView mView;
};

// The names code looks keys up by, remembered per thread by where the key's text lies: a call site
// passes the same literal each time, and the name then stands for the folding, hashing and
// comparing of its text. Only a name whose text is the key's own, character for character, is
// taken, so a buffer that holds another text by now finds nothing here and is folded as ever; and
// only a pinned name, which lives for the run, is remembered.
class RecentKeys {
 public:
  static const claKeyName* Of(QStringView key) {
    const claKeyName* name = Slot(key);
    if (!name || name->text.size() != key.size() ||
        std::memcmp(name->text.utf16(), key.utf16(), size_t(key.size()) * sizeof(char16_t)) != 0)
      return nullptr;
    return name;
  }
  static void Keep(QStringView key, const claKeyName* name) {
    if (!name->pinned.load(std::memory_order_relaxed) || QStringView(name->text) != key) return;
    Slot(key) = name;
  }

 private:
  static constexpr size_t kSlots = 512;
  static const claKeyName*& Slot(QStringView key) {
    thread_local std::array<const claKeyName*, kSlots> tSlots{};
    const auto at = reinterpret_cast<quintptr>(key.utf16());
    return tSlots[size_t((at >> 1) ^ (at >> 10) ^ quintptr(key.size()) * 31) & (kSlots - 1)];
  }
};
}  // namespace

quint64 claTreeKeyWrites() { return gTreeKeyWrites.load(std::memory_order_relaxed); }

qint64 claDynamicVariables::VarSet() { return tVarSet; }
void claDynamicVariables::SetVarSet(qint64 set) { tVarSet = set; }

QString claDynamicVariables::OverrideKey(qint64 set, QStringView key) {
  return QString::number(set) + QLatin1Char('_') + key;
}

claDynamicVariables::claDynamicVariables(claPropertyJournalOwner* owner) : mOwner(owner) {}

claDynamicVariables::claDynamicVariables(claPropertyJournalOwner* owner, const claPropertyTable& defaults)
    : mOwner(owner) {
  const claPropertyTable::Prebuilt& built = defaults.Built();
  ShareTableEntries(built.entries, built.entries->size());
  mSlots = built.slots;
  mDesignValues = built.designValues;
  mDesignValueCritical = built.designValueCritical;
  mTable = &defaults;
  mGeneration = quint64(Count());
  mSettingsGeneration = mGeneration;
  if (built.tree) NoteWrite(true);
}

claDynamicVariables::~claDynamicVariables() = default;

// Counts a write of a key the page tree is made of, for claTreeKeyWrites, and stamps the store
// with the count it reached: no other write of the run, in any store, gets the same stamp.
void claDynamicVariables::NoteWrite(bool tree) {
  if (tree) mTreeKeyStamp = gTreeKeyWrites.fetch_add(1, std::memory_order_relaxed) + 1;
}

const QString& claDynamicVariables::Key(qsizetype i) const {
  if (i < 0 || i >= Count()) ThrowNoEntry(i);
  return NameAt(i)->text;
}

const claValue& claDynamicVariables::ValueAt(qsizetype i) const {
  if (i < 0 || i >= Count()) ThrowNoEntry(i);
  return ValueOf(i);
}

qsizetype claDynamicVariables::FindName(const claKeyName* name) const {
  if (!mSlots || !name) return -1;
  const std::vector<qint32>& slots = *mSlots;
  const size_t mask = slots.size() - 1;
  for (size_t at = name->hash & mask;; at = (at + 1) & mask) {
    const qint32 i = slots[at];
    if (i < 0) return -1;
    const claKeyName* k = NameAt(i);
    if (k == name || (k->hash == name->hash && k->folded == name->folded)) return i;
  }
}

qsizetype claDynamicVariables::FindFolded(QStringView folded, size_t hash) const {
  if (!mSlots) return -1;
  const std::vector<qint32>& slots = *mSlots;
  const size_t mask = slots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const qint32 i = slots[at];
    if (i < 0) return -1;
    const claKeyName* k = NameAt(i);
    if (k->hash == hash && QStringView(k->folded) == folded) return i;
  }
}

qsizetype claDynamicVariables::Find(QStringView key) const {
  if (!mSlots) return -1;
  if (const claKeyName* name = RecentKeys::Of(key)) return FindName(name);
  const FoldedKey folded(key);
  const qsizetype i = FindFolded(folded.View(), claKeyNames::HashOf(folded.View()));
  if (i >= 0) RecentKeys::Keep(key, NameAt(i));
  return i;
}

qsizetype claDynamicVariables::Find(QStringView prefix, QStringView name) const {
  if (!mSlots) return -1;
  const FoldedKey folded(prefix, name);
  return FindFolded(folded.View(), claKeyNames::HashOf(folded.View()));
}

bool claDynamicVariables::HasKey(QStringView prefix, QStringView name) const { return Find(prefix, name) >= 0; }

std::vector<qint32>& claDynamicVariables::OwnSlots() {
  mTable = nullptr;
  if (!mSlots) {
    mSlots = std::make_shared<std::vector<qint32>>(claStoreIndex::SlotsFor(0), -1);
  } else if (mSlots.use_count() > 1) {
    mSlots = std::make_shared<std::vector<qint32>>(*mSlots);
  }
  // Held only by this store now, which writes it.
  return const_cast<std::vector<qint32>&>(*mSlots);
}

void claDynamicVariables::RebuildIndex(size_t size) {
  mTable = nullptr;
  auto slots = std::make_shared<std::vector<qint32>>(size, -1);
  const size_t mask = size - 1;
  for (qsizetype i = 0; i < Count(); ++i) {
    size_t at = NameAt(i)->hash & mask;
    while ((*slots)[at] >= 0) at = (at + 1) & mask;
    (*slots)[at] = static_cast<qint32>(i);
  }
  mSlots = std::move(slots);
}

namespace {
// The indexes stores share (claDynamicVariables::ShareIndex). An index handed out is never written
// again: the pool's own reference makes a store that gains a key copy it first (OwnSlots). The
// pool alone can hand an index to a store, so one that only the pool holds is held by no store
// and goes at the next sweep, which comes whenever the pool has doubled since the last.
class SharedIndexes {
 public:
  using Index = std::shared_ptr<const std::vector<qint32>>;
  // Never destroyed: stores of static objects may go after it.
  static SharedIndexes& Process() {
    static SharedIndexes* pool = new SharedIndexes;
    return *pool;
  }
  Index Share(Index index) {
    const size_t hash = qHashBits(index->data(), index->size() * sizeof(qint32));
    std::lock_guard<std::mutex> lock(mLock);
    const auto [first, last] = mIndexes.equal_range(hash);
    for (auto it = first; it != last; ++it)
      if (*it->second == *index) return it->second;
    if (mIndexes.size() >= mSweepAt) Sweep();
    mIndexes.emplace(hash, index);
    return index;
  }
  qsizetype Count() {
    std::lock_guard<std::mutex> lock(mLock);
    Sweep();
    return qsizetype(mIndexes.size());
  }

 private:
  void Sweep() {
    std::erase_if(mIndexes, [](const auto& held) { return held.second.use_count() == 1; });
    mSweepAt = std::max<size_t>(kFirstSweep, 2 * mIndexes.size());
  }
  static constexpr size_t kFirstSweep = 256;
  std::mutex mLock;
  std::unordered_multimap<size_t, Index> mIndexes;  // by the hash of the slots; under mLock
  size_t mSweepAt = kFirstSweep;                     // under mLock
};
}  // namespace

void claDynamicVariables::ShareIndex() {
  if (mSlots && mSlots.use_count() == 1) mSlots = SharedIndexes::Process().Share(std::move(mSlots));
}

qsizetype claDynamicVariables::SharedIndexCount() { return SharedIndexes::Process().Count(); }

void claDynamicVariables::ShareTableEntries(const std::shared_ptr<const std::vector<Entry>>& table, size_t room) {
  mBase = table;
  mBaseEntries = table->data();
  mBaseCount = table->size();
  mWritten.clear();
  mWrittenValues.clear();
  mEntries.clear();
  if (room > mBaseCount) mEntries.reserve(room - mBaseCount);
}

claValue& claDynamicVariables::ValueForWrite(qsizetype i) {
  const size_t at = size_t(i);
  if (at >= mBaseCount) return mEntries[at - mBaseCount].value;
  if (mWritten.empty()) mWritten.resize((mBaseCount + 63) / 64);
  WrittenWord& w = mWritten[at >> 6];
  const quint64 bit = quint64(1) << (at & 63);
  const size_t place = w.before + size_t(std::popcount(w.bits & (bit - 1)));
  if (w.bits & bit) return mWrittenValues[place];
  w.bits |= bit;
  for (size_t k = (at >> 6) + 1; k < mWritten.size(); ++k) ++mWritten[k].before;
  // A record is read in entry order, so the new value nearly always goes last.
  return *mWrittenValues.insert(mWrittenValues.begin() + qsizetype(place), mBaseEntries[at].value);
}

namespace {
// The same value bit for bit: -0.0 is not 0.0, an empty text is not the null one, and the shared
// texts of a table and a record are the same without a look at their bytes.
bool Identical(const claValue& a, const claValue& b) {
  if (a.GetKind() != b.GetKind()) return false;
  if (const double* x = a.If<double>()) return std::memcmp(x, b.If<double>(), sizeof(double)) == 0;
  if (const claDate* x = a.If<claDate>()) return std::memcmp(&x->seconds, &b.If<claDate>()->seconds, sizeof(double)) == 0;
  if (const QByteArray* x = a.StringPtr()) return x->isNull() == b.StringPtr()->isNull() && a == b;
  return a == b;
}
}  // namespace

void claDynamicVariables::PutAt(qsizetype i, claValue v) {
  const size_t at = size_t(i);
  if (at < mBaseCount && (mWritten.empty() || !(mWritten[at >> 6].bits & (quint64(1) << (at & 63)))) &&
      Identical(v, mBaseEntries[at].value))
    return;
  ValueForWrite(i) = std::move(v);
}

void claDynamicVariables::OwnAllEntries() {
  if (!mBase) return;
  std::vector<Entry> all;
  all.reserve(size_t(Count()));
  for (size_t i = 0; i < mBaseCount; ++i) all.push_back(Entry{mBaseEntries[i].key, ValueOf(qsizetype(i))});
  std::move(mEntries.begin(), mEntries.end(), std::back_inserter(all));
  mEntries.swap(all);
  mBase.reset();
  mBaseEntries = nullptr;
  mBaseCount = 0;
  mWritten.clear();
  mWrittenValues.clear();
}

qsizetype claDynamicVariables::Insert(NameRef name, claValue value) {
  const qsizetype i = Count();
  if (i >= std::numeric_limits<qint32>::max())
    throw claOutOfBoundsException(QStringLiteral("A property store holds at most %1 entries.").arg(i));
  const size_t hash = name->hash;
  const bool tree = name->tree, place = name->place;
  mEntries.push_back(Entry{std::move(name), std::move(value)});
  if (!mSlots || claStoreIndex::SlotsFor(i + 1) > mSlots->size()) {
    RebuildIndex(claStoreIndex::SlotsFor(i + 1));
  } else {
    std::vector<qint32>& slots = OwnSlots();
    const size_t mask = slots.size() - 1;
    size_t at = hash & mask;
    while (slots[at] >= 0) at = (at + 1) & mask;
    slots[at] = static_cast<qint32>(i);
  }
  NoteWrite(tree);
  Changed(place);
  return i;
}

void claDynamicVariables::ThrowNoEntry(qsizetype i) const {
  throw claOutOfBoundsException(QStringLiteral("Entry %1 of %2 does not exist.").arg(i).arg(Count()));
}

claValue claDynamicVariables::Lookup(QStringView key, const claValue& fallback) const {
  const qsizetype i = Find(key);
  return i < 0 ? fallback : ValueOf(i);
}

claValue claDynamicVariables::Lookup(claPropertyKey key, const claValue& fallback) const {
  const qsizetype i = Find(key);
  return i < 0 ? fallback : ValueOf(i);
}

const claValue* claDynamicVariables::Get(QStringView key) const {
  const qsizetype i = Find(key);
  return i < 0 ? nullptr : &ValueOf(i);
}

const claValue* claDynamicVariables::Get(claPropertyKey key) const {
  const qsizetype i = Find(key);
  return i < 0 ? nullptr : &ValueOf(i);
}

void claDynamicVariables::Remove(QStringView key) {
  const qsizetype removed = Find(key);
  if (removed < 0) throw claKeyNotFoundException(key.toString());
  NoteWrite(NameAt(removed)->tree);
  OwnAllEntries();
  mEntries.erase(mEntries.begin() + removed);
  Changed();
  RebuildIndex(mSlots->size());
}

void claDynamicVariables::AssignAt(qsizetype i, const claValue& v) {
  PutAt(i, v);
  NoteWrite(NameAt(i)->tree);
  Changed(NameAt(i)->place);
}

void claDynamicVariables::Assign(QStringView key, const claValue& v) {
  const qsizetype i = Find(key);
  if (i >= 0)
    AssignAt(i, v);
  else
    Insert(NameRef::Adopt(claKeyNames::Acquire(key)), v);
}

void claDynamicVariables::Assign(claPropertyKey key, const claValue& v) {
  const qsizetype i = Find(key);
  if (i >= 0)
    AssignAt(i, v);
  else
    Insert(NameRef::Adopt(key.Name()), v);
}

QStringList claDynamicVariables::Keys() const {
  QStringList keys;
  keys.reserve(Count());
  for (qsizetype i = 0; i < Count(); ++i) keys.append(NameAt(i)->text);
  return keys;
}

void claDynamicVariables::Clear() {
  mBase.reset();
  mBaseEntries = nullptr;
  mBaseCount = 0;
  mWritten.clear();
  mWrittenValues.clear();
  mEntries.clear();
  mSlots.reset();
  mTable = nullptr;
  NoteWrite(true);
  Changed();
}

const claValue& claDynamicVariables::ValueRef(QStringView key) const {
  if (tVarSet == 0) {
    const qsizetype i = Find(key);
    if (i >= 0) return ValueOf(i);
  }
  return ValueRefOtherwise(key);
}

const claValue& claDynamicVariables::ValueRef(claPropertyKey key) const {
  if (tVarSet == 0) {
    const qsizetype i = Find(key);
    if (i >= 0) return ValueOf(i);
  }
  return ValueRefOtherwise(key.View());
}

const claValue& claDynamicVariables::ValueRefOtherwise(QStringView key) const {
  if (const qint64 set = tVarSet; set != 0) {
    const qsizetype o = Find(OverrideKey(set, key));
    if (o >= 0) return ValueOf(o);
  }
  const qsizetype i = Find(key);
  if (i < 0) throw claKeyNotFoundException(key.toString());
  return ValueOf(i);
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
  // The common edit changes the key itself (no variant set active): it is found once for the
  // record of the value before, the write and the record after. The journal only reads the store.
  const qsizetype i = VarSet() == 0 ? Find(key) : -1;
  if (mOwner) {
    if (i >= 0)
      Journal().ChangeProperty1(*this, key, ValueOf(i));
    else
      Journal().ChangeProperty1(*this, key, Value(key));
  }
  mModified = true;
  if (i >= 0)
    AssignAt(i, v);
  else
    ValueXXX(key, v);
  // The journal is asked for anew: the first call may have replaced it. The value after is `v`:
  // that is what was just written where Value reads.
  if (mOwner) Journal().ChangeProperty2(*this, key, v);
}

void claDynamicVariables::SetDefault(QStringView key, const claValue& v) {
  if (Find(key) >= 0) return;
  Insert(NameRef::Adopt(claKeyNames::Acquire(key)), v);
}

void claDynamicVariables::SetDesign(QStringView key, const claValue& v, bool critical) {
  if (Find(key) >= 0) return;
  const qsizetype i = Insert(NameRef::Adopt(claKeyNames::Acquire(key)), v);
  const claKeyName* name = NameAt(i);
  mDesignValues.insert(name->folded, v);
  if (critical) mDesignValueCritical.insert(name->folded, name->text);
}

void claDynamicVariables::AddDefaults(const claPropertyTable& defaults) {
  // A store made from the table that kept all its keys in place lacks none of them.
  if (mTable == &defaults) return;
  // An empty store (a reader makes one for every owner it reads) takes the table whole.
  if (Count() == 0 && mDesignValues.isEmpty() && mDesignValueCritical.isEmpty()) {
    const claPropertyTable::Prebuilt& built = defaults.Built();
    if (built.entries->empty()) return;
    ShareTableEntries(built.entries, std::max(built.entries->size(), size_t(mExpectedEntries)));
    mSlots = built.slots;
    mDesignValues = built.designValues;
    mDesignValueCritical = built.designValueCritical;
    mTable = &defaults;
    mGeneration += quint64(Count());
    mSettingsGeneration += quint64(Count());
    if (mWrites) *mWrites += quint64(Count());
    if (built.tree) NoteWrite(true);
    return;
  }
  for (const claPropertyTable::Row& row : defaults.Rows()) {
    if (Find(row.key) >= 0) continue;
    const qsizetype i = Insert(NameRef::Adopt(row.key.Name()), row.value);
    if (!row.design) continue;
    const claKeyName* name = NameAt(i);
    mDesignValues.insert(name->folded, row.value);
    if (row.critical) mDesignValueCritical.insert(name->folded, name->text);
  }
}

bool claDynamicVariables::StartsWith(const claPropertyTable& defaults) const {
  if (mTable == &defaults) return true;
  const auto& rows = defaults.Rows();
  if (size_t(Count()) < rows.size()) return false;
  for (size_t i = 0; i < rows.size(); ++i)
    if (NameAt(qsizetype(i)) != rows[i].key.Name()) return false;
  return true;
}

void claDynamicVariables::SetSave(QStringView key, const claDynamicVariables& source, QStringView sourceKey) {
  const claValue own = Value(key);
  Assign(key, source.Lookup(sourceKey, own));
}

void claDynamicVariables::CopyValuesToDyn(claDynamicVariables* target) const {
  if (!target) throw claNilObjectException(QStringLiteral("No store to copy the values into."));
  // Dates are values here, so every copy is independent of the source already.
  for (qsizetype i = 0; i < Count(); ++i) {
    const QString& key = NameAt(i)->text;
    target->Assign(key, Value(key));
  }
  for (auto it = mDesignValueCritical.cbegin(); it != mDesignValueCritical.cend(); ++it)
    target->mDesignValueCritical.insert(it.key(), it.value());
}

// The copy takes the entries, their order and index as they are: a page's copy is hundreds of
// entries, and a subtree's copy thousands of stores. It ends as the assignment of every value into
// an empty store would leave it (the same entries and critical marks, one generation step and one
// tree-key write per entry), which is what the owners' records and the page tree's checks rely on.
std::unique_ptr<claDynamicVariables> claDynamicVariables::Duplicate(claPropertyJournalOwner* owner) const {
  auto copy = std::make_unique<claDynamicVariables>(owner);
  // Under a variant set a copy takes the set's values in place of the plain ones: that is the
  // assignment's affair.
  if (VarSet() != 0) {
    CopyValuesToDyn(copy.get());
    return copy;
  }
  if (Count() == 0) return copy;
  copy->mBase = mBase;
  copy->mBaseEntries = mBaseEntries;
  copy->mBaseCount = mBaseCount;
  copy->mWritten = mWritten;
  copy->mWrittenValues = mWrittenValues;
  copy->mEntries = mEntries;
  copy->mSlots = mSlots;
  copy->mTable = mTable;
  copy->mDesignValueCritical = mDesignValueCritical;
  copy->mGeneration = quint64(Count());
  copy->mSettingsGeneration = copy->mGeneration;
  for (qsizetype i = 0; i < Count(); ++i) copy->NoteWrite(NameAt(i)->tree);
  return copy;
}

bool claDynamicVariables::HasDesignValue(QStringView key) const {
  return mDesignValues.contains(FoldedKey(key).View().toString());
}

bool claDynamicVariables::IsDesignValueCritical(QStringView key) const {
  return mDesignValueCritical.contains(FoldedKey(key).View().toString());
}

QStringList claDynamicVariables::DesignValueCriticalKeys() const { return mDesignValueCritical.values(); }
