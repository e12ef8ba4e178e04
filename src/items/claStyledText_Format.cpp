// The run format: the one stored and exchanged form of a rich text. Every run is its escaped text,
// "|", its fields each closed by "|", and a closing "\"; a field is a code and its values, each
// value after a "~".
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claRunFormats.h"
#include "claStyledText.h"

#include <QStringView>
#include <algorithm>
#include <limits>

namespace {
// The escapes of a run's text. Each stands for one character and is read in any letter case;
// the third escapes the "<" that would begin an escape in the text itself, so that a text that
// holds the escapes as its own words comes back as it was written.
constexpr qsizetype kEscapeLength = 15;
const QString kEscapedBar = QStringLiteral("<$%special-i%$>");
const QString kEscapedBackslash = QStringLiteral("<$%special-/%$>");
const QString kEscapedLessThan = QStringLiteral("<$%special-<%$>");

// Paragraph kinds: plain, six heading levels, six kinds of list.
constexpr qint64 kMaxTextType = 12;
constexpr qint64 kMaxListPadding = 10000;

// The character the escape at `i` of `text` stands for; a null character where none begins.
QChar EscapeAt(QStringView text, qsizetype i) {
  if (text[i] != u'<' || text.size() - i < kEscapeLength) return {};
  const QStringView candidate = text.mid(i, kEscapeLength);
  if (candidate.compare(kEscapedBar, Qt::CaseInsensitive) == 0) return u'|';
  if (candidate.compare(kEscapedBackslash, Qt::CaseInsensitive) == 0) return u'\\';
  if (candidate.compare(kEscapedLessThan, Qt::CaseInsensitive) == 0) return u'<';
  return {};
}

// Whole stretches between the characters that need an escape are appended at once; a text with
// none is handed back shared.
QString EscapeRunText(const QString& text) {
  QString out;
  qsizetype copied = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const QString* escape = c == u'|'                          ? &kEscapedBar
                            : c == u'\\'                       ? &kEscapedBackslash
                            : !EscapeAt(text, i).isNull() ? &kEscapedLessThan
                                                               : nullptr;
    if (!escape) continue;
    if (out.isEmpty()) out.reserve(text.size() + 2 * kEscapeLength);
    out.append(QStringView(text).mid(copied, i - copied));
    out += *escape;
    copied = i + 1;
  }
  if (copied == 0) return text;
  out.append(QStringView(text).mid(copied));
  return out;
}

// A line separator reads as a blank of the same length.
QString UnescapeRunText(QStringView piece) {
  QString text;
  text.reserve(piece.size());
  qsizetype copied = 0;
  for (qsizetype i = 0; i < piece.size(); ++i) {
    const QChar escaped = EscapeAt(piece, i);
    if (escaped.isNull() && piece[i] != QChar(0x2028)) continue;
    text.append(piece.mid(copied, i - copied));
    if (escaped.isNull()) {
      text += u' ';
    } else {
      text += escaped;
      i += kEscapeLength - 1;
    }
    copied = i + 1;
  }
  text.append(piece.mid(copied));
  return text;
}

// The whole part of the decimal number at the start of the text (after blanks), saturated at the
// range of 64-bit integers; 0 when the text does not start with one.
qint64 LeadingNumber(QStringView text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  qint64 value = 0;
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const int digit = text[i].unicode() - u'0';
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

// The pieces of a field cut at "~": piece 0 the code, then the values; a missing piece is empty.
struct Field {
  QStringView pieces[4];
  QStringView Value(int i) const { return pieces[i]; }
};

Field SplitField(QStringView text) {
  Field field;
  int k = 0;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size() && k < 4; ++i) {
    if (i == text.size() || text[i] == u'~') {
      field.pieces[k++] = text.mid(start, i - start);
      start = i + 1;
    }
  }
  return field;
}

