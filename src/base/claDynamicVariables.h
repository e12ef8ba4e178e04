#pragma once

#include "claKeyName.h"
#include "claPropertyKey.h"
#include "claValue.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <bit>
#include <memory>
#include <utility>
#include <vector>

class claBinaryStream;
class claPropertyJournal;
class claPropertyJournalOwner;
class claPropertyTable;

// The typed key/value store in which every model object keeps its settings.
//
// Keys compare without regard to letter case but keep the case they were first stored with.
// Entries enumerate in insertion order, so records written from the same store are byte-identical
// from run to run. Reading an absent key through Value() is an error: an owner's store starts with
// every key of its kind's table (claPropertyTable), and a record is loaded over that.
//
// A key is named by text (records, scripts, the undo journal) or by a claPropertyKey (code): a
// store made from a table finds the entries of the table's keys by one comparison, and any other
// key by its folded text's hash.
//
// While a responsive variant set S is active (VarSet() != 0), the entry "S_key" overrides "key"
// for Value() and ValueXXX(). The active set is per thread, so a build's set 0 never leaks into
// the editor and the editor's set never into a build.
//
// A store made from a table shares the table's entries with every store of its kind and holds only
// the values written since (copy on write, entry by entry): a project's owners repeat most of their
// kind's defaults, and each would otherwise copy them all. A write to one store never shows in
// another, nor in the table; what a store holds, enumerates and writes is the same as if it had
// copied the table's entries.
//
// A store is used by one thread at a time; stores on different threads share nothing mutable.
class claDynamicVariables {
  friend class claPropertyTable;

 public:
  explicit claDynamicVariables(claPropertyJournalOwner* owner = nullptr);
  // A store holding the table's entries, in its order, with its design values.
  claDynamicVariables(claPropertyJournalOwner* owner, const claPropertyTable& defaults);
  ~claDynamicVariables();
  claDynamicVariables(const claDynamicVariables&) = delete;
  claDynamicVariables& operator=(const claDynamicVariables&) = delete;

  // --- The plain dictionary: the key itself, no variant-set rule, no undo, Modified unchanged.
  qsizetype Count() const { return qsizetype(mBaseCount + mEntries.size()); }
  const QString& Key(qsizetype i) const;
  const claValue& ValueAt(qsizetype i) const;
  bool HasKey(QStringView key) const { return Find(key) >= 0; }
  bool HasKey(claPropertyKey key) const { return Find(key) >= 0; }
  // Whether the store holds the key `prefix` directly followed by `name` (a part's setting).
  bool HasKey(QStringView prefix, QStringView name) const;
  claValue Lookup(QStringView key, const claValue& fallback) const;
  claValue Lookup(claPropertyKey key, const claValue& fallback) const;
  // The key's value in place, or null when the store has no such key; valid until the next write.
  const claValue* Get(QStringView key) const;
  const claValue* Get(claPropertyKey key) const;
  void Remove(QStringView key);
  void Assign(QStringView key, const claValue& v);  // the plain assignment of loaders and repairs
  void Assign(claPropertyKey key, const claValue& v);
  QStringList Keys() const;
  void Clear();

  // --- The store's own operations.
  // The variant-set rule applies; an absent key throws.
  claValue Value(QStringView key) const { return ValueRef(key); }
  claValue Value(claPropertyKey key) const { return ValueRef(key); }
  // The same value in place, valid until the next write.
  const claValue& ValueRef(QStringView key) const;
  const claValue& ValueRef(claPropertyKey key) const;
  void ValueXXX(QStringView key, const claValue& v);
  bool HasKeyVs(QStringView key) const;
  void RemoveVs(QStringView key);
  // The editing path: records the entry before and after in the project's undo journal.
  void SetValue(QStringView key, const claValue& v);
  void SetValue(claPropertyKey key, const claValue& v) { SetValue(key.View(), v); }
  // Adds `key` with `v` unless the store holds it; a held key keeps its value.
  void SetDefault(QStringView key, const claValue& v);
  // The same, and `key`'s value in a design is `v` (critical: written empty into a design). A key
  // the store holds takes no design default.
  void SetDesign(QStringView key, const claValue& v, bool critical);
  // Every row of `defaults` the store lacks, in the table's order, as SetDefault and SetDesign
  // add them: an owner handed a store filled elsewhere (a copy, a record) ends with its kind's keys.
  void AddDefaults(const claPropertyTable& defaults);
  // Whether the store's first entries are the table's keys, in its order: nothing left it since it
  // was made from the table or filled by its rows.
  bool StartsWith(const claPropertyTable& defaults) const;
  // Whether the store holds the keys of the kind table it was made from, each where the table put
  // it (a copy of such a store too): a part bound to it finds its keys there already.
  bool HoldsItsTable() const { return mTable != nullptr; }
  void SetSave(QStringView key, const claDynamicVariables& source, QStringView sourceKey);
  void CopyValuesToDyn(claDynamicVariables* target) const;
  // A store holding the same entries, in the same order, with the same design marks.
  std::unique_ptr<claDynamicVariables> Duplicate(claPropertyJournalOwner* owner) const;
  // The store's record as it stands now, to be written later, on any thread (see Frozen).
  class Frozen;
  Frozen Freeze() const;

