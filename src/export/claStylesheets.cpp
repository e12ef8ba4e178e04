#include "claStylesheets.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// The position of the next line break in s[from, n), or n. Rule blocks are short lines of a few
// dozen characters: eight are tested at a time where the processor can.
qsizetype NextLineBreak(const char16_t* s, qsizetype from, qsizetype n) {
  qsizetype i = from;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi16(u'\n');
  for (; i + 8 <= n; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(x, lf));
    if (hits) return i + qsizetype(__builtin_ctz(unsigned(hits))) / 2;
  }
#endif
  for (; i < n; ++i)
    if (s[i] == u'\n') return i;
  return n;
}

qsizetype CountLineBreaks(QStringView text) {
  const char16_t* s = text.utf16();
  const qsizetype n = text.size();
  qsizetype count = 0, i = 0;
#if defined(__SSE2__)
  // Counted per lane (a match is -1), added up before a lane could overflow and at the end.
  const __m128i lf = _mm_set1_epi16(u'\n');
  __m128i lanes = _mm_setzero_si128();
  int pending = 0;
  const auto flush = [&] {
    alignas(16) quint16 part[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(part), lanes);
    for (const quint16 p : part) count += p;
    lanes = _mm_setzero_si128();
    pending = 0;
  };
  for (; i + 8 <= n; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(x, lf));
    if (++pending == 65535) flush();
  }
  flush();
#endif
  for (; i < n; ++i) count += s[i] == u'\n' ? 1 : 0;
  return count;
}
}  // namespace

claStylesheets::claStylesheets(claProject* project) : mBase(project) {}

QString claStylesheets::CalculateHash(const QString& text) {
  // Every new block is hashed: the digest object is reused and ASCII text (nearly all CSS) is
  // turned into UTF-8 on the stack, so a hash costs no allocation but the name's own.
  thread_local QCryptographicHash md5(QCryptographicHash::Md5);
  md5.reset();
  // A button's group of state blocks runs to some thousand characters: the buffer holds it.
  constexpr qsizetype kStack = 8192;
  char ascii[kStack];
  const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype size = text.size();
  bool isAscii = size <= kStack;
  qsizetype i = 0;
#if defined(__SSE2__)
  // Eight characters narrowed at a time; any one at 0x80 or above sends the text the UTF-8 way.
  if (isAscii) {
    __m128i seen = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
      seen = _mm_or_si128(seen, x);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(ascii + i), _mm_packus_epi16(x, x));
    }
    const __m128i high = _mm_and_si128(seen, _mm_set1_epi16(qint16(0xFF80)));
    isAscii = _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
  }
#endif
  for (; isAscii && i < size; ++i) {
    const char16_t c = chars[i];
    isAscii = c < 0x80;
    ascii[i] = char(c);
  }
  if (isAscii)
    md5.addData(QByteArrayView(ascii, size));
  else
    md5.addData(text.toUtf8());
  const QByteArrayView digest = md5.resultView();
  char16_t hex[16];
  qsizetype length = 0;
  for (int k = 0; k < 8; ++k) {
    // Byte k and byte k + 8, halved; an odd sum is rounded down; lower-case hex without padding.
    const unsigned value = (quint8(digest[k]) + quint8(digest[k + 8])) / 2;
    if (value >= 16) hex[length++] = u"0123456789abcdef"[value >> 4];
    hex[length++] = u"0123456789abcdef"[value & 15];
  }
  return QString(reinterpret_cast<const QChar*>(hex), length);
}

namespace {
size_t KeyHash(QStringView text) { return qHash(text, QHashSeed::globalSeed()); }
}  // namespace

claStylesheets::TextEntry& claStylesheets::Entry(const QString& text) {
  // One hash of the text for a known text and a new one alike: most blocks of a page (every item's
  // position) are new, and their text is long enough that hashing it twice shows.
  const size_t key = KeyHash(text);
  if (TextEntry* known = mTextIndex.Find(key, [&text](const TextEntry& e) { return e.text == text; })) return *known;
  TextEntry& entry = mTexts.emplace_back();
  // A block built in a generous buffer is kept in one of its own size: the run keeps thousands of
  // blocks, which then lie close together for the stylesheet, and the caller's buffer goes back to
  // be used, still in the cache, for the next block.
  if (text.capacity() > text.size() + text.size() / 2 + 32)
    entry.text = QString(text.constData(), text.size());
  else
    entry.text = text;
  entry.hash = HashText(text);
  mTextIndex.Insert(key, &entry);
  return entry;
}

const claStylesheets::TextEntry* claStylesheets::NameOwner(const QString& name) const {
  const NameEntry* taken = mNameInUse.Find(KeyHash(name), [&name](const NameEntry& n) { return n.name == name; });
  return taken ? taken->owner : nullptr;
}

