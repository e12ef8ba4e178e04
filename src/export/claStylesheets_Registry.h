#pragma once

// The tables of claStylesheets, for its own source files only.
#include "claNumberIndex.h"
#include "claStyleDigestMemo.h"
#include "claStylesheet.h"
#include "claStylesheets.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <memory>
#include <new>
#include <vector>

struct claStylesheets::Registry {
  explicit Registry(claStylesheets& owner) : mOwner(owner) {}
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  QString AddStyle(qint64 ownerId, const QString& prefix, QString block);
  void AddPseudoStyle(const QString& state, const QString& block);
  QString AddPseudoStyleDone(qint64 ownerId, const QString& prefix);
  void AddStyleMq(const QString& block);
  QString AddStyleMqDone(qint64 ownerId, const QString& prefix);
  QString ExportStyle() const;
  QByteArray ExportStyleUtf8() const;
  qsizetype RuleCount() const { return qsizetype(mRules.size() + mPseudoRules.size()); }

  // HashOf for the text whose index key is `key`, from the digests of earlier runs when they hold it,
  // or from the journal being committed when it made the text's.
  HashPart Digest(size_t key, const QString& text, qsizetype& lineBreaks);
  void TakeDigests();
  const claStyleJournal* mCommitting = nullptr;  // while Commit replays it
  const HandedBlock* mHanded = nullptr;          // while Commit replays an AddStyle
  // The hand-over for `text`, or null.
  const HandedBlock* HandedFor(QStringView text) const {
    return mHanded && mHanded->data == text.data() && mHanded->size == text.size() ? mHanded : nullptr;
  }
  static size_t TextKey(QStringView text);
  // A second hash of a text, of other constants than its index key's: with the key, the 128 bits
  // by which claStyleDigestMemo knows a text.
  static quint64 CheckHash(QStringView text);

  claStylesheets& mOwner;  // for HashText

  struct TextEntry;
  // A class name that is taken, and the text it stands for. Names lie in a pool and never move: a
  // text's names and its rule's selectors point at them, so that registering a text copies no name.
  struct NameEntry {
    QString name;
    const TextEntry* owner = nullptr;
  };
  // The names of a text are a list that only grows at its end, so that journals on the pages'
  // threads walk it while a commit adds to it: a name is linked in once it is whole.
  struct PlainName {
    QString prefix;
    const NameEntry* name = nullptr;
    bool inRule = false;  // the committing thread's alone
    std::atomic<PlainName*> next{nullptr};
  };
  // What only some rules have: more than one selector, a media query besides the base one.
  struct RareRuleParts {
    std::vector<const NameEntry*> moreSelectors;
    std::vector<qint64> otherMq;
  };
  // What the registry knows of one exact text: its hash, the names it won outright (prefix + hash)
  // per prefix, which stay valid whatever the owner id, and its shared rule once it has one. `inRule`
  // tells that the name already selects the text's rule, so a repeated registration needs no
  // further work. A site holds thousands of distinct blocks: everything that almost every text has
  // (one prefix, one selector, the base media query) is held inline, and only the rare second
  // prefix, selector or media query allocates, so the registry stays small and quick to build.
  struct TextEntry {
    // The exact text; shares the caller's data where others hold it too (a literal, a kept string)
    // and it has no great room to spare, else lies in the registry's own text store.
    QString text;
    HashPart hash;
    // The shared rule: its block is `text`.
    bool hasRule = false;
    bool inBaseMq = false;           // media query 0, the one that is written
    qsizetype lineBreaks = 0;        // of `text`, counted with its hash for the stylesheet's size
    PlainName firstPlainName;                     // the one nearly every text has
    std::atomic<PlainName*> plainNames{nullptr};  // the first of the list, once there is one
    const NameEntry* firstSelector = nullptr;
    std::unique_ptr<RareRuleParts> rare;
  };
  // Objects made one after another and kept until the registry goes: they lie in chunks, so that
  // they never move and a chunk holds many of them, and the chunks are freed whole. An object is
  // made where it is added, so a new chunk's memory is first touched by the object that fills it.
  template <class T> class Pool {
   public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
      for (size_t c = 0; c < mChunks.size(); ++c) {
        const qsizetype count = c + 1 == mChunks.size() ? mUsed : Capacity(c);
        const auto object = [&](qsizetype k) { return std::launder(reinterpret_cast<T*>(&mChunks[c][size_t(k)])); };
        for (qsizetype k = 0; k < count; ++k) object(k)->~T();
      }
    }
    T& Add() {
      if (mChunks.empty() || mUsed == Capacity(mChunks.size() - 1)) {
        mChunks.push_back(std::make_unique_for_overwrite<Storage[]>(size_t(Capacity(mChunks.size()))));
        mUsed = 0;
      }
      T* made = new (&mChunks.back()[size_t(mUsed)]) T();
      ++mUsed;
      return *made;
    }