void ReadField(claDynamicVariables& d, QStringView text) {
  const Field field = SplitField(text);
  const QString code = field.pieces[0].toString().toLower();
  auto is = [&code](const char* name) { return code == QLatin1String(name); };
  const QStringView value = field.Value(1);
  auto number = [&](QStringView v, qint64 low, qint64 high) { return std::clamp(LeadingNumber(v), low, high); };
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  if (is("de")) {
    d.Assign(u"AlignmentEnabled", true);
  } else if (is("d")) {
    d.Assign(u"Alignment", number(value, 0, 4) - 1);  // 0 (and nothing) is the mixed marker -1
  } else if (is("fe")) {
    d.Assign(u"FontEnabled", true);
  } else if (is("f")) {
    d.Assign(u"Font", value.toString());
  } else if (is("x")) {
    d.Assign(u"TemplateFont", number(value, kMin, kMax));
  } else if (is("ce")) {
    d.Assign(u"ColorEnabled", true);
  } else if (is("c")) {
    auto channel = [&](int i) { return int(std::clamp<qint64>(LeadingNumber(value.mid(i * 3, 3)), 0, 255)); };
    d.Assign(u"Color", claColor(value.size() > 0 ? channel(0) : 0, value.size() > 3 ? channel(1) : 0,
                                value.size() > 6 ? channel(2) : 0));
  } else if (is("se")) {
    d.Assign(u"SizeEnabled", true);
  } else if (is("s")) {
    d.Assign(u"Size", number(value, claFont::kMinSize, claFont::kMaxSize));
  } else if (is("be")) {
    d.Assign(u"StyleEnabled", true);
  } else if (is("b")) {
    d.Assign(u"Bold", true);
  } else if (is("i")) {
    d.Assign(u"Italic", true);
  } else if (is("u")) {
    d.Assign(u"Underline", true);
  } else if (is("l")) {
    d.Assign(u"Strike", true);
  } else if (is("ze")) {
    d.Assign(u"LineSpaceEnabled", true);
  } else if (is("z")) {
    d.Assign(u"LineSpace", number(value, -claFont::kMaxLineSpace, claFont::kMaxLineSpace));
  } else if (is("t")) {
    qint64 type = LeadingNumber(value);
    if (type < 0 || type > kMaxTextType) type = 0;  // an unknown kind is a plain paragraph
    d.Assign(u"TextType", type);
    d.Assign(u"ListPadding", number(field.Value(2), 0, kMaxListPadding));
    const qint64 picture = number(field.Value(3), 0, kMax);
    d.Assign(u"ListPictureId", picture);
    if (picture >= 1) d.Assign(u"ListHasPicture", true);
  } else if (is("q")) {
    d.Assign(u"HasLink", true);
    d.Assign(u"Link", claStyledText::DecodeLinkField(value.toString()));
  }
}

QString Three(int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); }
}  // namespace

// A value cannot hold the format's separators. In a link they are percent-encoded, which an
// address reads the same way; "%7C", "%5C" and "%7E" already in a link come back as the
// characters they stand for.
QString claStyledText::EncodeLinkField(const QString& link) {
  QString out;
  out.reserve(link.size());
  for (const QChar c : link) {
    if (c == u'|')
      out += QStringLiteral("%7C");
    else if (c == u'\\')
      out += QStringLiteral("%5C");
    else if (c == u'~')
      out += QStringLiteral("%7E");
    else
      out += c;
  }
  return out;
}

QString claStyledText::DecodeLinkField(const QString& link) {
  if (!link.contains(u'%')) return link;
  QString out;
  out.reserve(link.size());
  for (qsizetype i = 0; i < link.size(); ++i) {
    if (link.at(i) == u'%' && i + 2 < link.size()) {
      const QString code = link.mid(i + 1, 2).toUpper();
      const QChar c = code == QLatin1String("7C")   ? u'|'
                      : code == QLatin1String("5C") ? u'\\'
                      : code == QLatin1String("7E") ? u'~'
                                                    : QChar();
      if (!c.isNull()) {
        out += c;
        i += 2;
        continue;
      }
    }
    out += link.at(i);
  }
  return out;
}

// Font family names never contain the separators; they are dropped rather than let them cut the run.
QString claStyledText::CleanFontField(const QString& fonts) {
  QString out = fonts;
  out.remove(u'|');
  out.remove(u'\\');
  out.remove(u'~');
  return out;
}

