#include "claStyledText.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claRunFormats.h"
#include "claStyledTextPieces.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claTextKernels.h"

#include <QHash>
#include <cctype>
#include <cstring>
#include <deque>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace {
const QString kEol = QStringLiteral("\r\n");

QString DoubleQuoted(const QString& value) { return QLatin1Char('"') + value + QLatin1Char('"'); }

// Paragraph kinds outside the known range are plain paragraphs.
qint64 KnownTextType(qint64 type) { return type >= 0 && type <= 12 ? type : 0; }

struct ListKind {
  const char* marker;
  const char* opening;
  const char* tagEnd;
  QStringView closing;
  std::string_view closingBytes;  // the same, for UTF-8 markup
};

ListKind ListKindOf(qint64 type) {
  switch (type) {
    case 7: return {"list-style-type:none;", "><ul class=", " >", u"</ul></div>", "</ul></div>"};
    case 8: return {"list-style-type:decimal;", "><ol class=", ">", u"</ol></div>", "</ol></div>"};
    case 9: return {"list-style-type:disc;", "><ul class=", ">", u"</ul></div>", "</ul></div>"};
    case 10: return {"list-style-type:circle;", "><ul class=", ">", u"</ul></div>", "</ul></div>"};
    case 11: return {"list-style-type:square;", "><ul class=", ">", u"</ul></div>", "</ul></div>"};
    default: return {"", "><ul class=", ">", u"</ul></div>", "</ul></div>"};
  }
}

// A path inside a single-quoted CSS string.
QString CssQuoted(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c == u'\'' || c == u'\\') out += QLatin1Char('\\') + QString(c);
    else if (c == u'\n' || c == u'\r') out += QStringLiteral("\\a ");
    else out += c;
  }
  return out;
}


// A typed address with the characters that no address may hold percent-encoded, as a browser sends
// them anyway: the href stays a valid URL and leads to the same place.
QString ValidUrl(const QString& address) {
  QString out;
  bool fragment = false;
  for (qsizetype i = 0; i < address.size(); ++i) {
    const QChar c = address.at(i);
    const ushort u = c.unicode();
    bool encode = u <= 0x20 || u == 0x7F || QStringView(u"\"<>\\^`{|}").contains(c);
    if (c == u'%') {
      auto hex = [&address](qsizetype k) { return k < address.size() && isxdigit(address.at(k).toLatin1()); };
      encode = !(hex(i + 1) && hex(i + 2));
    }
    if (c == u'#') {
      encode = fragment;
      fragment = true;
    }
    if (encode) out += QString::fromLatin1(QString(c).toUtf8().toPercentEncoding());
    else out += c;
  }
  return out;
}

// The markup is made in the form the page file keeps: UTF-16 text, or UTF-8 bytes for a file that
// keeps those, so that a long text's markup is never stored twice. Char is char16_t or char.
template <class Char>
using MarkupView = std::basic_string_view<Char>;

inline MarkupView<char16_t> ViewOf(QStringView text) { return {text.utf16(), size_t(text.size())}; }

// The page forms of the characters that have one, made at compile time, in both forms.
template <class Char>
struct Forms;
template <>
struct Forms<char16_t> {
  static constexpr MarkupView<char16_t> nbsp = u"&nbsp;", amp = u"&amp;", lt = u"&lt;", gt = u"&gt;", quot = u"&quot;";
  static constexpr MarkupView<char16_t> br = u"<br>", brLink = u"<br/>", replacement = u"\uFFFD";
  static constexpr MarkupView<char16_t> tab = u"<span style=\"white-space:pre\">\t</span>";
  static constexpr MarkupView<char16_t> spanEnd = u"</span>", linkEnd = u"</a>";
};
template <>
struct Forms<char> {
  static constexpr MarkupView<char> nbsp = "&nbsp;", amp = "&amp;", lt = "&lt;", gt = "&gt;", quot = "&quot;";
  static constexpr MarkupView<char> br = "<br>", brLink = "<br/>", replacement = "\xEF\xBF\xBD";
  static constexpr MarkupView<char> tab = "<span style=\"white-space:pre\">\t</span>";
  static constexpr MarkupView<char> spanEnd = "</span>", linkEnd = "</a>";
};

// The UTF-8 bytes of a tag into `bytes`, as the output file would encode them.
void MakeUtf8(const QString& text, QByteArray& bytes) {
  char16_t pending = 0;
  claTextFile::AppendUtf8(bytes, text, pending, false);
  // A tag is followed by more markup, which never starts with the other half of a pair.
  if (pending) bytes.append("\xEF\xBF\xBD");
}

