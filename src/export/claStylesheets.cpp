#include "claStylesheets_Registry.h"

#include "claBuildCaches.h"
#include "claException.h"
#include "claStyleJournal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

claStylesheets::claStylesheets(claProject* project)
    : mRegistry(std::make_unique<Registry>(*this)), mBase(project) {}

claStylesheets::~claStylesheets() = default;

QString claStylesheets::AddStyle(qint64 ownerId, const QString& prefix, QString block) {
  if (claStyleJournal* journal = OpenJournal()) return journal->AddStyle(ownerId, prefix, std::move(block));
  return mRegistry->AddStyle(ownerId, prefix, std::move(block));
}

void claStylesheets::AddPseudoStyle(const QString& state, const QString& block) {
  if (claStyleJournal* journal = OpenJournal()) return journal->AddPseudoStyle(state, block);
  mRegistry->AddPseudoStyle(state, block);
}

QString claStylesheets::AddPseudoStyleDone(qint64 ownerId, const QString& prefix) {
  if (claStyleJournal* journal = OpenJournal()) return journal->AddPseudoStyleDone(ownerId, prefix);
  return mRegistry->AddPseudoStyleDone(ownerId, prefix);
}

void claStylesheets::AddStyleMq(const QString& block) {
  if (claStyleJournal* journal = OpenJournal()) return journal->AddStyleMq(block);
  mRegistry->AddStyleMq(block);
}

QString claStylesheets::AddStyleMqDone(qint64 ownerId, const QString& prefix) {
  if (claStyleJournal* journal = OpenJournal()) return journal->AddStyleMqDone(ownerId, prefix);
  return mRegistry->AddStyleMqDone(ownerId, prefix);
}

namespace {
// The journal open on the thread, and its registry: pages exported side by side each have theirs.
struct OpenJournal {
  const claStylesheets* registry = nullptr;
  claStyleJournal* journal = nullptr;
};
thread_local OpenJournal tOpen;
}  // namespace

claStyleJournal* claStylesheets::OpenJournal() const { return tOpen.registry == this ? tOpen.journal : nullptr; }

namespace {
// The registry whose CommitHold the thread holds.
thread_local const claStylesheets* tHeld = nullptr;
}  // namespace

claStylesheets::JournalScope::JournalScope(claStylesheets& registry, claStyleJournal& journal) : mRegistry(registry) {
  if (tOpen.journal) throw claException(QStringLiteral("A style journal is open already."));
  if (tHeld == &registry) throw claException(QStringLiteral("A style journal is opened while its registry is held."));
  if (&journal.Registry() != &registry) throw claException(QStringLiteral("The style journal is another registry's."));
  // Once a run: the flag spares every later page the lock.
  if (!registry.mPreparedForJournals.load(std::memory_order_acquire)) {
    const std::lock_guard lock(registry.mCommitLock);
    registry.PrepareForJournals();
  }
  tOpen = {&registry, &journal};
}

claStylesheets::JournalScope::~JournalScope() { tOpen = {}; }

void claStylesheets::PrepareForJournals() {
  mRegistry->TakeDigests();
  mPreparedForJournals.store(true, std::memory_order_release);
}

claStylesheets::CommitHold::CommitHold(claStylesheets& registry) : mRegistry(registry) {
  if (tHeld) throw claException(QStringLiteral("A style registry is held for commits already."));
  mRegistry.mCommitLock.lock();
  tHeld = &registry;
}

claStylesheets::CommitHold::~CommitHold() {
  tHeld = nullptr;
  mRegistry.mCommitLock.unlock();
}

