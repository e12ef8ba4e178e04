#pragma once

#include <atomic>

#include "claLiteralKey.h"
#include "claValue.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

class claBinaryStream;
class claPropertyJournal;
class claPropertyJournalOwner;

// The typed key/value store in which every model object keeps its settings.
//
// Keys compare without regard to letter case but keep the case they were first stored with.
// Entries enumerate in insertion order, so records written from the same store are byte-identical
// from run to run. Reading an absent key through Value() is an error: owners register a default
// for every key they read (SetDefault) before a record is loaded over them.
//
// While a responsive variant set S is active (VarSet() != 0), the entry "S_key" overrides "key"
// for Value() and ValueXXX(). The active set is per thread, so a build's set 0 never leaks into
// the editor and the editor's set never into a build.
class claDynamicVariables {
  friend class claOwnerDefaults;

 public:
  explicit claDynamicVariables(claPropertyJournalOwner* owner = nullptr);
  ~claDynamicVariables();
  claDynamicVariables(const claDynamicVariables&) = delete;
  claDynamicVariables& operator=(const claDynamicVariables&) = delete;

  // Every call below that takes a key also takes a string literal (u"Key") as it stands. The code
  // names keys by literal nearly always, and a literal turned into a QStringView at run time is
  // measured character by character first: millions of times a load and an export, a few percent
  // of either. A literal's length is known where it is written.
  template <qsizetype N>
  static QStringView KeyOf(const char16_t (&literal)[N]) {
    Q_ASSERT(QtPrivate::qustrlen(literal) == N - 1);  // a literal, not a buffer with text in front
    return QStringView(literal, N - 1);
  }
  template <qsizetype N> bool HasKey(const char16_t (&key)[N]) const { return HasKey(KeyOf(key)); }
  template <qsizetype N> claValue Lookup(const char16_t (&key)[N], const claValue& fallback) const {
    return Lookup(KeyOf(key), fallback);
  }
  template <qsizetype N> const claValue* Get(const char16_t (&key)[N]) const { return Get(KeyOf(key)); }
  template <qsizetype N> void Assign(const char16_t (&key)[N], const claValue& v) { Assign(KeyOf(key), v); }
  template <qsizetype N> void SetDefault(const char16_t (&key)[N], const claValue& v) { SetDefault(KeyOf(key), v); }
  template <qsizetype N> void SetDesign(const char16_t (&key)[N], const claValue& v, bool critical) {
    SetDesign(KeyOf(key), v, critical);
  }

  // --- The plain dictionary: the key itself, no variant-set rule, no undo, Modified unchanged.
  qsizetype Count() const { return mReplayed >= 0 ? mReplayed : static_cast<qsizetype>(mEntries.size()); }
  // Asks the processor to bring the store and its entries' lines from `first` on, at most `lines`
  // of them, into its cache ahead of a burst of reads. A site's records far outgrow the cache, and
  // an export reads dozens of values of each one in an order no prefetcher can guess: started a
  // record or two ahead, the wait for memory overlaps the work. The requests for a record of
  // dozens of lines, made at once, wait on one another; made in parts, they do not.
  void PrefetchLines(size_t first, size_t lines) const;
  // Asks for the one entry where this thread found `key` last, in whichever store: a walk that
  // reads a key or two of each of thousands of records (an area's height, its latest date) would
  // otherwise wait on memory for every one of them. Does nothing for a key not read before.
  void PrefetchValue(claLiteralKey key) const;
  // Makes room for `entries` entries at once. An owner whose defaults run to hundreds of keys
  // would otherwise move the whole list at every doubling, for every record a project loads.
  void Reserve(qsizetype entries);
  // In the header: a reader that walks every entry of a record (a memo telling records apart)
  // makes hundreds of these reads per record, where a call each would cost more than the read.
  const QString& Key(qsizetype i) const {
    if (i < 0 || i >= Count()) [[unlikely]] ThrowNoEntry(i);
    return mEntries[size_t(i)].key->text;
  }
  const claValue& ValueAt(qsizetype i) const {
    if (i < 0 || i >= Count()) [[unlikely]] ThrowNoEntry(i);
    return mEntries[size_t(i)].value;
  }
  bool HasKey(QStringView key) const { return Find(key) >= 0; }
  claValue Lookup(QStringView key, const claValue& fallback) const;
  // The key's value in place, or null when the store has no such key; valid until the next write.
  const claValue* Get(QStringView key) const {
    const qsizetype i = Find(key);
    return i < 0 ? nullptr : &mEntries[size_t(i)].value;
  }
  void Remove(QStringView key);
  void Assign(QStringView key, const claValue& v);  // the plain assignment of loaders and repairs
  QStringList Keys() const;
  void Clear();