// A tag in the markup's form: the text itself, or its UTF-8 bytes, made at the first use and kept in
// `bytes`.
template <class Char>
inline MarkupView<Char> Tag(const QString& text, QByteArray& bytes) {
  if constexpr (std::is_same_v<Char, char16_t>) {
    return ViewOf(text);
  } else {
    if (bytes.isEmpty() && !text.isEmpty()) [[unlikely]]
      MakeUtf8(text, bytes);
    return {bytes.constData(), size_t(bytes.size())};
  }
}

// Writes into the spare room of a QString (or QByteArray) through a pointer: a page's markup is put
// together from tens of thousands of short pieces, and an append call for each would cost more than
// its copy. The buffer holds scratch characters past Done()'s size until Done() is called.
template <class Char>
class HtmlSink {
 public:
  using Buffer = std::conditional_t<std::is_same_v<Char, char16_t>, QString, QByteArray>;

  HtmlSink(Buffer& out, qsizetype room) : mOut(out), mAt(out.size()) { Grow(room); }

  // Where to write at least n characters; hand the end of what was written to Commit before the
  // next call. A pointer from an earlier call is stale after it.
  Char* Reserve(qsizetype n) {
    if (mEnd - mAt < n) Grow(n);
    return mData + mAt;
  }
  void Commit(const Char* end) { mAt = end - mData; }
  void Put(MarkupView<Char> text) {
    Char* at = Reserve(qsizetype(text.size()));
    std::memcpy(at, text.data(), text.size() * sizeof(Char));
    mAt += qsizetype(text.size());
  }
  void Done() { mOut.resize(mAt); }

  // Whether a CR or LF went into the markup: then the output file has line ends to convert in it.
  // The markup writes none of its own; one comes only with a text or a tag that holds it.
  void Holds(QStringView text) {
    if (!mLineEnds) mLineEnds = text.contains(u'\r') || text.contains(u'\n');
  }
  void NoteLineEnd() { mLineEnds = true; }
  bool LineEnds() const { return mLineEnds; }

 private:
  void Grow(qsizetype n) {
    // The buffer grows its block geometrically, so a long text is moved a few times, not per piece.
    mOut.resize(std::max(mAt + n, mOut.size() + mOut.size() / 2));
    mData = reinterpret_cast<Char*>(mOut.data());
    mEnd = mOut.size();
  }

  Buffer& mOut;
  Char* mData = nullptr;
  qsizetype mAt;
  qsizetype mEnd = 0;
  bool mLineEnds = false;
};

// The escaping reads a block of characters at a time and may read past a piece's end into the
// piece after it; the flattened text keeps this many initialized characters after its last one.
constexpr qsizetype kReadAhead = 16;

// Writes one piece's text as it stands in the page: what ValidText and GetHtmlString make of it,
// then every CR as a line break and, outside links, every TAB in a wrapper that keeps its width.
// Nearly all of a text needs none of this: blocks of characters are tested and copied in one step,
// and only a character that needs its page form is handled on its own (in UTF-8 markup also every
// character from U+0080 on, which takes more than a byte).
//
// Blanks follow one rule over a whole line, across pieces, that the editor's layout reads too
// (claStyledText::Update): a blank that starts a line (after a paragraph's start or a line break)
// or follows an ordinary blank is a fixed one, every other blank an ordinary one. The page then
// breaks only after an ordinary blank and shows every blank of a run. `fixFirst`: a blank that
// opens the piece is a fixed one; FixNext answers the same for the piece after it.
template <class Char>
class HtmlTextWriter {
 public:
  using View = MarkupView<Char>;
  using F = Forms<Char>;
  static constexpr bool kBytes = std::is_same_v<Char, char>;

  // `opening` is written before the text, `end` and `closing` after it: the tags of a piece go with
  // its text in one step, with room made once for all of it.
  HtmlTextWriter(HtmlSink<Char>& out, View opening, QStringView text, View end, View closing, bool link, bool fixFirst)
      : mOut(out), mChars(text.utf16()), mSize(text.size()), mTail(qsizetype(end.size() + closing.size())), mLink(link),
        mFixFirst(fixFirst), mEnd(end), mClosing(closing), mFixNext(fixFirst) {
    const qsizetype room = qsizetype(opening.size()) + mSize + mTail + kSpare;
    mDst = out.Reserve(room);
    mLimit = mDst + room;
    mDst = CopyTag(mDst, opening);
  }
  ~HtmlTextWriter() { mOut.Commit(mDst); }

  void Write() {
    if (mSize > 0) WriteRuns();
    // The room left holds the tags: every step keeps room for the characters left and them.
    mDst = CopyTag(CopyTag(mDst, mEnd), mClosing);
  }
  // Whether a blank right after the piece is a fixed one (after Write).
  bool FixNext() const { return mFixNext; }