claStylesheets::CommitEnd claStylesheets::Commit(const claStyleJournal& journal) {
  if (&journal.Registry() != this) throw claException(QStringLiteral("The style journal is another registry's."));
  if (OpenJournal()) throw claException(QStringLiteral("A style journal is committed while one is open."));
  std::unique_lock lock(mCommitLock, std::defer_lock);
  if (tHeld != this) lock.lock();
  Registry& r = *mRegistry;
  // Names only ever get taken, never given back: a name that was another text's when the journal
  // asked still is, and only a name that was free then can have been taken since, which none was
  // where the registry holds as many names as then (a page committed right after it was exported).
  const bool namesTaken = r.mNameInUse.Size() != journal.mRegistryNames;
  for (auto it = journal.mTaken.cbegin(); namesTaken && it != journal.mTaken.cend(); ++it) {
    if (const Registry::TextEntry* owner = r.NameOwner(it.key()); owner && owner->text != it.value()) {
      ++mRefusedJournals;
      return CommitEnd::NameTaken;
    }
  }
  r.mCommitting = &journal;
  struct Done {
    Registry& r;
    ~Done() {
      r.mCommitting = nullptr;
      r.mHanded = nullptr;
    }
  } done{r};
  using Kind = claStyleJournal::Call::Kind;
  for (const claStyleJournal::Call& call : journal.mCalls) {
    QString name;
    switch (call.kind) {
      case Kind::Style:
        r.mHanded = &call.handed;
        name = r.AddStyle(call.ownerId, call.first, call.second);
        r.mHanded = nullptr;
        break;
      case Kind::PseudoStyle: r.AddPseudoStyle(call.first, call.second); continue;
      case Kind::PseudoStyleDone: name = r.AddPseudoStyleDone(call.ownerId, call.first); break;
      case Kind::StyleMq: r.AddStyleMq(call.first); continue;
      case Kind::StyleMqDone: name = r.AddStyleMqDone(call.ownerId, call.first); break;
    }
    // The page is written with the journal's answers: a registry that named a block otherwise
    // would leave it without its style.
    if (name != call.answer)
      throw claException(QStringLiteral("The style registry named a block %1 where the page's journal said %2.")
                             .arg(name, call.answer));
  }
  return CommitEnd::Committed;
}

QString claStylesheets::ExportStyle() const { return mRegistry->ExportStyle(); }

QByteArray claStylesheets::ExportStyleUtf8() const { return mRegistry->ExportStyleUtf8(); }

qsizetype claStylesheets::RuleCount() const { return mRegistry->RuleCount(); }

claStylesheets::Registry::~Registry() {
  if (!mDigests) return;
  for (const MadeDigest& made : mMadeDigests) mDigests->Add(made.key, made.check, made.halves, made.lineBreaks);
  claBuildCaches::Shared().GiveBackStyleDigests(std::move(mDigests), mDigestsEpoch);
}

QString claStylesheets::Registry::TextStore::Keep(QStringView text) {
  if (text.isEmpty()) return QString();
  if (text.size() > mLeft) {
    // A text longer than a block gets one of its own.
    constexpr qsizetype kBlock = 16384;
    const qsizetype size = std::max(kBlock, text.size());
    mBlocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(size)));
    mAt = mBlocks.back().get();
    mLeft = size;
  }
  std::memcpy(mAt, text.utf16(), size_t(text.size()) * sizeof(char16_t));
  // Made in place: a call out to fromRawData returns the string through memory that is read back
  // at once.
  QString kept(QString::DataPointer::fromRawData(mAt, text.size()));
  mAt += text.size();
  mLeft -= text.size();
  return kept;
}