  // --- The store's own operations.
  // Each read comes in these forms. A literal key (claLiteralKey) is found again by where its text
  // lies alone, which is most of the reads of an export. Any other text is looked at too, at every
  // read: a buffer can hold other text at the same address later. (Those are templates only so
  // that a literal, which converts to either, takes the literal's form.) A character array the
  // program can write goes the way of other text.
  // The variant-set rule applies; an absent key throws.
  claValue Value(claLiteralKey key) const { return ValueRef(key); }
  template <class = void> claValue Value(QStringView key) const { return ValueRef(key); }
  template <qsizetype N> claValue Value(char16_t (&key)[N]) const { return Value(QStringView(key)); }
  claValue Value(const claPrefixedKey& key) const { return ValueRef(key); }
  // The same value in place, valid until the next write: the typed reads below take their value
  // from it without copying the variant, which an export does for dozens of keys of every item.
  const claValue& ValueRef(claLiteralKey key) const;
  template <class = void> const claValue& ValueRef(QStringView key) const { return ValueRefOfText(key); }
  template <qsizetype N> const claValue& ValueRef(char16_t (&key)[N]) const { return ValueRef(QStringView(key)); }
  const claValue& ValueRef(const claPrefixedKey& key) const {
    return key.IsLiteral() ? ValueRef(key.Literal()) : ValueRefOfText(key.View());
  }
 private:
  struct KeyName;

 public:
  // Keys an owner registers one after the other (a part's four sides), named once for the whole
  // program: a function-local static, made on first use. Immutable once made.
  template <size_t N>
  class KeyRun {
   public:
    explicit KeyRun(const std::array<claLiteralKey, N>& keys) : mKeys(keys) {
      for (size_t i = 0; i < N; ++i) mNames[i] = InternShared(keys[i].View());
    }

   private:
    friend class claDynamicVariables;
    std::array<claLiteralKey, N> mKeys;
    std::array<const KeyName*, N> mNames;
  };
  // The values of the run's keys in place, as ValueRef gives each (the variant-set rule; an
  // absent key throws), valid until the next write. Where the record holds the keys one after
  // the other, as its owner registered them, one look for the first finds them all: an export reads
  // a part's sides of every item, where a look each would cost several times as much.
  template <size_t N>
  std::array<const claValue*, N> ValueRefs(const KeyRun<N>& run) const {
    std::array<const claValue*, N> values;
    if (!TryValueRefs(run, values))
      for (size_t i = 0; i < N; ++i) values[i] = &ValueRef(run.mKeys[i]);
    return values;
  }
  // The same when the record holds the keys in order; false otherwise, for a reader that then reads
  // the keys it needs one by one. (The first key's read then teaches the store where it lies.)
  template <size_t N>
  bool TryValueRefs(const KeyRun<N>& run, std::array<const claValue*, N>& values) const {
    return ValueRefsInOrder(run.mKeys[0], run.mNames.data(), N, values.data());
  }
  // The run's values for a reader that needs some of them only: all in one look where the record
  // holds them in order (TryValueRefs), else each as ValueRef gives it when it is asked for. Valid
  // until the store's next write.
  template <size_t N>
  class RunValues {
   public:
    RunValues(const claDynamicVariables& store, const KeyRun<N>& run)
        : mStore(store), mRun(run), mInOrder(store.TryValueRefs(run, mValues)) {}
    const claValue& operator[](size_t i) const { return mInOrder ? *mValues[i] : mStore.ValueRef(mRun.mKeys[i]); }

