#include "claStylesheets.h"

#include <QCryptographicHash>

claStylesheets::claStylesheets(claProject* project) : mBase(project) {}

QString claStylesheets::CalculateHash(const QString& text) {
  const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
  QString hash;
  hash.reserve(16);
  for (int k = 0; k < 8; ++k) {
    // Byte k and byte k + 8, halved; an odd sum is rounded down.
    const unsigned value = (quint8(digest[k]) + quint8(digest[k + 8])) / 2;
    hash += QString::number(value, 16);
  }
  return hash;
}

claStylesheets::TextEntry& claStylesheets::Entry(const QString& text) {
  const auto it = mTextIndex.constFind(text);
  if (it != mTextIndex.cend()) return mTexts[it.value()];
  mTextIndex.insert(text, qsizetype(mTexts.size()));
  mTexts.push_back(TextEntry{HashText(text), -1, {}});
  return mTexts.back();
}

QString claStylesheets::ChooseName(qint64 ownerId, const QString& prefix, const QString& text) {
  return ChooseName(ownerId, prefix, text, Entry(text));
}

QString claStylesheets::ChooseName(qint64 ownerId, const QString& prefix, const QString& text, TextEntry& entry) {
  for (const PlainName& p : entry.plainNames)
    if (p.prefix == prefix) return p.name;
  const QString base = prefix + entry.hash;
  auto fits = [&](const QString& candidate) {
    const auto it = mNameInUse.constFind(candidate);
    return it == mNameInUse.cend() || it.value() == text;
  };
  QString name = base;
  if (fits(name)) {
    entry.plainNames.push_back(PlainName{prefix, name, false});
  } else {
    const QString withOwner = base + QString::number(ownerId);
    name = withOwner;
    for (qint64 n = 1; !fits(name); ++n) name = withOwner + QString::number(n);
  }
  mNameInUse.insert(name, text);
  return name;
}

void claStylesheets::Register(const QString& selector, TextEntry& entry, const QString& block, qint64 mq) {
  if (entry.rule < 0) {
    entry.rule = qsizetype(mRules.size());
    mRules.push_back(claStylesheet{block, {}, {}});
  }
  claStylesheet& rule = mRules[entry.rule];
  if (!rule.HasName(selector)) rule.Name.append(selector);
  if (!rule.HasMq(mq)) rule.Mq.push_back(mq);
}

QString claStylesheets::AddStyle(qint64 ownerId, const QString& prefix, const QString& block) {
  // Exporters mostly hand over blocks without surrounding white space; skip the copy then.
  const bool bare = !block.isEmpty() && !block.front().isSpace() && !block.back().isSpace();
  QString trimmedCopy;
  if (!bare) trimmedCopy = block.trimmed();
  const QString& trimmed = bare ? block : trimmedCopy;
  TextEntry& entry = Entry(trimmed);
  for (PlainName& p : entry.plainNames) {
    // Callers pass literal prefixes, which share their data: compare the pointer before the text.
    if (p.prefix.constData() != prefix.constData() && p.prefix != prefix) continue;
    if (!p.inRule) {
      Register(p.name, entry, trimmed, 0);
      p.inRule = true;
    }
    return p.name;
  }
  const QString name = ChooseName(ownerId, prefix, trimmed, entry);
  Register(name, entry, trimmed, 0);
  for (PlainName& p : entry.plainNames)
    if (p.name == name) p.inRule = true;
  return name;
}

void claStylesheets::AddPseudoStyle(const QString& state, const QString& block) {
  mLastPseudo.append(state.trimmed());
  mLastPseudoStyle.append(block.trimmed());
}

QString claStylesheets::AddPseudoStyleDone(qint64 ownerId, const QString& prefix) {
  QString joined;
  for (qsizetype k = 0; k < mLastPseudo.size(); ++k) joined += mLastPseudo[k] + mLastPseudoStyle[k];
  const bool known = mNameInUse.contains(prefix + Entry(joined).hash);
  const QString name = ChooseName(ownerId, prefix, joined);
  // The same group registered again (same name, same text) already has its state rules.
  const bool alreadyWritten = known && std::any_of(mPseudoRules.begin(), mPseudoRules.end(), [&](const claStylesheet& r) {
                                return r.Name.value(0).section(QLatin1Char(':'), 0, 0) == name;
                              });
  for (qsizetype k = 0; k < mLastPseudo.size(); ++k) {
    if (mLastPseudo[k].isEmpty()) {
      Register(name, Entry(mLastPseudoStyle[k]), mLastPseudoStyle[k], 0);
    } else if (!alreadyWritten) {
      mPseudoRules.push_back(claStylesheet{mLastPseudoStyle[k], {name + QLatin1Char(':') + mLastPseudo[k]}, {0}});
    }
  }
  mLastPseudo.clear();
  mLastPseudoStyle.clear();
  return name;
}

void claStylesheets::AddStyleMq(const QString& block) { mLastStyleMq.append(block.trimmed()); }

QString claStylesheets::AddStyleMqDone(qint64 ownerId, const QString& prefix) {
  const QString joined = mLastStyleMq.join(QString());
  const QString name = ChooseName(ownerId, prefix, joined);
  for (qsizetype k = 0; k < mLastStyleMq.size(); ++k) {
    if (k == 0 && mLastStyleMq[0].isEmpty()) continue;
    if (k > 0 && mLastStyleMq[k] == mLastStyleMq[0]) continue;
    Register(name, Entry(mLastStyleMq[k]), mLastStyleMq[k], k);
  }
  mLastStyleMq.clear();
  return name;
}

namespace {
void WriteRule(QString& out, const claStylesheet& rule) {
  for (qsizetype i = 0; i < rule.Name.size(); ++i) {
    if (i > 0) out += QLatin1String(", ");
    out += QLatin1Char('.') + rule.Name[i];
  }
  out += QLatin1String(" {\n\t");
  // Every line of the block indented by one tab, appended piece by piece without a copy.
  const QString& block = rule.Block;
  qsizetype from = 0;
  for (qsizetype nl = block.indexOf(QLatin1Char('\n')); nl >= 0; nl = block.indexOf(QLatin1Char('\n'), from)) {
    out += QStringView(block).mid(from, nl + 1 - from);
    out += QLatin1Char('\t');
    from = nl + 1;
  }
  out += QStringView(block).mid(from);
  out += QLatin1String("\n}\n");
}
}  // namespace

QString claStylesheets::ExportStyle() const {
  QString out;
  qsizetype size = 0;
  for (const claStylesheet& r : mRules) size += r.Block.size() + r.Name.size() * 24 + 8;
  for (const claStylesheet& r : mPseudoRules) size += r.Block.size() + 40;
  out.reserve(size);
  for (const claStylesheet& r : mRules)
    if (r.HasMq(0)) WriteRule(out, r);
  for (const claStylesheet& r : mPseudoRules) WriteRule(out, r);
  return out;
}