namespace {
#if defined(__SIZEOF_INT128__)
// The low and high halves of the full product, folded: every bit of either factor reaches every
// bit of the result.
quint64 Mix(quint64 a, quint64 b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return quint64(product) ^ quint64(product >> 64);
}

quint64 Word64(const char* at) {
  quint64 word;
  std::memcpy(&word, at, 8);
  return word;
}

// The constants of one hash of a text: the lanes' first states and what each step's words are
// mixed with.
struct TextHashConstants {
  quint64 lane[3];
  quint64 mix[4];
};

// A hash of a text's bytes: nearly every item of a page registers a new block of a few hundred
// characters, whose hash is made before it is known to be new. Three lanes take 48 bytes a step,
// each one product deep, so that the lanes' products overlap instead of one waiting on the next as
// in a general hash.
quint64 TextHash(QStringView text, const TextHashConstants& k) {
  const char* at = reinterpret_cast<const char*>(text.utf16());
  const size_t size = size_t(text.size()) * sizeof(char16_t);
  size_t left = size;
  quint64 s0 = k.lane[0], s1 = k.lane[1], s2 = k.lane[2];
  for (; left > 48; left -= 48, at += 48) {
    s0 = Mix(Word64(at) ^ k.mix[0], Word64(at + 8) ^ s0);
    s1 = Mix(Word64(at + 16) ^ k.mix[1], Word64(at + 24) ^ s1);
    s2 = Mix(Word64(at + 32) ^ k.mix[2], Word64(at + 40) ^ s2);
  }
  // The last 1 to 48 bytes: whole 16 bytes, then the final 16 read back from the end (again partly
  // where fewer remain) or, in a text of less than 16 bytes, its bytes with zeros after them.
  quint64 s = s0 ^ s1 ^ s2;
  for (; left > 16; left -= 16, at += 16) s = Mix(Word64(at) ^ k.mix[0], Word64(at + 8) ^ s);
  quint64 x = 0, y = 0;
  if (size >= 16) {
    x = Word64(at + left - 16);
    y = Word64(at + left - 8);
  } else if (size) {
    char tail[16] = {};
    std::memcpy(tail, at, left);
    x = Word64(tail);
    y = Word64(tail + 8);
  }
  s = Mix(x ^ k.mix[1], y ^ s);
  return Mix(s ^ k.mix[2], quint64(size) ^ k.mix[3]);
}

// The key of a text in the index of texts; equal keys are told apart by the texts themselves.
size_t KeyHash(QStringView text) {
  static constexpr TextHashConstants kKey{{0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull},
                                          {0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull, 0x8EBC6AF09C88C6E3ull,
                                           0x589965CC75374CC3ull}};
  return size_t(TextHash(text, kKey));
}
#else
size_t KeyHash(QStringView text) { return qHash(text, QHashSeed::globalSeed()); }
#endif

// The key of a class name in the index of names. A name is short, a prefix and at most 16 hex
// digits (and rarely an owner's number), and made from a digest, not chosen: mixed in 8 bytes a
// step where it is used, it costs a fraction of the general hash and its calls, which every new
// block's name would pay.
size_t NameKey(QStringView name) {
  const char* at = reinterpret_cast<const char*>(name.utf16());
  size_t bytes = size_t(name.size()) * sizeof(char16_t);
  quint64 h = 0x9E3779B97F4A7C15ull * (quint64(bytes) + 1);
  for (; bytes >= 8; bytes -= 8, at += 8) {
    quint64 word;
    std::memcpy(&word, at, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 31;
  }
  if (bytes) {
    quint64 word = 0;
    std::memcpy(&word, at, bytes);
    h = (h ^ word) * 0xC4CEB9FE1A85EC53ull;
  }
  return size_t(h ^ (h >> 32));
}
}  // namespace

#if defined(__SIZEOF_INT128__)
quint64 claStylesheets::Registry::CheckHash(QStringView text) {
  static constexpr TextHashConstants kCheck{{0xB7E151628AED2A6Bull, 0xBF7158809CF4F3C7ull, 0x62E7160F38B4DA56ull},
                                            {0xA784D9045190CFEFull, 0x324E7738926CFBE5ull, 0xF4BF8D8D8C31D763ull,
                                             0xDA06C80ABB1185EBull}};
  return TextHash(text, kCheck);
}
#else
quint64 claStylesheets::Registry::CheckHash(QStringView text) {
  return quint64(qHash(text, size_t(0x9E3779B97F4A7C15ull)));
}
#endif

claStylesheets::Registry::TextEntry& claStylesheets::Registry::Entry(const QString& text, bool* made) {
  // One hash of the text for a known text and a new one alike: most blocks of a page (every item's
  // position) are new, and their text is long enough that hashing it twice shows.
  const HandedBlock* handed = HandedFor(text);
  const size_t key = handed ? handed->key : KeyHash(text);
  if (TextEntry* known = mTextIndex.Find(key, [&text](const TextEntry& e) { return e.text == text; })) {
    if (made) *made = false;
    return *known;
  }
  TextEntry& entry = mTexts.Add();
  // A block built for this registration alone (a buffer no one else holds) is copied to the
  // registry's store, and so is one in a generous buffer: the run keeps thousands of blocks, which
  // then lie close together for the stylesheet and cost no free each at the end, and the caller's
  // buffer goes back to be used, still in the cache, for the next block. Literals and kept strings
  // are shared.
  // A journal's blocks are the journal's, which goes once it is committed.
  if ((text.capacity() > 0 && (text.isDetached() || mCommitting)) || text.capacity() > text.size() + text.size() / 2 + 32)
    entry.text = mTextStore.Keep(text);
  else
    entry.text = text;
  entry.hash = mOwner.HashText(text, Digest(key, text, entry.lineBreaks));
  mTextIndex.Insert(key, &entry);
  if (made) *made = true;
  return entry;
}

size_t claStylesheets::Registry::TextKey(QStringView text) { return KeyHash(text); }

const claStylesheets::Registry::TextEntry* claStylesheets::Registry::Known(const QString& text, size_t key) const {
  return mTextIndex.Find(key, [&text](const TextEntry& e) { return e.text == text; });
}

bool claStylesheets::Registry::KnownDigest(QStringView text, quint8 halves[8], qsizetype& lineBreaks) const {
  quint64 check = 0;
  bool checked = false;
  return KnownDigest(text, KeyHash(text), check, checked, halves, lineBreaks);
}

bool claStylesheets::Registry::KnownDigest(QStringView text, size_t key, quint64& check, bool& checked,
                                           quint8 halves[8], qsizetype& lineBreaks) const {
  if (!mDigests) return false;
  if (!checked) {
    check = CheckHash(text);
    checked = true;
  }
  const claStyleDigestMemo::Known* known = mDigests->Peek(key, check);
  if (!known) return false;
  std::memcpy(halves, known->halves, 8);
  lineBreaks = qsizetype(known->lineBreaks);
  return true;
}

const claStylesheets::Registry::TextEntry* claStylesheets::Registry::NameOwner(const QString& name) const {
  const NameEntry* taken = mNameInUse.Find(NameKey(name), [&name](const NameEntry& n) { return n.name == name; });
  return taken ? taken->owner : nullptr;
}

claStylesheets::Registry::PlainName* claStylesheets::Registry::PlainNameOf(TextEntry& entry, const QString& prefix) {
  // Callers pass literal prefixes, which share their data: the data is compared before the text.
  PlainName* const first = entry.plainNames.load(std::memory_order_acquire);
  for (PlainName* p = first; p; p = p->next.load(std::memory_order_acquire))
    if (p->prefix.constData() == prefix.constData() && p->prefix.size() == prefix.size()) return p;
  for (PlainName* p = first; p; p = p->next.load(std::memory_order_acquire))
    if (p->prefix == prefix) return p;
  return nullptr;
}

void claStylesheets::Registry::AddPlainName(TextEntry& entry, const QString& prefix, const NameEntry* name) {
  PlainName* last = entry.plainNames.load(std::memory_order_relaxed);
  PlainName& added = last ? mMorePlainNames.Add() : entry.firstPlainName;
  added.prefix = prefix;
  added.name = name;
  if (!last) {
    entry.plainNames.store(&added, std::memory_order_release);
    return;
  }
  while (PlainName* next = last->next.load(std::memory_order_relaxed)) last = next;
  last->next.store(&added, std::memory_order_release);
}

const claStylesheets::Registry::NameEntry* claStylesheets::Registry::TakeName(QString&& candidate, const TextEntry& entry) {
  // A name is taken by its first text: one search both tells whether it is free and takes it.
  const size_t key = NameKey(candidate);
  if (const NameEntry* taken = mNameInUse.Find(key, [&candidate](const NameEntry& n) { return n.name == candidate; }))
    return taken->owner == &entry ? taken : nullptr;
  NameEntry& made = mNames.Add();
  made.name = std::move(candidate);
  made.owner = &entry;
  mNameInUse.Insert(key, &made);
  return &made;
}

namespace {
QString Joined(QStringView a, QStringView b) {
  QString joined(a.size() + b.size(), Qt::Uninitialized);
  QChar* out = joined.data();
  std::memcpy(static_cast<void*>(out), a.data(), size_t(a.size()) * sizeof(QChar));
  std::memcpy(static_cast<void*>(out + a.size()), b.data(), size_t(b.size()) * sizeof(QChar));
  return joined;
}
}  // namespace

const claStylesheets::Registry::NameEntry& claStylesheets::Registry::ChooseName(qint64 ownerId, const QString& prefix, TextEntry& entry) {
  if (const PlainName* p = PlainNameOf(entry, prefix)) return *p->name;
  QString base = Joined(prefix, entry.hash.View());
  if (const NameEntry* won = TakeName(std::move(base), entry)) {
    AddPlainName(entry, prefix, won);
    return *won;
  }
  // `base` is left as it was where its name is another text's.
  const QString withOwner = base + QString::number(ownerId);
  if (const NameEntry* name = TakeName(QString(withOwner), entry)) return *name;
  for (qint64 n = 1;; ++n)
    if (const NameEntry* name = TakeName(withOwner + QString::number(n), entry)) return *name;
}

void claStylesheets::Registry::Register(const NameEntry& selector, TextEntry& entry, qint64 mq) {
  // Names are unique in the registry: the same name is the same entry of the pool.
  if (!entry.hasRule) {
    entry.hasRule = true;
    entry.firstSelector = &selector;
    mRules.push_back(&entry);
  } else if (entry.firstSelector != &selector) {
    if (!entry.rare) entry.rare = std::make_unique<RareRuleParts>();
    std::vector<const NameEntry*>& more = entry.rare->moreSelectors;
    if (std::find(more.begin(), more.end(), &selector) == more.end()) more.push_back(&selector);
  }
  if (mq == 0) {
    entry.inBaseMq = true;
  } else {
    if (!entry.rare) entry.rare = std::make_unique<RareRuleParts>();
    std::vector<qint64>& otherMq = entry.rare->otherMq;
    if (std::find(otherMq.begin(), otherMq.end(), mq) == otherMq.end()) otherMq.push_back(mq);
  }
}

QString claStylesheets::Registry::AddStyle(qint64 ownerId, const QString& prefix, QString block) {
  TextEntry* same = SameData(block);
  if (!same) {
    // Most blocks end in a line break. A block that is the caller's no longer is trimmed where it
    // lies; one the caller still shares is copied as trimmed() always did. Read through a const
    // view: front() and back() of a string that may be changed would first make it a copy of its
    // own, and the block would no longer be found by its data.
    const QString& text = block;
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace())) block = std::move(block).trimmed();
    bool made = false;
    same = &Entry(block, &made);
    // A text is found by its data from the second time it comes in the data its entry shares: a
    // page's one-off blocks (every item's position) would only push the repeated ones out.
    if (!made && same->text.constData() == block.constData()) {
      const size_t slot = SameDataSlotOf(block);
      mSameData[slot] = SameDataSlot{block.constData(), block.size(), same};
      mSharedSameData[slot].store(same, std::memory_order_release);
    }
  }
  TextEntry& entry = *same;
  if (PlainName* p = PlainNameOf(entry, prefix)) {
    if (!p->inRule) {
      Register(*p->name, entry, 0);
      p->inRule = true;
    }
    return p->name->name;
  }
  const NameEntry& name = ChooseName(ownerId, prefix, entry);
  Register(name, entry, 0);
  // Only a name won outright stands for the text whatever the owner.
  if (PlainName* p = PlainNameOf(entry, prefix); p && p->name == &name) p->inRule = true;
  return name.name;
}


