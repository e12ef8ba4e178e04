#include "claStyleJournal.h"

// The journal names blocks as the registry does (ChooseName in claStylesheets.cpp) and reads the
// registry's tables for it: it is a part of the registry's own mechanism.
#include "claStylesheets_Registry.h"

#include <cstring>
#include <utility>

claStyleJournal::claStyleJournal(const claStylesheets& registry) : mRegistry(registry) {}

claStyleJournal::~claStyleJournal() = default;

claStyleJournal::Text& claStyleJournal::TextOf(const QString& text) {
  auto it = mTexts.find(text);
  if (it != mTexts.end()) return *it;
  Text made;
  const claStylesheets::Registry& r = *mRegistry.mRegistry;
  if (const claStylesheets::Registry::TextEntry* known = r.Known(text)) {
    made.hash = known->hash;
  } else {
    if (!r.KnownDigest(text, made.halves, made.lineBreaks)) {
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

QString claStyleJournal::Name(qint64 ownerId, const QString& prefix, const QString& text) {
  Text& mine = TextOf(text);
  for (const auto& [p, name] : mine.plainNames)
    if (p == prefix) return name;
  if (const claStylesheets::Registry::TextEntry* known = mRegistry.mRegistry->Known(text))
    if (const claStylesheets::Registry::PlainName* p = claStylesheets::Registry::PlainNameOf(*known, prefix))
      return p->name->name;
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
  const QString text = block.trimmed();
  QString name = Name(ownerId, prefix, text);
  mCalls.push_back(Call{Call::Kind::Style, ownerId, prefix, std::move(block), name});
  return name;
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