  // Typed reads through Value() (variant-set rule).
  qint64 GetInt(QStringView key) const { return ValueRef(key).ToInt64(); }
  qint64 GetInt(claPropertyKey key) const { return ValueRef(key).ToInt64(); }
  double GetDouble(QStringView key) const { return ValueRef(key).ToDouble(); }
  double GetDouble(claPropertyKey key) const { return ValueRef(key).ToDouble(); }
  bool GetBool(QStringView key) const { return ValueRef(key).ToBoolean(); }
  bool GetBool(claPropertyKey key) const { return ValueRef(key).ToBoolean(); }
  QString GetString(QStringView key) const { return ValueRef(key).ToString(); }
  QString GetString(claPropertyKey key) const { return ValueRef(key).ToString(); }
  QByteArray GetBytes(QStringView key) const { return ValueRef(key).ToBytes(); }
  QByteArray GetBytes(claPropertyKey key) const { return ValueRef(key).ToBytes(); }
  claColor GetColor(QStringView key) const { return ValueRef(key).ToColor(); }
  claColor GetColor(claPropertyKey key) const { return ValueRef(key).ToColor(); }
  claDate GetDate(QStringView key) const { return ValueRef(key).ToDate(); }
  claDate GetDate(claPropertyKey key) const { return ValueRef(key).ToDate(); }

  // --- The binary record.
  void Save(claBinaryStream& stream, bool design) const;
  void Load(claBinaryStream& stream, bool design);
  void SaveValue(claBinaryStream& stream, QStringView key, bool design) const;
  // The entry of `key` as it is written, holding `value` instead of the stored one (an undo
  // journal records the value before a change this way). The key must be present.
  void SaveValue(claBinaryStream& stream, QStringView key, const claValue& value, bool design) const;
  void LoadValue(claBinaryStream& stream, bool design);
  // Load leaves the store with one index shared by every store whose records held the same keys in
  // the same order (a site's items of one kind mostly do, the keys of their table and a few more):
  // the index follows from the keys alone, and each such store would otherwise hold a copy.
  // Notes the entry count of the record that `stream` holds next, read nothing of it, so that an
  // owner made now and filled with its kind's defaults before Load reads the record allocates its
  // entries once, with room for the record's own keys too. A count the stream cannot hold is
  // damage, which Load reports; it is not noted.
  void ExpectRecord(claBinaryStream& stream);
  QByteArray Serialize(bool design) const;
  void DeSerialize(const QByteArray& bytes, bool design);

  // --- State.
  // The document the store belongs to, whose journal records its edits; none for a free store.
  claPropertyJournalOwner* Owner() const { return mOwner; }
  void SetOwner(claPropertyJournalOwner* owner) { mOwner = owner; }
  bool Modified() const { return mModified; }
  // Changes with every write to the store, so that a reader can keep what it derived from it.
  quint64 Generation() const { return mGeneration; }
  // Changes with every write but those of "Left", "Top" and "Height" (the frame's place and
  // height, which a push writes): what a reader derived from the other settings holds until then.
  quint64 SettingsGeneration() const { return mSettingsGeneration; }
  // From now on every write to the store also counts in `counter`, which the stores of a group
  // share (the runs of one rich text): a reader of the whole group then tells whether any of them
  // changed by one comparison instead of a look at every store. Null stops the counting. A copy of
  // the store counts nowhere.
  void CountWritesIn(std::shared_ptr<quint64> counter) {
    if (mWrites != counter) mWrites = std::move(counter);
  }
  // The count of claTreeKeyWrites at this store's last write of a page tree key (0: none yet).
  // Unique in the run: a store that reads the same stamp as before has written no tree key since,
  // and another store at the same address, which wrote its own keys, never reads the old one's.
  quint64 TreeKeyStamp() const { return mTreeKeyStamp; }
  void SetModified(bool modified) { mModified = modified; }
  bool HasDesignValue(QStringView key) const;
  bool IsDesignValueCritical(QStringView key) const;
  qsizetype DesignValueCount() const { return mDesignValues.size(); }
  // How many of the store's values are its own: those written over the shared entries of its
  // kind's table and every entry after them (all, for a store made from no table).
  qsizetype OwnValueCount() const { return qsizetype(mWrittenValues.size() + mEntries.size()); }
  QStringList DesignValueCriticalKeys() const;