   private:
    struct alignas(T) Storage {
      unsigned char bytes[sizeof(T)];
    };
    // 16, 32, ... up to 512 objects a chunk.
    static qsizetype Capacity(size_t chunk) { return qsizetype(16) << std::min<size_t>(chunk, 5); }
    std::vector<std::unique_ptr<Storage[]>> mChunks;
    qsizetype mUsed = 0;
  };
  // Copies of texts, one after another in large blocks, as strings over that data: the registry
  // keeps thousands of blocks, which cost neither an allocation each nor a free at the end.
  class TextStore {
   public:
    QString Keep(QStringView text);

   private:
    std::vector<std::unique_ptr<char16_t[]>> mBlocks;
    char16_t* mAt = nullptr;
    qsizetype mLeft = 0;
  };
  // An open-addressing index that keeps each key's hash beside its value: a probe reads a key's
  // characters only when the hashes match, and growing moves no key. A run registers a block for
  // every item, nearly all of them new; an index that compared and rehashed by the keys' text would
  // visit the text of older blocks, long out of the cache on a large page, at every probe and growth.
  // The slots hold the hash and the value's number (claNumberIndex), so that the index of a large page,
  // which every new block probes at a place of its own, takes half the cache; the values
  // themselves, in the order they came, are looked at only where the hashes match.
  template <class V> class HashIndex {
   public:
    HashIndex() = default;
    HashIndex(const HashIndex&) = delete;
    HashIndex& operator=(const HashIndex&) = delete;
    // Any thread, beside the one that inserts: what it finds was whole when it was inserted.
    template <class Match> V* Find(size_t hash, Match match) const {
      const Table* table = mTable.load(std::memory_order_acquire);
      if (!table) return nullptr;
      const quint32 tag = quint32(hash);
      const size_t mask = table->size - 1;
      for (size_t at = tag & mask;; at = (at + 1) & mask) {
        const quint64 slot = table->slots[at].load(std::memory_order_acquire);
        const quint32 number = quint32(slot >> 32);
        if (!number) return nullptr;
        if (quint32(slot) == tag) {
          V* value = ValueOf(number);
          if (match(*value)) return value;
        }
      }
    }
    size_t Size() const { return mCount.load(std::memory_order_acquire); }
    // `value` must not be in the index yet. One thread at a time.
    void Insert(size_t hash, V* value) {
      const size_t number = mCount.load(std::memory_order_relaxed) + 1;
      size_t chunk = 0, offset = 0;
      Place(number, chunk, offset);
      if (!mValues[chunk]) mValues[chunk] = std::make_unique<V*[]>(ChunkCapacity(chunk));
      mValues[chunk][offset] = value;
      Table* table = mTable.load(std::memory_order_relaxed);
      if (!table || (table->size < kDenseFrom ? number * 2 > table->size : number * 4 > table->size * 3))
        table = Grow(table);
      Put(*table, quint32(hash), quint32(number), std::memory_order_release);
      mCount.store(number, std::memory_order_release);
    }

   private:
    // Slots of the tag (low half) and the value's number (high half, from 1; 0 where free). A
    // table that is outgrown stays, as it was, for a search that began in it: it is freed with
    // the index, and the tables before the last one take less room than it.
    struct Table {
      explicit Table(size_t count) : size(count), slots(std::make_unique<std::atomic<quint64>[]>(count)) {}
      size_t size;
      std::unique_ptr<std::atomic<quint64>[]> slots;
    };
    static void Put(Table& table, quint32 tag, quint32 number, std::memory_order order) {
      const size_t mask = table.size - 1;
      size_t at = tag & mask;
      while (table.slots[at].load(std::memory_order_relaxed) >> 32) at = (at + 1) & mask;
      table.slots[at].store(quint64(number) << 32 | tag, order);
    }
    Table* Grow(const Table* old) {
      auto grown = std::make_unique<Table>(old ? old->size * 2 : 64);
      if (old)
        for (size_t k = 0; k < old->size; ++k)
          if (const quint64 slot = old->slots[k].load(std::memory_order_relaxed); slot >> 32)
            Put(*grown, quint32(slot), quint32(slot >> 32), std::memory_order_relaxed);
      mTables.push_back(std::move(grown));
      mTable.store(mTables.back().get(), std::memory_order_release);
      return mTables.back().get();
    }
    // The values, by number, in chunks of 64, 128, 256 ... that never move.
    static size_t ChunkCapacity(size_t chunk) { return size_t(64) << chunk; }
    static void Place(size_t number, size_t& chunk, size_t& offset) {
      const size_t k = number - 1;
      chunk = size_t(std::bit_width(k / 64 + 1)) - 1;
      offset = k - 64 * ((size_t(1) << chunk) - 1);
    }
    V* ValueOf(quint32 number) const {
      size_t chunk = 0, offset = 0;
      Place(number, chunk, offset);
      return mValues[chunk][offset];
    }
    static constexpr size_t kDenseFrom = 16384;  // slots, 128 KB: as claNumberIndex
    std::atomic<Table*> mTable{nullptr};
    std::vector<std::unique_ptr<Table>> mTables;  // the inserting thread's
    std::array<std::unique_ptr<V*[]>, 26> mValues;
    std::atomic<size_t> mCount{0};
  };
  // The entry of `text`, made when there is none; `made` tells which.
  TextEntry& Entry(const QString& text, bool* made = nullptr);
  // The entry whose text is `text`'s very data, or null. Most items of a page hand over some block
  // that is a literal or a kept string (a content box, a shape look), and an entry that shares its
  // data holds it, so that no other text can come to lie there: such a block is found without its
  // characters being hashed and compared. A slot keeps the data's place and size beside the entry,
  // so a look that finds another text there reads no entry, long out of the cache on a large page.
  struct SameDataSlot {
    const QChar* data = nullptr;
    qsizetype size = 0;
    TextEntry* entry = nullptr;
  };
  TextEntry* SameData(const QString& text) const {
    const SameDataSlot& slot = mSameData[SameDataSlotOf(text)];
    return slot.data == text.constData() && slot.size == text.size() ? slot.entry : nullptr;
  }
  // SameData for the journals on the pages' threads: the entry alone is kept, and its text tells
  // whether it is the one.
  const TextEntry* SharedSameData(const QString& text) const {
    const TextEntry* entry = mSharedSameData[SameDataSlotOf(text)].load(std::memory_order_acquire);
    return entry && entry->text.constData() == text.constData() && entry->text.size() == text.size() ? entry
                                                                                                     : nullptr;
  }
  static size_t SameDataSlotOf(const QString& text) {
    return size_t((quintptr(text.constData()) >> 4) * 0x9E3779B97F4A7C15ull >> 58);  // of 64
  }
  // The entry that has taken `name`, or null.
  const TextEntry* NameOwner(const QString& name) const;
  // Without a change to the registry, for journals: the entry of `text`, or null; the digest of
  // `text` from the digests of earlier runs, or false.
  const TextEntry* Known(const QString& text) const { return Known(text, TextKey(text)); }
  const TextEntry* Known(const QString& text, size_t key) const;
  bool KnownDigest(QStringView text, quint8 halves[8], qsizetype& lineBreaks) const;
  // The same, given the text's key; `check` is made unless `checked` already.
  bool KnownDigest(QStringView text, size_t key, quint64& check, bool& checked, quint8 halves[8],
                   qsizetype& lineBreaks) const;
  static PlainName* PlainNameOf(TextEntry& entry, const QString& prefix);
  static const PlainName* PlainNameOf(const TextEntry& entry, const QString& prefix) {
    return PlainNameOf(const_cast<TextEntry&>(entry), prefix);
  }
  // Links `name` under `prefix` in at the end of the entry's list, once it is whole.
  void AddPlainName(TextEntry& entry, const QString& prefix, const NameEntry* name);
  const NameEntry& ChooseName(qint64 ownerId, const QString& prefix, TextEntry& entry);
  // The name `candidate` for `entry` if it is free or already the entry's, else null; a free name is
  // taken (moved from `candidate`).
  const NameEntry* TakeName(QString&& candidate, const TextEntry& entry);
  void Register(const NameEntry& selector, TextEntry& entry, qint64 mq);

  // The digests of earlier runs' blocks, taken from claBuildCaches with the first new block and
  // given back when the registry goes; null where none was taken or the caches are off.
  std::unique_ptr<claStyleDigestMemo> mDigests;
  // The digests this run made, added to mDigests when the registry goes: journals on the pages'
  // threads read mDigests while commits make digests. A text's digest is asked for once a run,
  // when its entry is made, so none of them is missed meanwhile.
  struct MadeDigest {
    size_t key;
    quint64 check;
    quint8 halves[8];
    qsizetype lineBreaks;
  };
  std::vector<MadeDigest> mMadeDigests;
  quint64 mDigestsEpoch = 0;
  bool mDigestsAsked = false;
  // Entries never move, so the index and the rule order may point at them.
  TextStore mTextStore;  // before the entries, which it outlives
  Pool<TextEntry> mTexts;
  HashIndex<TextEntry> mTextIndex;                // exact text -> its entry
  std::array<SameDataSlot, 64> mSameData{};       // see SameData
  std::array<std::atomic<const TextEntry*>, 64> mSharedSameData{};  // see SharedSameData
  std::vector<const TextEntry*> mRules;           // entries with a shared rule, creation order
  std::vector<claStylesheet> mPseudoRules;        // state selectors, group order
  QSet<QString> mStateRuleNames;                  // the names that have rules in mPseudoRules
  Pool<NameEntry> mNames;
  Pool<PlainName> mMorePlainNames;  // a text's second and later, where its list points at them
  HashIndex<NameEntry> mNameInUse;                // class name -> the text it stands for
  // The group AddPseudoStyleDone registered last and the entries its texts were found as. The
  // buttons of a site hand over the same group nearly always, the same strings even, and its
  // joined text runs to kilobytes: a repeat is told by its states and blocks, which were the same
  // strings as the ones kept here (held, so that no other text can take their place), without
  // the joined text being made, hashed and compared again. The texts are kept trimmed and as they
  // were handed over (`raw`), so that a repeat handed over alike needs no trimming either.
  // A group named by its plain name under a prefix needs nothing more when it comes again under
  // that prefix: its state rules are written and its blocks without a state select it already.
  struct LastGroup {
    QStringList states, blocks;
    QStringList rawStates, rawBlocks;
    TextEntry* group = nullptr;
    std::vector<TextEntry*> stateless;  // the entry of each block without a state, else null
    QString prefix;                     // held, as the texts are
    const NameEntry* plainName = nullptr;  // the group's plain name under `prefix` once it had it
  };
  // The group being handed over. While its states and blocks are, as handed over, the last
  // group's (`matched` of them so far), nothing is stored; from the first that is not, all of them
  // are stored, trimmed and as handed over.
  struct PendingGroup {
    qsizetype matched = 0;
    bool stored = false;
    QStringList states, blocks, rawStates, rawBlocks;
  };
  void StorePending();
  PendingGroup mPending;
  LastGroup mLastGroup;
  QStringList mLastStyleMq;
};