QString claStylesheets::ChooseName(qint64 ownerId, const QString& prefix, TextEntry& entry) {
  for (const PlainName& p : entry.plainNames)
    if (p.prefix == prefix) return p.name;
  // A name is taken by its first text: one search both tells whether it is free and takes it.
  const auto take = [&](const QString& candidate) {
    const size_t key = KeyHash(candidate);
    if (const NameEntry* taken = mNameInUse.Find(key, [&candidate](const NameEntry& n) { return n.name == candidate; }))
      return taken->owner == &entry;
    mNameInUse.Insert(key, &mNames.emplace_back(NameEntry{candidate, &entry}));
    return true;
  };
  const QString base = prefix + entry.hash;
  if (take(base)) {
    entry.plainNames.append(PlainName{prefix, base, false});
    return base;
  }
  const QString withOwner = base + QString::number(ownerId);
  QString name = withOwner;
  for (qint64 n = 1; !take(name); ++n) name = withOwner + QString::number(n);
  return name;
}

void claStylesheets::Register(const QString& selector, TextEntry& entry, qint64 mq) {
  if (!entry.hasRule) {
    entry.hasRule = true;
    entry.firstSelector = selector;
    entry.lineBreaks = CountLineBreaks(entry.text);
    mRules.push_back(&entry);
  } else if (entry.firstSelector != selector && !entry.moreSelectors.contains(selector)) {
    entry.moreSelectors.append(selector);
  }
  if (mq == 0)
    entry.inBaseMq = true;
  else if (std::find(entry.otherMq.begin(), entry.otherMq.end(), mq) == entry.otherMq.end())
    entry.otherMq.push_back(mq);
}

QString claStylesheets::AddStyle(qint64 ownerId, const QString& prefix, QString block) {
  // Most blocks end in a line break. A block that is the caller's no longer is trimmed where it
  // lies; one the caller still shares is copied as trimmed() always did.
  TextEntry* same = SameData(block);
  if (!same) {
    if (!block.isEmpty() && (block.front().isSpace() || block.back().isSpace())) block = std::move(block).trimmed();
    same = &Entry(block);
    if (same->text.constData() == block.constData()) mSameData[SameDataSlot(block)] = same;
  }
  TextEntry& entry = *same;
  // Callers pass literal prefixes, which share their data: compare the pointer before the text.
  if (entry.quickPrefixData == prefix.constData() && entry.quickPrefixSize == prefix.size()) return entry.quickName;
  QString name;
  for (PlainName& p : entry.plainNames) {
    if (p.prefix.constData() != prefix.constData() && p.prefix != prefix) continue;
    if (!p.inRule) {
      Register(p.name, entry, 0);
      p.inRule = true;
    }
    name = p.name;
    break;
  }
  if (name.isNull()) {
    name = ChooseName(ownerId, prefix, entry);
    Register(name, entry, 0);
    for (PlainName& p : entry.plainNames)
      if (p.name == name) p.inRule = true;
  }
  // Only a name won outright stands for the text whatever the owner.
  if (entry.quickPrefixSize < 0)
    for (const PlainName& p : entry.plainNames)
      if (p.inRule && p.name == name) {
        entry.quickPrefixData = p.prefix.constData();
        entry.quickPrefixSize = p.prefix.size();
        entry.quickName = p.name;
      }
  return name;
}

void claStylesheets::AddPseudoStyle(const QString& state, const QString& block) {
  mLastPseudo.append(state.trimmed());
  mLastPseudoStyle.append(block.trimmed());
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
QStringList Held(const QStringList& texts) {
  QStringList held;
  held.reserve(texts.size());
  // Data of the string's own has room allocated for it; a literal or raw data has none.
  for (const QString& t : texts) held.append(t.isEmpty() || t.capacity() > 0 ? t : QString(t.constData(), t.size()));
  return held;
}
}  // namespace