  // The active responsive variant set of this thread; 0 when none is.
  static qint64 VarSet();
  static void SetVarSet(qint64 set);
  static QString OverrideKey(qint64 set, QStringView key);

  // Record tags. An integer that fits 32 bits is written as TagInteger, which every reader of the
  // format knows; only a larger one takes TagInteger64 (eight bytes), so that no value is cut.
  enum Tag : qint32 { TagInteger = 2, TagInteger64 = 3, TagDouble = 5, TagDate = 7, TagString = 8,
                      TagBoolean = 11, TagColor = 16, TagColorAlpha = 99 };

  static QString FoldKey(QStringView key);
  // How many indexes the process keeps to share between stores that read records of the same keys
  // (see Load); an index no store holds any more is let go.
  static qsizetype SharedIndexCount();
  // How many key names the process holds: those of code, and those of records a store still holds.
  static qsizetype KeyNameCount();

 private:
  static void HoldName(const claKeyName* name);
  static void ReleaseName(const claKeyName* name);
  // A key name held by an entry: names made for records live while an entry holds them.
  class NameRef {
   public:
    // Takes over a holder the caller acquired, or a pinned name.
    static NameRef Adopt(const claKeyName* name) {
      NameRef r;
      r.mName = name;
      return r;
    }
    NameRef() = default;
    // Most names are pinned (the keys of code and of the kind tables), and a pinned name counts
    // no holders: copies of a table's entries skip the call.
    NameRef(const NameRef& other) : mName(other.mName) {
      if (mName && !mName->pinned.load(std::memory_order_relaxed)) HoldName(mName);
    }
    NameRef(NameRef&& other) noexcept : mName(other.mName) { other.mName = nullptr; }
    NameRef& operator=(NameRef other) noexcept {
      std::swap(mName, other.mName);
      return *this;
    }
    ~NameRef() {
      if (mName && !mName->pinned.load(std::memory_order_relaxed)) ReleaseName(mName);
    }
    const claKeyName* operator->() const { return mName; }
    const claKeyName* get() const { return mName; }

   private:
    const claKeyName* mName = nullptr;
  };
  struct Entry {
    NameRef key;
    claValue value;
  };
  // The entry at i, of the shared table's entries or the store's own.
  const claKeyName* NameAt(qsizetype i) const {
    const size_t at = size_t(i);
    return at < mBaseCount ? mBaseEntries[at].key.get() : mEntries[at - mBaseCount].key.get();
  }
  const claValue& ValueOf(qsizetype i) const {
    const size_t at = size_t(i);
    if (at >= mBaseCount) return mEntries[at - mBaseCount].value;
    if (!mWritten.empty()) {
      const WrittenWord& w = mWritten[at >> 6];
      const quint64 bit = quint64(1) << (at & 63);
      if (w.bits & bit) return mWrittenValues[w.before + size_t(std::popcount(w.bits & (bit - 1)))];
    }
    return mBaseEntries[at].value;
  }
  // The value at i to be written: a shared entry's value becomes the store's own first.
  claValue& ValueForWrite(qsizetype i);
  // Writes `v` at i; a shared entry given a value identical to the table's stays shared.
  void PutAt(qsizetype i, claValue v);
  // Every entry into mEntries, the table's shared ones too, before an entry of them leaves its place.
  void OwnAllEntries();
  qsizetype Find(QStringView key) const;
  qsizetype Find(QStringView prefix, QStringView name) const;
  qsizetype Find(claPropertyKey key) const { return FindName(key.Name()); }
  qsizetype FindName(const claKeyName* name) const;
  qsizetype FindFolded(QStringView folded, size_t hash) const;
  const claValue& ValueRefOtherwise(QStringView key) const;  // a variant set active, or absent
  [[noreturn]] void ThrowNoEntry(qsizetype i) const;
  claPropertyJournal& Journal() const;  // the owner's journal; throws when it has none
  qsizetype Insert(NameRef name, claValue value);  // a key the store does not hold yet
  // A kind table's entries, shared, for the empty store's, with room for `room` entries in all.
  void ShareTableEntries(const std::shared_ptr<const std::vector<Entry>>& table, size_t room);
  std::vector<qint32>& OwnSlots();  // the index, made the store's own before it changes
  void RebuildIndex(size_t slots);
  void ShareIndex();  // the index of the store's own, exchanged for an identical one held already
  void AssignAt(qsizetype i, const claValue& v);
  // The record reader.
  void LoadEntry(claBinaryStream& stream, bool design, qsizetype& hint);
  qint32 LoadExpectedEntries(claBinaryStream& stream, qsizetype& hint, qint32 most);
  void SaveEntry(claBinaryStream& stream, const claKeyName* key, const claValue& v, bool design) const {
    SaveEntry(stream, key, v, design, mDesignValueCritical);
  }
  static void SaveEntry(claBinaryStream& stream, const claKeyName* key, const claValue& v, bool design,
                        const QHash<QString, QString>& critical);
  void NoteWrite(bool tree);
  // A write changed what the store holds.
  void Changed(bool place = false) {
    ++mGeneration;
    if (!place) ++mSettingsGeneration;
    if (mWrites) ++*mWrites;
  }