QString claStyledText::GetStyledText(qint64 start, qint64 length) {
  Optimize();
  qint64 first = 1, last = 0;
  if (!RunsOfRange(start, length, first, last)) return QString();
  QString out;
  for (qint64 i = first; i <= last; ++i) {
    const claStyle& run = Run(i);
    const claDynamicVariables& d = run.Dyn();
    auto flag = [&](const char16_t* key, const char* field) {
      if (d.GetBool(key)) out += QLatin1String(field);
    };
    auto number = [&](const char* code, qint64 v) {
      out += QLatin1String(code);
      out += QString::number(v);
      out += u'|';
    };
    out += EscapeRunText(run.TempText);
    out += u'|';
    flag(u"AlignmentEnabled", "de~1|");
    number("d~", d.GetInt(u"Alignment") + 1);
    flag(u"FontEnabled", "fe~1|");
    out += QLatin1String("f~") + CleanFontField(d.GetString(u"Font")) + u'|';
    number("x~", d.GetInt(u"TemplateFont"));
    flag(u"ColorEnabled", "ce~1|");
    const claColor color = d.GetColor(u"Color");
    out += QLatin1String("c~") + Three(color.Red()) + Three(color.Green()) + Three(color.Blue()) + u'|';
    flag(u"SizeEnabled", "se~1|");
    number("s~", d.GetInt(u"Size"));
    flag(u"StyleEnabled", "be~1|");
    flag(u"Bold", "b|");
    flag(u"Italic", "i|");
    flag(u"Underline", "u|");
    flag(u"Strike", "l|");
    flag(u"LineSpaceEnabled", "ze~1|");
    number("z~", d.GetInt(u"LineSpace"));
    out += QLatin1String("t~") + QString::number(d.GetInt(u"TextType")) + u'~' +
           QString::number(d.GetInt(u"ListPadding")) + u'~' + QString::number(d.GetInt(u"ListPictureId")) + u'|';
    if (d.GetBool(u"HasLink")) out += QLatin1String("q~") + EncodeLinkField(d.GetString(u"Link")) + u'|';
    out += u'\\';
  }
  Optimize();
  return out;
}

std::vector<std::unique_ptr<claStyle>> claStyledText::ReadRuns(const QString& s) const {
  std::vector<std::unique_ptr<claStyle>> runs;
  // A run the writer makes takes at least this many characters (empty text, empty font list, one
  // digit per number). Input that packs runs tighter is damaged or hostile: its further runs join
  // the run before them, so that the runs (about a kilobyte each) stay a small multiple of the input.
  // A short string may hold a few such runs (a test's, a hand-made clip) all the same.
  constexpr qsizetype kShortestRun = 40;
  constexpr qsizetype kRunsAlwaysRead = 64;
  const size_t budget = static_cast<size_t>(std::max(kRunsAlwaysRead, s.size() / kShortestRun + 1));
  const QStringView all(s);
  QString overflow;  // the text of the runs beyond the budget, for the last run
  qsizetype runStart = 0;
  for (qsizetype runEnd = all.indexOf(u'\\'); runEnd >= 0; runEnd = all.indexOf(u'\\', runStart)) {
    const QStringView piece = all.mid(runStart, runEnd - runStart);
    runStart = runEnd + 1;
    const qsizetype bar = piece.indexOf(u'|');
    const QString text = UnescapeRunText(bar < 0 ? piece : piece.left(bar));
    if (runs.size() >= budget) {
      overflow += text;
      continue;
    }
    auto run = std::make_unique<claStyle>(mBase, mLinkFont.get());
    run->SetText(text);
    if (bar >= 0) {
      // Only fields closed by "|" count; what follows the last "|" is not read.
      qsizetype fieldStart = bar + 1;
      for (qsizetype fieldEnd = piece.indexOf(u'|', fieldStart); fieldEnd >= 0;
           fieldEnd = piece.indexOf(u'|', fieldStart)) {
        ReadField(run->Dyn(), piece.mid(fieldStart, fieldEnd - fieldStart));
        fieldStart = fieldEnd + 1;
      }
    }
    // Now, while the record is in the cache: a build reads the format of every run later, when
    // the runs of a long text lie far apart in memory.
    mFormats->Of(*run);
    runs.push_back(std::move(run));
  }
  if (!overflow.isEmpty()) runs.back()->SetText(runs.back()->TempText + overflow);
  return runs;
}

bool claStyledText::SetStyledTextInSelection(const QString& s) {
  std::vector<std::unique_ptr<claStyle>> runs = ReadRuns(s);
  if (runs.empty() && !s.isEmpty()) return false;
  InsertStyles(std::move(runs));
  ActionItemEdited = true;
  return true;
}

bool claStyledText::SetStyledText(const QString& s) {
  std::vector<std::unique_ptr<claStyle>> runs = ReadRuns(s);
  if (runs.empty() && !s.isEmpty()) return false;
  SetSelection(0, GetCharCount());
  DeleteSelection(false);
  InsertStyles(std::move(runs));
  ActionItemEdited = true;
  return true;
}