namespace {
// Whether `held` (strings that own their data, which then cannot change) and `texts` hold the same
// texts: the same data is the same text without a look at the characters.
bool SameTexts(const QStringList& held, const QStringList& texts) {
  if (held.size() != texts.size()) return false;
  for (qsizetype k = 0; k < held.size(); ++k) {
    const QString &a = held[k], &b = texts[k];
    if (a.size() != b.size()) return false;
    if (a.constData() != b.constData() && a != b) return false;
  }
  return true;
}

// The strings as kept for a later SameTexts: a string over data it does not own (a literal, raw
// data) is copied, since data of another's could change while the string is kept.
QString Held(const QString& text) {
  // Data of the string's own has room allocated for it; a literal or raw data has none.
  return text.isEmpty() || text.capacity() > 0 ? text : QString(text.constData(), text.size());
}

QStringList Held(const QStringList& texts) {
  QStringList held;
  held.reserve(texts.size());
  for (const QString& t : texts) held.append(Held(t));
  return held;
}

bool SameText(const QString& held, const QString& text) {
  return held.size() == text.size() && (held.constData() == text.constData() || held == text);
}
}  // namespace

void claStylesheets::Registry::StorePending() {
  PendingGroup& p = mPending;
  if (p.stored) return;
  for (qsizetype k = 0; k < p.matched; ++k) {
    p.states.append(mLastGroup.states[k]);
    p.blocks.append(mLastGroup.blocks[k]);
    p.rawStates.append(mLastGroup.rawStates[k]);
    p.rawBlocks.append(mLastGroup.rawBlocks[k]);
  }
  p.stored = true;
}