   private:
    const claDynamicVariables& mStore;
    const KeyRun<N>& mRun;
    std::array<const claValue*, N> mValues;
    bool mInOrder;
  };
  void ValueXXX(QStringView key, const claValue& v);
  bool HasKeyVs(QStringView key) const;
  void RemoveVs(QStringView key);
  // The editing path: records the entry before and after in the project's undo journal.
  void SetValue(QStringView key, const claValue& v);
  void SetDefault(QStringView key, const claValue& v);
  // The same for the key `prefix` + `name` (a part's setting), which is joined only when the
  // store has to look it up: an owner's registrations nearly always meet the entry expected next.
  void SetDefault(QStringView prefix, QStringView name, const claValue& v);
  // In a copy whose owner registers its keys again over the copied entries: takes `key` as
  // registered when it is the entry expected next, as SetDefault and SetDesign would, so that the
  // owner need not make a default only to have it ignored. False otherwise: register it as usual.
  bool ConfirmCopied(QStringView key);
  void SetDesign(QStringView key, const claValue& v, bool critical);
  void SetSave(QStringView key, const claDynamicVariables& source, QStringView sourceKey);
  void CopyValuesToDyn(claDynamicVariables* target) const;
  // Who registers its keys over a copy. `SameConstructor`: an owner of this store's owner's own
  // class, whose constructor registers the same keys whatever it is given; the copy then holds
  // every one of them already, as long as none left this store, and its registrations are taken as
  // met without a look at a key. The owner ends them with EndCopyRegistrations.
  enum class CopyOwner { Other, SameConstructor };
  std::unique_ptr<claDynamicVariables> Duplicate(claPropertyJournalOwner* owner,
                                                 CopyOwner registers = CopyOwner::Other) const;
  // The copy's owner is built: registrations from now on are looked at again.
  void EndCopyRegistrations() { mRegistrationsMet = false; }
  // A copy made for CopyOwner::SameConstructor holds every key its owner's constructor registers,
  // where they were, so that the registrations change nothing (Duplicate tells).
  bool RegistrationsMet() const { return mRegistrationsMet; }

  // Typed reads through Value() (variant-set rule), in the same forms.
#define CLA_TYPED_READ(Type, Name, Convert)                                                        \
  Type Name(claLiteralKey key) const { return ValueRef(key).Convert(); }                           \
  template <class = void> Type Name(QStringView key) const { return ValueRefOfText(key).Convert(); } \
  template <qsizetype N> Type Name(char16_t (&key)[N]) const { return ValueRefOfText(QStringView(key)).Convert(); } \
  Type Name(const claPrefixedKey& key) const { return ValueRef(key).Convert(); }
  CLA_TYPED_READ(qint64, GetInt, ToInt64)
  CLA_TYPED_READ(double, GetDouble, ToDouble)
  CLA_TYPED_READ(bool, GetBool, ToBoolean)
  CLA_TYPED_READ(QString, GetString, ToString)
  CLA_TYPED_READ(QByteArray, GetBytes, ToBytes)
  CLA_TYPED_READ(claColor, GetColor, ToColor)
  CLA_TYPED_READ(claDate, GetDate, ToDate)
#undef CLA_TYPED_READ

  // --- The binary record.
  void Save(claBinaryStream& stream, bool design) const;
  void Load(claBinaryStream& stream, bool design);
  void SaveValue(claBinaryStream& stream, QStringView key, bool design) const;
  // The entry of `key` as it is written, holding `value` instead of the stored one (an undo
  // journal records the value before a change this way). The key must be present.
  void SaveValue(claBinaryStream& stream, QStringView key, const claValue& value, bool design) const;
  void LoadValue(claBinaryStream& stream, bool design);
  QByteArray Serialize(bool design) const;
  void DeSerialize(const QByteArray& bytes, bool design);

