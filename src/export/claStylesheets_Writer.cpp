#include "claStylesheets_Registry.h"

#include "claTextFile.h"
#include "claTextKernels.h"

#include <algorithm>
#include <cstring>

// The writing of the rules as text and as the bytes of the style file.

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
  // ".a, .b": the rule's first selector, then each further one.
  void Selector(QStringView name, bool first) {
    if (first)
      Put(u'.');
    else
      Put(u", .");
    Put(name);
  }
  // " {\n\t" + the block with a tab after each line break + "\n}\n"
  void Block(QStringView block) {
    Put(u" {\n\t");
    PutIndented(block);
    Put(u"\n}\n");
  }

  // The block with every line indented by one tab: each run up to a line end is copied whole.
  void PutIndented(QStringView text) {
    const claTextKernels::Table& kernels = claTextKernels::Active();
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    char16_t* out = reinterpret_cast<char16_t*>(mAt);
    for (qsizetype i = 0; i < n;) {
      // The copy may run on past the line end, never past the rest of the block's own room.
      const qsizetype run = kernels.CopyUntilLineEnd(s + i, 0, n - i, out);
      out += run;
      i += run;
      if (i == n) break;
      *out++ = s[i];
      if (s[i++] == u'\n') *out++ = u'\t';
    }
    mAt = reinterpret_cast<QChar*>(out);
  }

  QChar* mAt;
};

// What RuleWriter writes for a rule: its selectors and its block.
qsizetype SelectorSize(QStringView name, bool first) { return (first ? 1 : 3) + name.size(); }
qsizetype BlockSize(QStringView block, qsizetype lineBreaks) { return 4 + block.size() + lineBreaks + 3; }
qsizetype LineFeeds(const claTextKernels::Table& kernels, QStringView block) {
  return kernels.CountLineFeeds(block.utf16(), block.size());
}
}  // namespace

QString claStylesheets::Registry::ExportStyle() const {
  const claTextKernels::Table& kernels = claTextKernels::Active();
  qsizetype size = 0;
  for (const TextEntry* r : mRules) {
    if (!r->inBaseMq) continue;
    size += SelectorSize(r->firstSelector->name, true) + BlockSize(r->text, r->lineBreaks);
    if (r->rare)
      for (const NameEntry* more : r->rare->moreSelectors) size += SelectorSize(more->name, false);
  }
  for (const claStylesheet& r : mPseudoRules) {
    size += BlockSize(r.Block, LineFeeds(kernels, r.Block));
    for (qsizetype k = 0; k < r.Name.size(); ++k) size += SelectorSize(r.Name[k], k == 0);
    if (r.Name.isEmpty()) size += SelectorSize(QStringView(), true);
  }
  if (size == 0) return QString();
  QString out(size, Qt::Uninitialized);
  RuleWriter writer(out.data());
  for (const TextEntry* r : mRules) {
    if (!r->inBaseMq) continue;
    writer.Selector(r->firstSelector->name, true);
    if (r->rare)
      for (const NameEntry* more : r->rare->moreSelectors) writer.Selector(more->name, false);
    writer.Block(r->text);
  }
  for (const claStylesheet& r : mPseudoRules) {
    for (qsizetype k = 0; k < r.Name.size(); ++k) writer.Selector(r.Name[k], k == 0);
    if (r.Name.isEmpty()) writer.Selector(QStringView(), true);
    writer.Block(r.Block);
  }
  Q_ASSERT(writer.End() == out.constData() + out.size());
  return out;
}

namespace {
// Writes rules as the bytes of a UTF-8 stylesheet file, line ends CR LF, into room made
// beforehand for their ASCII form. A rule of ASCII without CR, nearly every one, is narrowed as it
// is copied; any other goes through the file's own encoder, as the text RuleWriter makes of it,
// so that its bytes are exactly the file's. Rules begin with a '.' and end with an LF: what one
// becomes never depends on its neighbours.
class RuleBytesWriter {
 public:
  // Room for `bytes` more bytes of ASCII rules. The narrowing kernels store up to sixteen bytes
  // past what they make, which never passes what the rule's ASCII form takes: kSlack covers it.
  explicit RuleBytesWriter(qsizetype bytes) : mOut(bytes + kSlack, Qt::Uninitialized) {
    mAt = mOut.data();
    mEnd = mAt + mOut.size();
  }