void claStylesheets::Registry::AddPseudoStyle(const QString& state, const QString& block) {
  PendingGroup& p = mPending;
  if (!p.stored) {
    const qsizetype k = p.matched;
    if (mLastGroup.group && k < mLastGroup.rawStates.size() && SameText(mLastGroup.rawStates[k], state) &&
        SameText(mLastGroup.rawBlocks[k], block)) {
      ++p.matched;
      return;
    }
    StorePending();
  }
  p.states.append(state.trimmed());
  p.blocks.append(block.trimmed());
  p.rawStates.append(state);
  p.rawBlocks.append(block);
}

QString claStylesheets::Registry::AddPseudoStyleDone(qint64 ownerId, const QString& prefix) {
  PendingGroup& pending = mPending;
  const bool handedOverAlike = !pending.stored && mLastGroup.group && pending.matched == mLastGroup.rawStates.size();
  const auto reset = [&pending] {
    pending.matched = 0;
    pending.stored = false;
    pending.states.clear();
    pending.blocks.clear();
    pending.rawStates.clear();
    pending.rawBlocks.clear();
  };
  if (handedOverAlike && mLastGroup.plainName && SameText(mLastGroup.prefix, prefix)) {
    reset();
    return mLastGroup.plainName->name;
  }
  StorePending();
  const QStringList& states = pending.states;
  const QStringList& blocks = pending.blocks;
  const bool repeat = handedOverAlike || (mLastGroup.group && SameTexts(mLastGroup.blocks, blocks) &&
                                          SameTexts(mLastGroup.states, states));
  TextEntry* found = mLastGroup.group;
  if (!repeat) {
    // A button's group runs to some kilobytes: made in one piece, not grown and copied per block.
    qsizetype size = 0;
    for (qsizetype k = 0; k < states.size(); ++k) size += states[k].size() + blocks[k].size();
    QString joined;
    joined.reserve(size);
    for (qsizetype k = 0; k < states.size(); ++k) {
      joined += states[k];
      joined += blocks[k];
    }
    found = &Entry(joined);
  }
  TextEntry& group = *found;
  const bool known = PlainNameOf(group, prefix) || NameOwner(Joined(prefix, group.hash.View())) != nullptr;
  const NameEntry& name = ChooseName(ownerId, prefix, group);
  // The same group registered again (same name, same text) already has its state rules. Asked of
  // a set of the names rather than of every state rule so far: a site of many button looks would
  // otherwise look through all of their rules for each button.
  const bool alreadyWritten = known && mStateRuleNames.contains(name.name);
  std::vector<TextEntry*> stateless(size_t(states.size()), nullptr);
  for (qsizetype k = 0; k < states.size(); ++k) {
    if (states[k].isEmpty()) {
      TextEntry& entry = repeat ? *mLastGroup.stateless[size_t(k)] : Entry(blocks[k]);
      Register(name, entry, 0);
      stateless[size_t(k)] = &entry;
    } else if (!alreadyWritten) {
      mPseudoRules.push_back(claStylesheet{blocks[k], {name.name + QLatin1Char(':') + states[k]}, {0}});
      mStateRuleNames.insert(name.name);
    }
  }
  if (!repeat) {
    mLastGroup.states = Held(states);
    mLastGroup.blocks = Held(blocks);
    mLastGroup.rawStates = Held(pending.rawStates);
    mLastGroup.rawBlocks = Held(pending.rawBlocks);
    mLastGroup.group = &group;
    mLastGroup.stateless = std::move(stateless);
  }
  const PlainName* plain = PlainNameOf(group, prefix);
  mLastGroup.prefix = Held(prefix);
  mLastGroup.plainName = plain && plain->name == &name ? &name : nullptr;
  reset();
  return name.name;
}

void claStylesheets::Registry::AddStyleMq(const QString& block) { mLastStyleMq.append(block.trimmed()); }

QString claStylesheets::Registry::AddStyleMqDone(qint64 ownerId, const QString& prefix) {
  const QString joined = mLastStyleMq.join(QString());
  const NameEntry& name = ChooseName(ownerId, prefix, Entry(joined));
  for (qsizetype k = 0; k < mLastStyleMq.size(); ++k) {
    if (k == 0 && mLastStyleMq[0].isEmpty()) continue;
    if (k > 0 && mLastStyleMq[k] == mLastStyleMq[0]) continue;
    Register(name, Entry(mLastStyleMq[k]), k);
  }
  mLastStyleMq.clear();
  return name.name;
}