  // The entries of the table the store was made from, shared by every store of the kind, and the
  // store's own entries after them. Written entries of the shared part keep their place there: a
  // bit in mWritten marks each, and its value is the store's own, in mWrittenValues in entry order.
  struct WrittenWord {
    quint64 bits = 0;
    quint32 before = 0;  // written entries in the words before this one
  };
  std::shared_ptr<const std::vector<Entry>> mBase;
  const Entry* mBaseEntries = nullptr;  // mBase's, held by it
  size_t mBaseCount = 0;
  std::vector<WrittenWord> mWritten;     // empty until the first write of a shared entry
  std::vector<claValue> mWrittenValues;
  std::vector<Entry> mEntries;
  // Open addressing by folded key: indexes into mEntries, -1 where free; a power of two in size.
  // Shared with the table the store was made from while the store holds just the table's keys,
  // which is what nearly every store of a project does: one index, in the cache, for all of them.
  std::shared_ptr<const std::vector<qint32>> mSlots;
  QHash<QString, claValue> mDesignValues;           // folded key -> design default
  QHash<QString, QString> mDesignValueCritical;     // folded key -> key as registered
  // The table whose keys the store holds, every one where the table put it, or none.
  const claPropertyTable* mTable = nullptr;
  claPropertyJournalOwner* mOwner = nullptr;        // not owned
  bool mModified = false;
  std::shared_ptr<quint64> mWrites;  // see CountWritesIn
  quint64 mGeneration = 0;
  quint64 mSettingsGeneration = 0;
  quint64 mTreeKeyStamp = 0;
  qint32 mExpectedEntries = 0;  // see ExpectRecord; until the next Load

 public:
  // A store's record frozen as it stood: Save writes the bytes the store's Save wrote then. It
  // holds the store's entries as values (texts implicitly shared, the kind table's entries by one
  // reference), never the store, so the store may go or change meanwhile; its own written values
  // and entries are all it allocates. Made on the store's thread, then used by one thread at a time.
  class Frozen {
   public:
    Frozen() = default;
    void Save(claBinaryStream& stream, bool design) const;

   private:
    friend class claDynamicVariables;
    std::shared_ptr<const std::vector<Entry>> mBase;
    size_t mBaseCount = 0;
    std::vector<WrittenWord> mWritten;
    std::vector<claValue> mWrittenValues;
    std::vector<Entry> mEntries;
    QHash<QString, QString> mDesignValueCritical;
  };
};

// Sets a thread's variant set for a scope and restores the previous one, also on an exception.
class claVarSetScope {
 public:
  explicit claVarSetScope(qint64 set) : mPrevious(claDynamicVariables::VarSet()) {
    claDynamicVariables::SetVarSet(set);
  }
  ~claVarSetScope() { claDynamicVariables::SetVarSet(mPrevious); }
  claVarSetScope(const claVarSetScope&) = delete;
  claVarSetScope& operator=(const claVarSetScope&) = delete;

 private:
  qint64 mPrevious;
};