 private:
  // The longest form of one character, the TAB wrapper, is 38 characters, and a block store writes
  // up to 16 characters past what it keeps: with this much room beyond the characters left, both
  // fit whatever comes next.
  static constexpr qsizetype kSpare = 64;
  static_assert(qsizetype(F::tab.size()) + kReadAhead + 2 <= kSpare);

  void Put(View with, qsizetype at) {
    if (mLimit - mDst < mSize - at + mTail + kSpare) {
      mOut.Commit(mDst);
      mDst = mOut.Reserve(mSize - at + mTail + kSpare);
      mLimit = mDst + mSize - at + mTail + kSpare;
    }
    std::memcpy(mDst, with.data(), with.size() * sizeof(Char));
    mDst += with.size();
  }

  // Copies a tag, a few dozen characters, without a call: blocks of sixteen bytes, the last of them
  // ending where the tag ends, so that nothing past either end is read or written.
  static Char* CopyTag(Char* dst, View tag) {
    const size_t n = tag.size() * sizeof(Char);
    const char* src = reinterpret_cast<const char*>(tag.data());
    char* out = reinterpret_cast<char*>(dst);
    if (n >= 16) {
      for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(out + i, src + i, 16);
      std::memcpy(out + n - 16, src + n - 16, 16);
      return dst + tag.size();
    }
    if (n >= 8) {
      quint64 head, tail;
      std::memcpy(&head, src, sizeof head);
      std::memcpy(&tail, src + n - 8, sizeof tail);
      std::memcpy(out, &head, sizeof head);
      std::memcpy(out + n - 8, &tail, sizeof tail);
      return dst + tag.size();
    }
    if (n >= 4) {
      quint32 head, tail;
      std::memcpy(&head, src, sizeof head);
      std::memcpy(&tail, src + n - 4, sizeof tail);
      std::memcpy(out, &head, sizeof head);
      std::memcpy(out + n - 4, &tail, sizeof tail);
      return dst + tag.size();
    }
    for (size_t i = 0; i < n; ++i) out[i] = src[i];
    return dst + tag.size();
  }

  // A character from U+0080 on, or a pair starting at mI, as UTF-8.
  void PutEncoded(char16_t c) requires kBytes {
    char bytes[4];
    if (c < 0x800) {
      bytes[0] = char(0xC0 | (c >> 6));
      bytes[1] = char(0x80 | (c & 0x3F));
      Put(View(bytes, 2), mI);
    } else if (!QChar::isSurrogate(c)) {
      bytes[0] = char(0xE0 | (c >> 12));
      bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = char(0x80 | (c & 0x3F));
      Put(View(bytes, 3), mI);
    } else {
      const char32_t u = QChar::surrogateToUcs4(c, mChars[mI + 1]);
      bytes[0] = char(0xF0 | (u >> 18));
      bytes[1] = char(0x80 | ((u >> 12) & 0x3F));
      bytes[2] = char(0x80 | ((u >> 6) & 0x3F));
      bytes[3] = char(0x80 | (u & 0x3F));
      Put(View(bytes, 4), mI);
      ++mI;
    }
  }

  // The character at mI, which needs a look of its own (or may).
  void One() {
    const char16_t c = mChars[mI];
    if (c == u' ') {
      if (mFixNext) Put(F::nbsp, mI);
      else *mDst++ = Char(c);
      mFixNext = !mFixNext;
    } else {
      // A line break starts a line, whose first blank the page would drop unless fixed.
      mFixNext = c == u'\r';
      switch (c) {
        case u'&': Put(F::amp, mI); break;
        case u'<': Put(F::lt, mI); break;
        case u'>': Put(F::gt, mI); break;
        case u'"': Put(F::quot, mI); break;
        case u'\r': Put(mLink ? F::brLink : F::br, mI); break;
        case u'\n':
          mOut.NoteLineEnd();
          *mDst++ = Char(c);
          break;
        case u'\t':
          if (!mLink) Put(F::tab, mI);
          else *mDst++ = Char(c);
          break;
        case 0: Put(F::replacement, mI); break;
        default:
          if (QChar::isHighSurrogate(c) && mI + 1 < mSize && QChar::isLowSurrogate(mChars[mI + 1])) {
            if constexpr (kBytes) {
              PutEncoded(c);
            } else {
              *mDst++ = c;
              *mDst++ = mChars[++mI];
            }
          } else if (QChar::isSurrogate(c)) {
            Put(F::replacement, mI);
          } else if constexpr (kBytes) {
            if (c >= 0x80) PutEncoded(c);
            else *mDst++ = Char(c);
          } else {
            *mDst++ = c;
          }
      }
    }
    ++mI;
  }