  // The rule's selectors (`first` of them, then `more`, each a name or a NameEntry) and its block.
  template <class Names, class NameOf>
  void Rule(const Names& names, qsizetype count, NameOf nameOf, QStringView block, qsizetype lineBreaks) {
    qsizetype bytes = 5 + block.size() + 2 * lineBreaks + 5;
    for (qsizetype k = 0; k < count; ++k) bytes += SelectorSize(nameOf(names, k), k == 0);
    if (count == 0) bytes += 1;
    Room(bytes);
    char* const start = mAt;
    bool plain = true;
    for (qsizetype k = 0; plain && k < count; ++k) {
      Put(k == 0 ? "." : ", .", k == 0 ? 1 : 3);
      plain = PutPlain(nameOf(names, k));
    }
    if (count == 0) Put(".", 1);
    if (plain) {
      Put(" {\r\n\t", 5);
      plain = PutIndented(block);
      Put("\r\n}\r\n", 5);
    }
    if (plain) return;
    // Anything else is the text of the rule, encoded as the file encodes it.
    mAt = start;
    QString text(bytes, Qt::Uninitialized);
    RuleWriter writer(text.data());
    for (qsizetype k = 0; k < count; ++k) writer.Selector(nameOf(names, k), k == 0);
    if (count == 0) writer.Selector(QStringView(), true);
    writer.Block(block);
    text.truncate(writer.End() - text.constData());
    mOut.truncate(mAt - mOut.constData());
    char16_t pending = 0;
    claTextFile::AppendUtf8(mOut, text, pending, true);
    Q_ASSERT(pending == 0);  // the rule ends with a line end
    const qsizetype fill = mOut.size();
    mOut.resize(std::max(mOut.capacity(), fill + kSlack));
    mAt = mOut.data() + fill;
    mEnd = mOut.data() + mOut.size();
  }

  QByteArray Take() {
    mOut.truncate(mAt - mOut.constData());
    return std::move(mOut);
  }

 private:
  static constexpr qsizetype kSlack = 64;

  void Room(qsizetype bytes) {
    if (mEnd - mAt >= bytes + kSlack) return;
    const qsizetype fill = mAt - mOut.constData();
    mOut.resize(std::max(fill + bytes + kSlack, 2 * mOut.size()));
    mAt = mOut.data() + fill;
    mEnd = mOut.data() + mOut.size();
  }
  void Put(const char* bytes, qsizetype n) {
    std::memcpy(mAt, bytes, size_t(n));
    mAt += n;
  }

  // Copies `text` narrowed when all of it lies below U+0080 and holds no CR and no LF; answers
  // whether it did.
  bool PutPlain(QStringView text) {
    const qsizetype made = mKernels.NarrowPlain(text.utf16(), text.size(), mAt, false);
    if (made < 0) return false;
    mAt += made;
    return true;
  }

  // Copies `text` narrowed, with a TAB after every line end and every LF as CR LF, when all of it
  // lies below U+0080 and holds no CR; answers whether it did.
  bool PutIndented(QStringView text) {
    const qsizetype made = mKernels.NarrowIndented(text.utf16(), text.size(), mAt);
    if (made < 0) return false;
    mAt += made;
    return true;
  }

  const claTextKernels::Table& mKernels = claTextKernels::Active();
  QByteArray mOut;
  char* mAt = nullptr;
  char* mEnd = nullptr;
};
}  // namespace

QByteArray claStylesheets::Registry::ExportStyleUtf8() const {
  const claTextKernels::Table& kernels = claTextKernels::Active();
  // The ASCII form's size: the text's, with a CR in front of every LF.
  qsizetype size = 0;
  for (const TextEntry* r : mRules) {
    if (!r->inBaseMq) continue;
    size += SelectorSize(r->firstSelector->name, true) + BlockSize(r->text, r->lineBreaks) + 3 + r->lineBreaks;
    if (r->rare)
      for (const NameEntry* more : r->rare->moreSelectors) size += SelectorSize(more->name, false);
  }
  for (const claStylesheet& r : mPseudoRules) {
    const qsizetype lineBreaks = LineFeeds(kernels, r.Block);
    size += BlockSize(r.Block, lineBreaks) + 3 + lineBreaks;
    for (qsizetype k = 0; k < r.Name.size(); ++k) size += SelectorSize(r.Name[k], k == 0);
    if (r.Name.isEmpty()) size += SelectorSize(QStringView(), true);
  }
  if (size == 0) return QByteArray();
  RuleBytesWriter writer(size);
  for (const TextEntry* r : mRules) {
    if (!r->inBaseMq) continue;
    const qsizetype more = r->rare ? qsizetype(r->rare->moreSelectors.size()) : 0;
    writer.Rule(
        *r, 1 + more,
        [](const TextEntry& entry, qsizetype k) -> QStringView {
          return k == 0 ? QStringView(entry.firstSelector->name) : QStringView(entry.rare->moreSelectors[size_t(k - 1)]->name);
        },
        r->text, r->lineBreaks);
  }
  for (const claStylesheet& r : mPseudoRules)
    writer.Rule(
        r.Name, r.Name.size(), [](const QStringList& names, qsizetype k) { return QStringView(names[k]); }, r.Block,
        LineFeeds(kernels, r.Block));
  return writer.Take();
}