  // --- State.
  // The document the store belongs to, whose journal records its edits; none for a free store.
  claPropertyJournalOwner* Owner() const { return mOwner; }
  void SetOwner(claPropertyJournalOwner* owner) { mOwner = owner; }
  bool Modified() const { return mModified; }
  // Changes with every write to the store, so that a reader can keep what it derived from it.
  quint64 Generation() const { return mGeneration; }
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
  QStringList DesignValueCriticalKeys() const;

  // The active responsive variant set of this thread; 0 when none is.
  static qint64 VarSet();
  static void SetVarSet(qint64 set);
  static QString OverrideKey(qint64 set, QStringView key);

  // Record tags.
  enum Tag : qint32 { TagInteger = 2, TagDouble = 5, TagDate = 7, TagString = 8, TagBoolean = 11,
                      TagColor = 16, TagColorAlpha = 99 };

  static QString FoldKey(QStringView key);

 private:
  // One per distinct key text in the process, shared by every store that holds the key and never
  // freed: an entry keeps a pointer instead of its own copies of the text, the folded text and
  // the bytes the record holds. Immutable once made, so threads read it without a lock.
  struct KeyName {
    QString text;       // as first stored
    QString folded;     // what keys compare by
    size_t hash = 0;    // of folded, with the process's seed
    QByteArray record;  // the key as a record holds it: length byte and UTF-8 bytes
    bool cut = false;   // longer than a record holds: the record has a shortened form
    bool tree = false;  // one of the keys the page tree is made of (claTreeKeyWrites)
  };
  struct KeyTable;
  struct Entry {
    const KeyName* key;
    claValue value;
  };
  struct Defaults;
  struct ReadSnapshot;
  static const KeyName* Intern(QStringView key);
  static const KeyName* InternShared(QStringView key);
  static const KeyName* InternUtf8(QByteArrayView utf8);
  qsizetype Find(QStringView key) const;
  // Find for the reads of the store's own file, where it is inlined: a key found by its address
  // takes a handful of loads, which a call from one exported function to the next would outweigh.
  // A key met first goes the way of FindByText, which folds and hashes it.
  inline qsizetype Locate(QStringView key) const;
  // Locate's rarer ways, called from the store's own file only: the key's entry by its name, kept
  // in `last` when found; and by its text.
  Q_DECL_HIDDEN qsizetype FindNameFrom(const KeyName* name, quint32& last) const;
  Q_DECL_HIDDEN qsizetype FindByText(QStringView key) const;
  // ValueRefs where no variant set is active and the store holds the `n` names one after the
  // other from where this thread found `first` last; false (and `values` untouched) otherwise.
  bool ValueRefsInOrder(claLiteralKey first, const KeyName* const* names, size_t n, const claValue** values) const;
  // ValueRef of any text but a literal.
  const claValue& ValueRefOfText(QStringView key) const;
  // ValueRef when a variant set is active or the key is absent (which throws).
  Q_DECL_HIDDEN const claValue& ValueRefOtherwise(QStringView key) const;
  [[noreturn]] void ThrowNoEntry(qsizetype i) const;
  claPropertyJournal& Journal() const;  // the owner's journal; throws when it has none
  inline qsizetype FindName(const KeyName* name) const;  // defined and used in the store's file only
  qsizetype Insert(const KeyName* name, claValue value);  // a key the store does not hold yet
  void RebuildIndex(size_t slots);
  void LoadEntry(claBinaryStream& stream, bool design, qsizetype& hint);
  qint32 LoadExpectedEntries(claBinaryStream& stream, qsizetype& hint, qint32 most);
  void SaveEntry(claBinaryStream& stream, const Entry& e, bool design) const;
  // While the store replays adopted defaults: the next adopted entry, confirmed with `v` as this
  // owner's own first registration of `key`; null when `key` is not the one the defaults hold next.
  Entry* ReplayNext(QStringView key, const claValue& v);
  // The replayed or confirmed entry `prefix` + `name` expected next, taken as registered; else
  // whether it is one of the few registered just before (a part registering again a key its owner
  // preset), which is there already. False when neither: the caller registers the joined key.
  bool RegisterJoined(QStringView prefix, QStringView name, const claValue& v);
  // Ends a replay: the adopted entries this owner did not register are dropped, which leaves the
  // store exactly as the owner's registrations alone would have made it.
  void Settle();
  void NoteWrite(bool tree);
  // A write changed what the store holds.
  void Changed() {
    ++mGeneration;
    if (mWrites) ++*mWrites;
  }