  // The runs of characters that stand for themselves are copied by the text kernels, blocks at a
  // time; each character between them is handed to One.
  void WriteRuns() {
    const claTextKernels::Table& kernels = claTextKernels::Active();
    const auto run = [&kernels](const char16_t* s, qsizetype from, qsizetype n, Char* out) {
      if constexpr (kBytes) return kernels.HtmlPlainRunUtf8(s, from, n, out);
      else return kernels.HtmlPlainRun(s, from, n, out);
    };
    // Kept in locals: the copies could reach any object as far as the compiler knows.
    const char16_t* const chars = mChars;
    const qsizetype size = mSize;
    qsizetype i = 0;
    Char* dst = mDst;
    // A blank that leads the piece where it must be fixed is left to One.
    qsizetype end = mFixFirst && chars[0] == u' ' ? 0 : run(chars, 0, size, dst);
    const auto copied = [&] {
      // A blank the kernel copies follows a character: an ordinary one.
      if (end > i) mFixNext = chars[end - 1] == u' ';
    };
    while (end < size) {
      dst += end - i;
      copied();
      mI = end;
      mDst = dst;
      One();
      i = mI;
      dst = mDst;
      end = i < size ? run(chars, i, size, dst) : size;
    }
    copied();
    mDst = dst + (end - i);
  }

  HtmlSink<Char>& mOut;
  const char16_t* const mChars;
  const qsizetype mSize;
  const qsizetype mTail;  // characters of the end tags
  const bool mLink, mFixFirst;
  const View mEnd, mClosing;
  Char* mDst = nullptr;
  const Char* mLimit = nullptr;
  qsizetype mI = 0;
  bool mFixNext;  // the blank at mI is a fixed one
};

// One piece of the page: its start tag, its text as it stands in the page, its end tag and, when it
// ends a paragraph, the paragraph's.
template <class Char>
bool AppendPiece(HtmlSink<Char>& out, MarkupView<Char> opening, QStringView text, MarkupView<Char> end,
                 MarkupView<Char> closing, bool link, bool fixFirst) {
  HtmlTextWriter<Char> writer(out, opening, text, end, closing, link, fixFirst);
  writer.Write();
  return writer.FixNext();
}

// A long text's markup mostly holds no line end; then the output file need not look for one.
void WriteMarkup(claHtmlFile& html, const QString& markup, bool lineEnds) {
  if (lineEnds)
    html.Write(markup);
  else
    html.WriteWithoutLineEnds(markup);
}

// UTF-8 markup with a line end goes in as text, whose line ends the output file converts; the markup
// holds whole characters only, so the text is exactly the one the bytes were made from.
void WriteMarkup(claHtmlFile& html, const QByteArray& markup, bool lineEnds) {
  if (lineEnds)
    html.Write(QString::fromUtf8(markup));
  else
    html.WriteUtf8WithoutLineEnds(markup);
}

// What one run format turns into. Runs of one format look the same, so the effective style is
// exported, its classes registered and a link's address worked out once per format instead of once
// per run: a long text has thousands of runs in a handful of formats. Looks hold class names of one
// build and addresses seen from one page, so they last one export.
struct RunLook {
  qint64 type = 0;
  bool hasLink = false;
  QString blockOpening;  // the start tag of a paragraph, heading or list item that this format opens
  QString blockClosing;  // its end tag
  QString listOpening;   // the list container that this format opens
  QString opening;       // the span's or the anchor's start tag
  // The tags above as UTF-8, made at their first use in UTF-8 markup.
  QByteArray blockOpeningBytes, blockClosingBytes, listOpeningBytes, openingBytes;
};

class RunLooks {
 public:
  explicit RunLooks(qint32 formats) : mByFormat(size_t(std::max(formats, 0)), nullptr) {}

  RunLook& Of(claStyle& run, qint32 format) {
    RunLook** known = format >= 0 && size_t(format) < mByFormat.size() ? &mByFormat[size_t(format)] : nullptr;
    if (known && *known) return **known;
    RunLook& look = mLooks.emplace_back();
    look.type = KnownTextType(run.Dyn().GetInt(u"TextType"));
    look.hasLink = run.Dyn().GetBool(u"HasLink");
    if (known) *known = &look;
    return look;
  }

 private:
  std::deque<RunLook> mLooks;  // a deque: looks handed out stay where they are
  std::vector<RunLook*> mByFormat;
};

// The escaping makes a leading blank a fixed one, so that it shows at the start of a line. Within a
// line, after a piece that ends in a character, it is an ordinary blank: the browser may break there,
// as the canvas does.
QString HtmlText(const QString& text, bool withinLine) {
  if (withinLine && text.startsWith(u' '))
    return QLatin1Char(' ') + claCreateWebsite::GetHtmlString(claStyledText::ValidText(text.mid(1)));
  return claCreateWebsite::GetHtmlString(claStyledText::ValidText(text));
}

