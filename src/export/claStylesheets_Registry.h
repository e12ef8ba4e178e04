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
  struct PlainName {
    QString prefix;
    const NameEntry* name = nullptr;
    bool inRule = false;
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
    QVarLengthArray<PlainName, 1> plainNames;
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
    template <class Match> V* Find(size_t hash, Match match) const {
      const quint32 number = mIndex.Find(hash, [&](quint32 n) { return match(*mValues[n - 1]); });
      return number ? mValues[number - 1] : nullptr;
    }
    size_t Size() const { return mValues.size(); }
    // `value` must not be in the index yet.
    void Insert(size_t hash, V* value) {
      mValues.push_back(value);
      mIndex.Insert(hash, quint32(mValues.size()));
    }

   private:
    claNumberIndex mIndex;
    std::vector<V*> mValues;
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
  const NameEntry& ChooseName(qint64 ownerId, const QString& prefix, TextEntry& entry);
  // The name `candidate` for `entry` if it is free or already the entry's, else null; a free name is
  // taken (moved from `candidate`).
  const NameEntry* TakeName(QString&& candidate, const TextEntry& entry);
  void Register(const NameEntry& selector, TextEntry& entry, qint64 mq);

  // The digests of earlier runs' blocks, taken from claBuildCaches with the first new block and
  // given back when the registry goes; null where none was taken or the caches are off.
  std::unique_ptr<claStyleDigestMemo> mDigests;
  quint64 mDigestsEpoch = 0;
  bool mDigestsAsked = false;
  // Entries never move, so the index and the rule order may point at them.
  TextStore mTextStore;  // before the entries, which it outlives
  Pool<TextEntry> mTexts;
  HashIndex<TextEntry> mTextIndex;                // exact text -> its entry
  std::array<SameDataSlot, 64> mSameData{};       // see SameData
  std::vector<const TextEntry*> mRules;           // entries with a shared rule, creation order
  std::vector<claStylesheet> mPseudoRules;        // state selectors, group order
  QSet<QString> mStateRuleNames;                  // the names that have rules in mPseudoRules
  Pool<NameEntry> mNames;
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