  std::vector<Entry> mEntries;
  // While the store replays an earlier owner's defaults (claOwnerDefaults): how many of mEntries this
  // owner has registered; only those exist for readers, the rest wait to be confirmed or dropped.
  // Below -1 in a copy, the entry its owner registers next (Duplicate); else -1. Kept beside the
  // entries: every read looks at both.
  qsizetype mReplayed = -1;
  // Open addressing by folded key: indexes into mEntries, -1 where free; a power of two in size.
  std::vector<qint32> mSlots;
  QHash<QString, claValue> mDesignValues;           // folded key -> design default
  QHash<QString, QString> mDesignValueCritical;     // folded key -> key as registered
  claPropertyJournalOwner* mOwner = nullptr;        // not owned
  // A copy for an owner of the source's own kind (CopyOwner::SameConstructor): every key its
  // owner's constructor registers is here, so a registration changes nothing.
  bool mRegistrationsMet = false;
  // An entry has left the store since its owner registered its keys: a copy of it may lack one.
  bool mLostEntry = false;
  // Made while a file is read, from what the first owner of its kind in the file registered
  // (claOwnerDefaults::ReadScope): its owner's constructor finds its registrations met.
  bool mFromReadSnapshot = false;
  bool mModified = false;
  std::shared_ptr<quint64> mWrites;  // see CountWritesIn
  quint64 mGeneration = 0;
  quint64 mTreeKeyStamp = 0;
};

// The defaults of one kind of owner (a page, an area, an item type), shared by all of its stores.
//
// Every owner registers its full table of defaults in its own store before a record is read over
// them; a project of thousands of owners would build the same few hundred entries thousands of
// times. Adopt() hands a new, empty store the entries the last owner of the kind ended with; the
// owner's constructor then registers its keys as always, and each registration that meets the
// entry expected next only confirms it (and its value). Learn() ends the construction: adopted
// entries the owner did not register are dropped, so the store always ends exactly as the
// registrations alone would have made it, in the same order, with the same values and generation.
// An owner whose registrations leave the adopted order settles at that point and goes on the
// ordinary way. Owners are made on the main thread and on jobs.
//
// A file's reader makes every owner of a kind by the same constructor call and reads its record
// over it. While a ReadScope is open on the thread, a kind made `Alike` keeps the first such
// owner's store as its constructor left it, and every later one made into an empty store starts
// as a copy of that with its registrations met (as a copy for an owner of the same kind does):
// its constructor still builds its parts and makes its assignments, but registers nothing. Within
// one file the registrations are the same for each: nothing they depend on (the language, the
// file's version) changes while it is read.
class claOwnerDefaults {
 public:
  // Whether every owner of the kind a file's reader makes is made by one and the same call.
  enum class Made { Variously, Alike };
  explicit claOwnerDefaults(Made made = Made::Variously);
  ~claOwnerDefaults();
  claOwnerDefaults(const claOwnerDefaults&) = delete;
  claOwnerDefaults& operator=(const claOwnerDefaults&) = delete;

  void Adopt(claDynamicVariables& store) const;
  void Learn(claDynamicVariables& store);

  // The reading of one file on this thread; scopes nest (the inner one is in force).
  class ReadScope {
   public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

   private:
    friend class claOwnerDefaults;
    struct Kind;
    Kind& KindOf(const claOwnerDefaults* kind);
    std::vector<std::unique_ptr<Kind>> mKinds;  // a handful: pages, areas, item types
    ReadScope* mOuter;
  };

 private:
  mutable std::mutex mLock;
  std::shared_ptr<const claDynamicVariables::Defaults> mDefaults;
  const Made mMade;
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