QString Declarations(QString css) {
  css.remove(kEol).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  return claStyledText::ValidText(css.trimmed());
}

QString AttributeText(const QString& css) {
  QString out = css;
  out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  return out;
}
}  // namespace

QString claStyledText::ValidText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += c;
      out += text.at(++i);
    } else if (c.isSurrogate() || c.unicode() == 0) {
      out += QChar(QChar::ReplacementCharacter);
    } else {
      out += c;
    }
  }
  return out;
}

const claStyledTextPieces& claStyledText::Pieces() {
  claRunFormats& formats = *mFormats;
  formats.Trim();
  const qint64 count = RunCount();
  const size_t n = size_t(std::max<qint64>(count, 0));
  if (claStyledTextPieces* known = mPieces.get()) {
    bool same = known->runStamp == mRunStamp && known->formatSerial == formats.Serial() &&
                known->runWrites == *mRunWrites && known->runs.size() == n;
    // The run list is compared as the array it is. A run in the list at a recorded address is the
    // recorded run: a run is only ever destroyed by an operation that raises the text's counter.
    for (size_t i = 0; same && i < n; ++i) same = known->runs[i] == Style[i + 1].get();
    if (same) return *known;
  }
  auto made = std::make_unique<claStyledTextPieces>();
  claStyledTextPieces& out = *made;
  out.runs.reserve(n);
  out.pieces.reserve(n);
  // Counting the characters first would visit every run twice; the last flattening is a fair guess.
  if (mPieces) out.text.reserve(mPieces->text.size() + mPieces->text.size() / 8);
  claRunFormats::Pairs pairs;
  for (qint64 i = 1; i <= count; ++i) {
    claStyle& run = Run(i);
    out.runs.push_back(&run);
    // Runs put into the list directly, without the text's operations, count from here on too.
    run.Dyn().CountWritesIn(mRunWrites);
    const QString& text = run.TempText;
    if (text.isEmpty()) continue;
    const char16_t last = text.back().unicode();
    const bool endsParagraph = last == u'\r';
    const bool endsInCharacter = last != u' ' && last != u'\r';
    const qint32 format = formats.Of(run);
    const qsizetype begin = out.text.size();
    out.text.append(text);
    if (!out.pieces.empty()) {
      claStyledTextPieces::Piece& before = out.pieces.back();
      if (!before.endsParagraph && pairs.Same(*before.run, before.format, run, format)) {
        before.size += text.size();
        before.endsParagraph = endsParagraph;
        before.endsInCharacter = endsInCharacter;
        continue;
      }
    }
    out.pieces.push_back({&run, begin, text.size(), format, endsParagraph, endsInCharacter});
  }
  // Initialized room after the last character for the escaping's blocks; the text itself keeps its
  // length.
  const qsizetype length = out.text.size();
  out.text.append(QString(kReadAhead, QChar(0)));
  out.text.truncate(length);
  out.runStamp = mRunStamp;
  out.runWrites = *mRunWrites;
  out.formatSerial = formats.Serial();
  mPieces = std::move(made);
  return *mPieces;
}

void claStyledText::PrepareExport() { Pieces(); }

bool claStyledText::IsPreparedForExport() const {
  const claStyledTextPieces* known = mPieces.get();
  if (!known) return false;
  const size_t n = size_t(std::max<qint64>(RunCount(), 0));
  if (known->runStamp != mRunStamp || known->formatSerial != mFormats->Serial() || known->runWrites != *mRunWrites ||
      known->runs.size() != n)
    return false;
  for (size_t i = 0; i < n; ++i)
    if (known->runs[i] != Style[i + 1].get()) return false;
  return true;
}

std::unique_ptr<claStyledTextPieces> claStyledText::TakeExportPieces() { return std::move(mPieces); }

void claStyledText::Export(claHtmlFile& html, claCreateWebsite& website, qint64 a, qint64 b) {
  PrepareExport();
  ExportPrepared(html, website, a, b);
}