QString claStylesheets::AddPseudoStyleDone(qint64 ownerId, const QString& prefix) {
  const bool repeat = mLastGroup.group && SameTexts(mLastGroup.blocks, mLastPseudoStyle) &&
                      SameTexts(mLastGroup.states, mLastPseudo);
  TextEntry* found = mLastGroup.group;
  if (!repeat) {
    // A button's group runs to some kilobytes: made in one piece, not grown and copied per block.
    qsizetype size = 0;
    for (qsizetype k = 0; k < mLastPseudo.size(); ++k) size += mLastPseudo[k].size() + mLastPseudoStyle[k].size();
    QString joined;
    joined.reserve(size);
    for (qsizetype k = 0; k < mLastPseudo.size(); ++k) {
      joined += mLastPseudo[k];
      joined += mLastPseudoStyle[k];
    }
    found = &Entry(joined);
  }
  TextEntry& group = *found;
  const bool known = NameOwner(prefix + group.hash) != nullptr;
  const QString name = ChooseName(ownerId, prefix, group);
  // The same group registered again (same name, same text) already has its state rules. Asked of
  // a set of the names rather than of every state rule so far: a site of many button looks would
  // otherwise look through all of their rules for each button.
  const bool alreadyWritten = known && mStateRuleNames.contains(name);
  std::vector<TextEntry*> stateless(size_t(mLastPseudo.size()), nullptr);
  for (qsizetype k = 0; k < mLastPseudo.size(); ++k) {
    if (mLastPseudo[k].isEmpty()) {
      TextEntry& entry = repeat ? *mLastGroup.stateless[size_t(k)] : Entry(mLastPseudoStyle[k]);
      Register(name, entry, 0);
      stateless[size_t(k)] = &entry;
    } else if (!alreadyWritten) {
      mPseudoRules.push_back(claStylesheet{mLastPseudoStyle[k], {name + QLatin1Char(':') + mLastPseudo[k]}, {0}});
      mStateRuleNames.insert(name);
    }
  }
  if (!repeat) {
    mLastGroup.states = Held(mLastPseudo);
    mLastGroup.blocks = Held(mLastPseudoStyle);
    mLastGroup.group = &group;
    mLastGroup.stateless = std::move(stateless);
  }
  mLastPseudo.clear();
  mLastPseudoStyle.clear();
  return name;
}

void claStylesheets::AddStyleMq(const QString& block) { mLastStyleMq.append(block.trimmed()); }

QString claStylesheets::AddStyleMqDone(qint64 ownerId, const QString& prefix) {
  const QString joined = mLastStyleMq.join(QString());
  const QString name = ChooseName(ownerId, prefix, Entry(joined));
  for (qsizetype k = 0; k < mLastStyleMq.size(); ++k) {
    if (k == 0 && mLastStyleMq[0].isEmpty()) continue;
    if (k > 0 && mLastStyleMq[k] == mLastStyleMq[0]) continue;
    Register(name, Entry(mLastStyleMq[k]), k);
  }
  mLastStyleMq.clear();
  return name;
}

namespace {
// Writes into a string sized beforehand, so the stylesheet is built in one allocation.
class RuleWriter {
 public:
  explicit RuleWriter(QChar* at) : mAt(at) {}
  QChar* End() const { return mAt; }

  void Put(QStringView text) {
    std::memcpy(static_cast<void*>(mAt), text.data(), size_t(text.size()) * sizeof(QChar));
    mAt += text.size();
  }
  void Put(char16_t c) { *mAt++ = QChar(c); }
  void Rule(const QString& firstSelector, const QStringList& moreSelectors, const QString& block) {
    Put(u'.');
    Put(firstSelector);
    for (const QString& s : moreSelectors) {
      Put(u", .");
      Put(s);
    }
    Put(u" {\n\t");
    // Every line of the block indented by one tab.
    const QStringView text(block);
    const char16_t* chars = text.utf16();
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (qsizetype nl = NextLineBreak(chars, 0, n); nl < n; nl = NextLineBreak(chars, from, n)) {
      Put(text.mid(from, nl + 1 - from));
      Put(u'\t');
      from = nl + 1;
    }
    Put(text.mid(from));
    Put(u"\n}\n");
  }

 private:
  QChar* mAt;
};

// ".a, .b {\n\t" + the block with a tab after each line break + "\n}\n"
qsizetype RuleSize(const QString& firstSelector, const QStringList& moreSelectors, const QString& block,
                   qsizetype lineBreaks) {
  qsizetype size = 1 + firstSelector.size() + 4 + block.size() + lineBreaks + 3;
  for (const QString& s : moreSelectors) size += 3 + s.size();
  return size;
}
}  // namespace

QString claStylesheets::ExportStyle() const {
  qsizetype size = 0;
  for (const TextEntry* r : mRules)
    if (r->inBaseMq) size += RuleSize(r->firstSelector, r->moreSelectors, r->text, r->lineBreaks);
  for (const claStylesheet& r : mPseudoRules) {
    const QStringList more = r.Name.mid(1);
    size += RuleSize(r.Name.value(0), more, r.Block, CountLineBreaks(r.Block));
  }
  if (size == 0) return QString();
  QString out(size, Qt::Uninitialized);
  RuleWriter writer(out.data());
  for (const TextEntry* r : mRules)
    if (r->inBaseMq) writer.Rule(r->firstSelector, r->moreSelectors, r->text);
  for (const claStylesheet& r : mPseudoRules) writer.Rule(r.Name.value(0), r.Name.mid(1), r.Block);
  Q_ASSERT(writer.End() == out.constData() + out.size());
  return out;
}
