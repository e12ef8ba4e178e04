#include "claStyleJournal.h"

// The journal names blocks as the registry does (ChooseName in claStylesheets.cpp) and reads the
// registry's tables for it: it is a part of the registry's own mechanism.
#include "claStylesheets_Registry.h"

#include <cstring>
#include <utility>

// A journal reads its registry beside the commits of other pages, without a lock: what it finds
// there was whole when a commit linked it in, and names once taken stay taken, so an answer read
// from the registry holds, and one the journal took itself is checked by the commit.
claStyleJournal::claStyleJournal(const claStylesheets& registry)
    : mRegistry(registry), mRegistryNames(registry.mRegistry->mNameInUse.Size()) {}

claStyleJournal::~claStyleJournal() = default;

claStyleJournal::Text& claStyleJournal::TextOf(const QString& text) {
  const size_t key = claStylesheets::Registry::TextKey(text);
  return TextOf(text, mRegistry.mRegistry->Known(text, key), key);
}

claStyleJournal::Text& claStyleJournal::TextOf(const QString& text, const void* knownEntry, size_t key) {
  auto it = mTexts.find(text);
  if (it != mTexts.end()) return *it;
  Text made;
  const claStylesheets::Registry& r = *mRegistry.mRegistry;
  if (const auto* known = static_cast<const claStylesheets::Registry::TextEntry*>(knownEntry)) {
    made.hash = known->hash;
  } else {
    if (!r.KnownDigest(text, key, made.check, made.checked, made.halves, made.lineBreaks)) {
      claStylesheets::HalvesOf(text, made.halves, made.lineBreaks);
      made.digestMade = true;
    }
    made.hash = mRegistry.HashText(text, claStylesheets::PartOf(made.halves));
  }
  return *mTexts.insert(text, std::move(made));
}

bool claStyleJournal::TakeName(const QString& candidate, const QString& text) {
  if (auto it = mTaken.constFind(candidate); it != mTaken.cend()) return *it == text;
  if (const claStylesheets::Registry::TextEntry* owner = mRegistry.mRegistry->NameOwner(candidate))
    return owner->text == text;
  mTaken.insert(candidate, text);
  return true;
}

QString claStyleJournal::Name(qint64 ownerId, const QString& prefix, const QString& text,
                              claStylesheets::HandedBlock* handed) {
  // Most blocks of a page are the registry's already, under the same prefix (every template item
  // of the page before): their name is the registry's, and the journal keeps nothing of them.
  const claStylesheets::Registry& r = *mRegistry.mRegistry;
  const claStylesheets::Registry::TextEntry* known = r.SharedSameData(text);
  if (known) {
    if (const claStylesheets::Registry::PlainName* p = claStylesheets::Registry::PlainNameOf(*known, prefix))
      return p->name->name;
  }
  const size_t key = claStylesheets::Registry::TextKey(text);
  if (!known) known = r.Known(text, key);
  if (handed) {
    handed->data = text.constData();
    handed->size = text.size();
    handed->key = key;
  }
  if (known)
    if (const claStylesheets::Registry::PlainName* p = claStylesheets::Registry::PlainNameOf(*known, prefix))
      return p->name->name;
  Text& mine = TextOf(text, known, key);
  if (handed) {
    handed->check = mine.check;
    handed->checked = mine.checked;
    handed->digest = mine.digestMade;
    std::memcpy(handed->halves, mine.halves, 8);
    handed->lineBreaks = mine.lineBreaks;
  }
  for (const auto& [p, name] : mine.plainNames)
    if (p == prefix) return name;
  const QString base = prefix + mine.hash.View();
  if (TakeName(base, text)) {
    mine.plainNames.append({prefix, base});
    return base;
  }
  const QString withOwner = base + QString::number(ownerId);
  if (TakeName(withOwner, text)) return withOwner;
  for (qint64 n = 1;; ++n) {
    QString counted = withOwner + QString::number(n);
    if (TakeName(counted, text)) return counted;
  }
}

bool claStyleJournal::MadeDigest(const QString& text, quint8 halves[8], qsizetype& lineBreaks) const {
  const auto it = mTexts.constFind(text);
  if (it == mTexts.cend() || !it->digestMade) return false;
  std::memcpy(halves, it->halves, 8);
  lineBreaks = it->lineBreaks;
  return true;
}

QString claStyleJournal::AddStyle(qint64 ownerId, const QString& prefix, QString block) {
  // Kept as the registry keeps it: trimmed, where the caller handed it over in place. The registry
  // trims a block before all else, so the trimmed block is registered alike.
  const QString& view = block;
  if (!view.isEmpty() && (view.front().isSpace() || view.back().isSpace())) block = std::move(block).trimmed();
  Call call{Call::Kind::Style, ownerId, prefix, QString(), QString(), {}};
  call.answer = Name(ownerId, prefix, block, &call.handed);
  // The block's data stays where the hand-over says: moved, not copied.
  call.second = std::move(block);
  mCalls.push_back(std::move(call));
  return mCalls.back().answer;
}

void claStyleJournal::AddPseudoStyle(const QString& state, const QString& block) {
  mPendingStates.append(state.trimmed());
  mPendingBlocks.append(block.trimmed());
  mCalls.push_back(Call{Call::Kind::PseudoStyle, 0, state, block, QString()});
}

QString claStyleJournal::AddPseudoStyleDone(qint64 ownerId, const QString& prefix) {
  QString joined;
  for (qsizetype k = 0; k < mPendingStates.size(); ++k) {
    joined += mPendingStates[k];
    joined += mPendingBlocks[k];
  }
  QString name = Name(ownerId, prefix, joined);
  // The blocks without a state get rules of their own: their digests are made here, on the page's
  // thread, rather than when the journal is committed.
  for (qsizetype k = 0; k < mPendingStates.size(); ++k)
    if (mPendingStates[k].isEmpty()) TextOf(mPendingBlocks[k]);
  mPendingStates.clear();
  mPendingBlocks.clear();
  mCalls.push_back(Call{Call::Kind::PseudoStyleDone, ownerId, prefix, QString(), name});
  return name;
}

void claStyleJournal::AddStyleMq(const QString& block) {
  mPendingMq.append(block.trimmed());
  mCalls.push_back(Call{Call::Kind::StyleMq, 0, block, QString(), QString()});
}

QString claStyleJournal::AddStyleMqDone(qint64 ownerId, const QString& prefix) {
  const QString joined = mPendingMq.join(QString());
  QString name = Name(ownerId, prefix, joined);
  for (const QString& block : std::as_const(mPendingMq)) TextOf(block);  // as for a group's blocks
  mPendingMq.clear();
  mCalls.push_back(Call{Call::Kind::StyleMqDone, ownerId, prefix, QString(), name});
  return name;
}