void claStyledText::ExportPrepared(claHtmlFile& html, claCreateWebsite& website, qint64, qint64) const {
  const qint64 id = mDyn->GetInt(u"Id");
  if (!IsPreparedForExport())
    throw claException(QStringLiteral("The text of item %1 reached its page unprepared.").arg(id));
  claStylesheets& registry = *website.Style;
  const claStyledTextPieces& scan = *mPieces;
  const std::vector<claStyledTextPieces::Piece>& pieces = scan.pieces;
  RunLooks looks(mFormats->Count());
  // The whole markup is built in one buffer and handed over once; what was complete when an
  // operation fails still reaches the page, as it would with one write per element. It is made as
  // UTF-8 bytes for a page file that keeps those, else as text.
  const auto markup = [&]<class Char>(HtmlSink<Char>& sink) {
    using F = Forms<Char>;
    RunLook* closing = nullptr;    // whose paragraph is open
    MarkupView<Char> listClosing;  // of the list open
    qint64 previousType = 0;
    bool paragraphStart = true;
    bool fixNext = true;  // a blank that opens the next piece is a fixed one
    for (const claStyledTextPieces::Piece& piece : pieces) {
      claStyle& run = *piece.run;
      RunLook& look = looks.Of(run, piece.format);
      const qint64 type = look.type;
      if (!listClosing.empty() && type != previousType) {
        sink.Put(listClosing);
        listClosing = {};
      }
      if (paragraphStart) {
        // The block's class is registered at the first paragraph that the format opens.
        auto block = [&] {
          if (look.blockOpening.isNull()) {
            const QString prefix = type == 0   ? QStringLiteral("paragraph")
                                   : type <= 6 ? QStringLiteral("headline")
                                               : QStringLiteral("list");
            const QString tag = type == 0   ? QStringLiteral("p")
                                : type <= 6 ? QLatin1Char('h') + QString::number(type)
                                            : QStringLiteral("li");
            // A word wider than the box breaks inside it, as the editor's layout breaks it: the
            // box keeps the width its owner gave it. The block is set in its text's face: the
            // browser stands every line on the block's own line box too, in the face the block
            // inherits (a heading's twice the site's size), which would lower and grow the lines
            // past the editor's as soon as the site's font is larger than the text's.
            const claStyle::EffectiveFont font = run.GetFontWithTemplates();
            const QString name = registry.AddStyle(id, prefix,
                                                   QStringLiteral("margin:0px;") + kEol + QStringLiteral("padding:0px;") +
                                                       kEol + QStringLiteral("overflow-wrap:anywhere;") + kEol +
                                                       font->ExportFace() + font->ExportParagraph(false));
            look.blockOpening = QLatin1Char('<') + tag + QStringLiteral(" class=\"") + name + QStringLiteral("\">");
            look.blockClosing = QStringLiteral("</") + tag + QLatin1Char('>');
            sink.Holds(look.blockOpening);
          }
          sink.Put(Tag<Char>(look.blockOpening, look.blockOpeningBytes));
          closing = &look;
        };
        if (type <= 6) {
          block();
        } else {
          if (type != previousType || listClosing.empty()) {
            const ListKind kind = ListKindOf(type);
            if (look.listOpening.isNull()) {
              const claStyle::EffectiveFont font = run.GetFontWithTemplates();
              QString list = QStringLiteral("margin:0px;") + kEol + QStringLiteral("padding:0px;") + kEol +
                             font->Export(true) + kEol;
              if (type == 12) {
                QString path;
                if (mBase) {
                  const QString file = mBase->Media().ExportMedia(website.GetMediaFolder(),
                                                                  run.Dyn().GetInt(u"ListPictureId"), &website);
                  if (!file.isEmpty()) {
                    if (!html.Page)
                      throw claNilObjectException(QStringLiteral("A picture list needs the page being written."));
                    path = website.GetPathToFile(website.StyleFile->OutputFile(), file,
                                                 html.Page->Dyn().GetBool(u"UseAbsolutePaths"), true);
                  }
                }
                list += QStringLiteral("list-style-image:url('") + CssQuoted(path) + QStringLiteral("');");
              } else {
                list += QLatin1String(kind.marker);
              }
              const QString indent = QStringLiteral("margin:0px;") + kEol + QStringLiteral("padding: 0px 0px 0px ") +
                                     QString::number(run.Dyn().GetInt(u"ListPadding")) + QStringLiteral("px;") + kEol;
              const QString divClass = registry.AddStyle(id, QStringLiteral("list"), indent);
              const QString listClass = registry.AddStyle(id, QStringLiteral("list"), list);
              look.listOpening = QStringLiteral("<div class=") + DoubleQuoted(divClass) + QLatin1String(kind.opening) +
                                 DoubleQuoted(listClass) + QLatin1String(kind.tagEnd);
              sink.Holds(look.listOpening);
            }
            sink.Put(Tag<Char>(look.listOpening, look.listOpeningBytes));
            if constexpr (std::is_same_v<Char, char>) listClosing = kind.closingBytes;
            else listClosing = ViewOf(kind.closing);
          }
          // Registered after the container's classes: the stylesheet keeps the order of first use.
          block();
        }
      }
      paragraphStart = false;
      previousType = type;

      if (look.opening.isNull()) {
        if (look.hasLink) {
          claLink link(mBase);
          link.Link = run.Dyn().GetString(u"Link");
          // The address comes attribute-escaped, and so does the extra attribute text.
          QString address = ValidText(link.GetAdress(html, website));
          const QString params = ValidText(link.GetParams());
          if (claLink::IntegerValue(claLink::Field(link.Link, 1)) == 3 && !address.isEmpty())
            address = claCreateWebsite::GetHtmlAttributeString(ValidUrl(ValidText(claLink::FromHtmlAttribute(address))));
          const QString linkClass = ExportLinkStyle(html, website, run);
          look.opening = QStringLiteral("<a href=") + DoubleQuoted(address) + params + QStringLiteral(" class=") +
                         DoubleQuoted(linkClass) + QLatin1Char('>');
        } else {
          look.opening = QStringLiteral("<span class=") +
                         DoubleQuoted(registry.AddStyle(id, QStringLiteral("text"), run.GetFontWithTemplates()->Export(true))) +
                         QLatin1Char('>');
        }
        sink.Holds(look.opening);
      }
      fixNext = AppendPiece<Char>(sink, Tag<Char>(look.opening, look.openingBytes), scan.TextOf(piece),
                                  look.hasLink ? F::linkEnd : F::spanEnd,
                                  piece.endsParagraph ? Tag<Char>(closing->blockClosing, closing->blockClosingBytes)
                                                      : MarkupView<Char>(),
                                  look.hasLink, paragraphStart || fixNext);
      paragraphStart = piece.endsParagraph;
    }
    if (!paragraphStart) sink.Put(Tag<Char>(closing->blockClosing, closing->blockClosingBytes));
    if (!listClosing.empty()) sink.Put(listClosing);
  };
  const auto build = [&](auto& out, auto& sink) {
    try {
      markup(sink);
    } catch (...) {
      sink.Done();
      WriteMarkup(html, out, sink.LineEnds());
      throw;
    }
    sink.Done();
    WriteMarkup(html, out, sink.LineEnds());
  };
  // Room for the text, some escapes and each piece's tags with their class names (about 60
  // characters, more with a link or a paragraph): growing the buffer later copies all of it.
  const qsizetype room = scan.text.size() + scan.text.size() / 8 + qsizetype(pieces.size()) * 96 + 64;
  if (html.TakesUtf8()) {
    QByteArray out;
    HtmlSink<char> sink(out, room);
    build(out, sink);
  } else {
    QString out;
    HtmlSink<char16_t> sink(out, room);
    build(out, sink);
  }
}

QString claStyledText::ExportLinkStyle(claHtmlFile&, claCreateWebsite& website, claStyle& run) const {
  if (!mBase) throw claNilObjectException(QStringLiteral("A link style needs the text's project."));
  claStylesheets& registry = *website.Style;
  const claStyle::EffectiveFont look = run.GetFontWithTemplates();
  const QString plain = look->Export(true);
  registry.AddPseudoStyle(QString(), plain);
  registry.AddPseudoStyle(QStringLiteral("link"), plain);
  struct State {
    const char16_t* flag;
    claItemPart* font;
    qint64 templateId;
    const char* word;
  };
  const State states[] = {{u"VisitedChangeFont", Effects().VisitedFont, claFontTemplates::kLinkVisited, "visited"},
                          {u"HoverChangeFont", Effects().HoverFont, claFontTemplates::kLinkHover, "hover"},
                          {u"ActiveChangeFont", Effects().ActiveFont, claFontTemplates::kLinkActive, "active"}};
  for (const State& s : states) {
    QString block = plain;
    if (mDyn->GetBool(s.flag)) {
      const auto* font = dynamic_cast<const claFont*>(s.font);
      const claFont* style = mBase->FontTemplates().GetFont(s.templateId);
      if (!font || !style) throw claNilObjectException(QStringLiteral("A link state has no text style."));
      // The state's own settings over the project's style for the state over the run's look.
      claFont stateTemplate(*style, look.get());
      claFont state(*font, &stateTemplate);
      block = state.Export(true);
    }
    registry.AddPseudoStyle(QLatin1String(s.word), block);
  }
  return registry.AddPseudoStyleDone(mDyn->GetInt(u"Id"), QStringLiteral("link"));
}

namespace {
// What one run format turns into in the editor's markup, made at the format's first piece: a long
// text has thousands of runs in a handful of formats.
struct EditFieldLook {
  bool made = false;
  qint64 type = 0;
  QString characters;  // the font's declarations, for a list that this format opens
  QString paragraph;   // the block's style attribute, quoted
  QString data;        // the block's data attributes
  QString opening;     // the span's start tag
};

void MakeEditFieldLook(EditFieldLook& look, claStyle& run) {
  look.type = KnownTextType(run.Dyn().GetInt(u"TextType"));
  const claStyle::EffectiveFont font = run.GetFontWithTemplates();
  look.characters = Declarations(font->Export(true));
  look.paragraph = DoubleQuoted(AttributeText(Declarations(font->ExportParagraph(true))));
  look.data = claStyledText::ValidText(run.GetStyle(true));
  look.opening = QStringLiteral("<span style=") + DoubleQuoted(AttributeText(look.characters)) + QLatin1Char(' ') +
                 claStyledText::ValidText(run.GetStyle(false)) + QLatin1Char('>');
  look.made = true;
}
}  // namespace

QString claStyledText::HtmlForEditField() {
  QString out, closing, listClosing;
  qint64 previousType = 0;
  bool paragraphStart = true;
  const claStyledTextPieces::Piece* previous = nullptr;
  const claStyledTextPieces& scan = Pieces();
  // Tags and styles make the markup several times the size of the characters.
  out.reserve(scan.text.size() * 4 + 64);
  std::vector<EditFieldLook> looks(size_t(std::max<qint32>(mFormats->Count(), 0)));
  EditFieldLook unshared;  // a run shown in another style shares its format with no other run
  for (const claStyledTextPieces::Piece& piece : scan.pieces) {
    claStyle& run = *piece.run;
    const bool withinLine = !paragraphStart && previous && previous->endsInCharacter;
    previous = &piece;
    EditFieldLook& look =
        piece.format >= 0 && size_t(piece.format) < looks.size() ? looks[size_t(piece.format)] : unshared;
    if (!look.made || &look == &unshared) MakeEditFieldLook(look, run);
    const qint64 type = look.type;
    if (!listClosing.isEmpty() && type != previousType) {
      out += listClosing;
      listClosing.clear();
    }
    if (paragraphStart) {
      if (type == 0) {
        out += QStringLiteral("<p style=") + look.paragraph + QLatin1Char(' ') + look.data + QLatin1Char('>');
        closing = QStringLiteral("</p>");
      } else if (type <= 6) {
        const QString level = QString::number(type);
        out += QStringLiteral("<h") + level + QStringLiteral(" style=") + look.paragraph + QLatin1Char(' ') +
               look.data + QLatin1Char('>');
        closing = QStringLiteral("</h") + level + QLatin1Char('>');
      } else {
        if (type != previousType || listClosing.isEmpty()) {
          const QString list = QString(QStringLiteral("margin:0;padding:0;") + look.characters +
                                       QLatin1String(type == 12 ? "" : ListKindOf(type).marker))
                                   .trimmed();
          const QString container = QStringLiteral("margin:0px;padding:0 0 0 ") +
                                    QString::number(run.Dyn().GetInt(u"ListPadding")) + QStringLiteral("px;");
          out += QStringLiteral("<div class=\"liDiv\" style=") + DoubleQuoted(AttributeText(container)) +
                 QLatin1Char('>') + QLatin1String(type == 8 ? "<ol style=" : "<ul style=") +
                 DoubleQuoted(AttributeText(list)) + QStringLiteral(" >");
          listClosing = ListKindOf(type).closing.toString();
        }
        out += QStringLiteral("<li style=") + look.paragraph + QLatin1Char('>');
        closing = QStringLiteral("</li>");
      }
    }
    paragraphStart = false;
    previousType = type;
    QString text = HtmlText(scan.TextOf(piece).toString(), withinLine);
    if (text.contains(QLatin1Char('\r'))) text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    out += look.opening;
    out += text;
    out += QStringLiteral("</span>");
    if (piece.endsParagraph) {
      out += closing;
      paragraphStart = true;
    }
  }
  if (!paragraphStart) out += closing;
  out += listClosing;
  return out;
}

QString claStyledText::ExportForHtmlEditField() {
  const QString out = HtmlForEditField();
  // For the double quotes of a script string. NUL, U+2028 and U+2029 are escaped too: older
  // script engines end a string at the last two.
  QString js;
  js.reserve(out.size() + out.size() / 8);
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out.at(i);
    switch (c.unicode()) {
      case u'\\': js += QStringLiteral("\\\\"); break;
      case u'"': js += QStringLiteral("\\\""); break;
      case u'\r': js += QStringLiteral("\\r"); break;  // kept apart from LF: the string comes back exactly
      case u'\n': js += QStringLiteral("\\n"); break;
      case 0: js += QStringLiteral("\\u0000"); break;
      case 0x2028: js += QStringLiteral("\\u2028"); break;
      case 0x2029: js += QStringLiteral("\\u2029"); break;
      default: js += c;
    }
  }
  return js;
}
