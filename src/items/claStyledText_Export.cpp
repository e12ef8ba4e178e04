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
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QHash>
#include <cctype>
#include <deque>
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
  const char* closing;
};

ListKind ListKindOf(qint64 type) {
  switch (type) {
    case 7: return {"list-style-type:none;", "><ul class=", " >", "</ul></div>"};
    case 8: return {"list-style-type:decimal;", "><ol class=", ">", "</ol></div>"};
    case 9: return {"list-style-type:disc;", "><ul class=", ">", "</ul></div>"};
    case 10: return {"list-style-type:circle;", "><ul class=", ">", "</ul></div>"};
    case 11: return {"list-style-type:square;", "><ul class=", ">", "</ul></div>"};
    default: return {"", "><ul class=", ">", "</ul></div>"};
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

// The runs as the export sees them: empty runs left out and equal neighbours joined (never across
// a line end), without changing the text, which the editor may be using on another thread.
// A piece is the runs `first` to `last` (their texts joined, empty ones adding nothing) in the
// format of `run`, the first of them; `look` is that format where the caller keeps formats (the
// page export does).
struct RunLook;
struct Piece {
  claStyle* run;
  qint64 first;
  qint64 last;
  qsizetype size;       // characters
  bool endsParagraph;   // the text ends with CR
  RunLook* look = nullptr;
};

// Runs lie scattered in memory and a long text has thousands of them: each run, its style, its
// record and its text are fetched a few runs ahead, so that the wait for memory overlaps the work
// on the runs before.
void Warm(claStyledText& st, qint64 i, qint64 count) {
  if (i + 12 <= count) __builtin_prefetch(&st.Run(i + 12));
  if (i + 8 <= count) {
    const claStyle& r = st.Run(i + 8);
    __builtin_prefetch(&r.Dyn());
    __builtin_prefetch(&r.Font());
    // The characters and, just before them, the header whose count a copy raises (a prefetch
    // never faults, whatever the address).
    __builtin_prefetch(reinterpret_cast<const char*>(r.TempText.constData()) - 32);
    __builtin_prefetch(r.TempText.constData());
  }
  if (i + 4 <= count) {
    const claStyle& r = st.Run(i + 4);
    r.Dyn().Prefetch();
    if (!r.TempText.isEmpty()) __builtin_prefetch(r.TempText.constData() + r.TempText.size() - 1);
  }
}

// `lookOf` gives a run's format or null; `same` tells whether two neighbours look alike.
template <typename LookOf, typename Same>
std::vector<Piece> Pieces(claStyledText& st, LookOf&& lookOf, Same&& same) {
  std::vector<Piece> pieces;
  const qint64 count = st.RunCount();
  pieces.reserve(size_t(std::max<qint64>(count, 0)));
  for (qint64 i = 1; i <= count; ++i) {
    Warm(st, i, count);
    claStyle& run = st.Run(i);
    const QString text = run.GetText();
    if (text.isEmpty()) continue;
    const bool endsParagraph = text.back() == u'\r';
    RunLook* look = lookOf(run);
    if (!pieces.empty() && !pieces.back().endsParagraph && same(pieces.back(), run, look)) {
      Piece& joined = pieces.back();
      joined.last = i;
      joined.size += text.size();
      joined.endsParagraph = endsParagraph;
      continue;
    }
    pieces.push_back({&run, i, i, text.size(), endsParagraph, look});
  }
  return pieces;
}

QString TextOf(claStyledText& st, const Piece& piece) {
  if (piece.first == piece.last) return st.Run(piece.first).GetText();
  QString text;
  text.reserve(piece.size);
  for (qint64 i = piece.first; i <= piece.last; ++i) text += st.Run(i).GetText();
  return text;
}

// Whether a piece after `previous` in the same paragraph continues a line that ends in a character.
bool WithinLine(claStyledText& st, const Piece* previous) {
  if (!previous) return false;
  for (qint64 i = previous->last; i >= previous->first; --i) {
    const QString& text = st.Run(i).GetText();
    if (!text.isEmpty()) return text.back() != u' ' && text.back() != u'\r';
  }
  return false;
}

std::vector<Piece> Pieces(claStyledText& st) {
  return Pieces(
      st, [](claStyle&) { return nullptr; },
      [](const Piece& previous, claStyle& run, RunLook*) { return previous.run->Equals(run); });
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

// Appends a run's text as it stands in the page: what ValidText and GetHtmlString make of it, then
// every CR as a line break and, outside links, every TAB in a wrapper that keeps its width. One pass
// that copies the stretches needing none of this in one piece: nearly all of a text is such.
// `state` carries the blanks over from the text before when a piece is written run by run.
struct HtmlTextState {
  bool atStart = true;      // nothing of the piece written yet, and no word before it on its line
  int blanks = 0;           // blanks in a row so far; every second one is fixed, as GetHtmlString does
  char16_t highHalf = 0;    // the first half of a pair that the run before ended with, not written yet
};

void AppendHtmlText(QString& out, QStringView text, bool link, HtmlTextState& state) {
  const QChar* chars = text.data();
  const qsizetype size = text.size();
  if (size == 0) return;
  qsizetype copied = 0;  // characters before this index are in `out`
  int blanks = state.blanks;
  qsizetype from = 0;
  if (state.highHalf) {
    // A pair cut by a run boundary is still one character.
    if (text.front().isLowSurrogate()) {
      out.append(QChar(state.highHalf));
      out.append(text.front());
      copied = from = 1;
      blanks = 0;
    } else {
      out.append(QChar(QChar::ReplacementCharacter));
    }
    state.highHalf = 0;
  }
  auto replace = [&](qsizetype at, QStringView with) {
    out.append(chars + copied, at - copied);
    out.append(with);
    copied = at + 1;
  };
  for (qsizetype i = from; i < size; ++i) {
    const char16_t c = chars[i].unicode();
    // Letters and most punctuation lie above '>' and outside the surrogates.
    if (c > u'>' && (c < 0xD800 || c > 0xDFFF)) {
      blanks = 0;
      continue;
    }
    if (c == u' ') {
      // A leading blank is fixed on its own and starts no pair.
      if (i == 0 && state.atStart) replace(i, u"&nbsp;");
      else if (++blanks % 2 == 0) replace(i, u"&nbsp;");
      continue;
    }
    blanks = 0;
    switch (c) {
      case u'&': replace(i, u"&amp;"); break;
      case u'<': replace(i, u"&lt;"); break;
      case u'>': replace(i, u"&gt;"); break;
      case u'"': replace(i, u"&quot;"); break;
      case u'\r': replace(i, link ? QStringView(u"<br/>") : QStringView(u"<br>")); break;
      case u'\t':
        if (!link) replace(i, u"<span style=\"white-space:pre\">\t</span>");
        break;
      case 0: replace(i, QStringView(u"\uFFFD")); break;
      default:
        if (QChar::isHighSurrogate(c) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
          ++i;
        } else if (QChar::isHighSurrogate(c) && i + 1 == size) {
          // Held back: the next run may begin with the second half.
          out.append(chars + copied, i - copied);
          copied = size;
          state.highHalf = c;
        } else if (QChar::isSurrogate(c)) {
          replace(i, QStringView(u"\uFFFD"));
        }
    }
  }
  out.append(chars + copied, size - copied);
  state.atStart = false;
  state.blanks = blanks;
}

// Ends a piece written run by run: a first half of a pair that nothing followed stands alone.
void FinishHtmlText(QString& out, HtmlTextState& state) {
  if (state.highHalf) out.append(QChar(QChar::ReplacementCharacter));
  state.highHalf = 0;
}

// What one run format turns into. Runs whose records hold the same values look the same, so the
// effective style is exported, its classes registered and a link's address worked out once per
// format instead of once per run: a long text has thousands of runs in a handful of formats.
struct RunLook {
  const claStyle* first = nullptr;  // the run that brought the format, to compare records with
  qsizetype index = -1;             // among the formats that can be shared; -1 for a run alone
  qint64 type = 0;
  bool hasLink = false;
  QString blockClass;   // of a paragraph, heading or list item that this format opens
  QString listOpening;  // the list container that this format opens
  QString opening;     // the span's or the anchor's start tag
};

class RunLooks {
 public:
  RunLook& Of(claStyle& run) {
    // A run that shows another style than its own (the caret's placeholder) is looked at alone.
    const bool shareable = run.Font().Dyn() == &run.Dyn();
    const size_t hash = shareable ? Hash(run) : 0;
    if (shareable) {
      for (auto [it, end] = mIndex.equal_range(hash); it != end; ++it) {
        RunLook& look = mLooks[it->second];
        if (SameRecord(run, *look.first)) return look;
      }
    }
    RunLook& look = mLooks.emplace_back();
    look.first = &run;
    look.type = KnownTextType(run.Dyn().GetInt(u"TextType"));
    look.hasLink = run.Dyn().GetBool(u"HasLink");
    if (shareable) {
      look.index = qsizetype(mLooks.size() - 1);
      mIndex.emplace(hash, size_t(look.index));
    }
    return look;
  }

  // Whether the run after `previous` looks the same (claStyle::Equals). The answer depends on the
  // two records alone, so it is worked out once per pair of formats.
  bool Same(const Piece& previous, claStyle& run, const RunLook* look) {
    if (previous.look == look && look->index >= 0) return true;
    if (previous.look->index < 0 || look->index < 0) return previous.run->Equals(run);
    const quint64 pair = (quint64(previous.look->index) << 32) | quint64(look->index);
    const auto known = mSame.find(pair);
    if (known != mSame.end()) return known->second;
    return mSame.emplace(pair, previous.run->Equals(run)).first->second;
  }

 private:
  static size_t Hash(const claStyle& run) {
    const claDynamicVariables& d = run.Dyn();
    size_t h = qHash(quintptr(run.LinkFont()));
    // The values alone: SameRecord compares the keys.
    for (qsizetype i = 0; i < d.Count(); ++i) {
      const claValue& v = d.ValueAt(i);
      switch (v.GetKind()) {
        case claValue::Kind::Integer: h = qHash(v.ToInt64(), h); break;
        case claValue::Kind::Double: h = qHash(v.ToDouble(), h); break;
        case claValue::Kind::Date: h = qHash(v.ToDate().seconds, h); break;
        case claValue::Kind::String: h = qHash(v.StringPtr()->size(), h); break;  // spares a visit to the bytes
        case claValue::Kind::Boolean: h = qHash(int(v.ToBoolean()), h); break;
        case claValue::Kind::Color: h = qHash(v.ToColor().packed, h); break;
      }
    }
    return h;
  }

  // Exactly the same entries, not merely equal styles: a font name that differs only in letter
  // case is written as it was typed.
  static bool SameRecord(const claStyle& a, const claStyle& b) {
    if (a.LinkFont() != b.LinkFont()) return false;
    const claDynamicVariables& x = a.Dyn();
    const claDynamicVariables& y = b.Dyn();
    if (x.Count() != y.Count()) return false;
    // Keys are interned, one object per key text in the whole program: the addresses compare them.
    for (qsizetype i = 0; i < x.Count(); ++i)
      if (&x.Key(i) != &y.Key(i) || !(x.ValueAt(i) == y.ValueAt(i))) return false;
    return true;
  }

  std::deque<RunLook> mLooks;  // a deque: looks handed out stay where they are
  std::unordered_multimap<size_t, size_t> mIndex;
  std::unordered_map<quint64, bool> mSame;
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

void claStyledText::Export(claHtmlFile& html, claCreateWebsite& website, qint64, qint64) {
  const qint64 id = mDyn->GetInt(u"Id");
  claStylesheets& registry = *website.Style;
  RunLooks looks;
  const std::vector<Piece> pieces =
      Pieces(*this, [&looks](claStyle& run) { return &looks.Of(run); },
             [&looks](const Piece& previous, claStyle& run, RunLook* look) { return looks.Same(previous, run, look); });
  // The whole markup is built in one buffer and handed over once; what was complete when an
  // operation fails still reaches the page, as it would with one write per element.
  QString out;
  qsizetype characters = 0;
  for (const Piece& piece : pieces) characters += piece.size;
  out.reserve(characters + characters / 8 + qsizetype(pieces.size()) * 48 + 64);
  QString closing, listClosing;
  qint64 previousType = 0;
  bool paragraphStart = true;
  // A piece's runs are written one after the other, as the one text they make.
  const auto AppendPieceText = [this](QString& to, const Piece& piece, bool link, bool withinLine) {
    HtmlTextState state;
    state.atStart = !withinLine;
    for (qint64 i = piece.first; i <= piece.last; ++i) AppendHtmlText(to, Run(i).GetText(), link, state);
    FinishHtmlText(to, state);
  };

  try {
    for (size_t p = 0; p < pieces.size(); ++p) {
      const Piece& piece = pieces[p];
      if (p + 2 < pieces.size()) {
        // A run's characters are read once, and long after Pieces saw them: fetch them ahead.
        const QString& ahead = Run(pieces[p + 2].first).TempText;
        const char* bytes = reinterpret_cast<const char*>(ahead.constData());
        for (qsizetype at = 0; at < ahead.size() * 2 && at < 4096; at += 64) __builtin_prefetch(bytes + at);
      }
      claStyle& run = *piece.run;
      RunLook& look = *piece.look;
      const qint64 type = look.type;
      const bool withinLine = !paragraphStart && WithinLine(*this, p > 0 ? &pieces[p - 1] : nullptr);
      if (!listClosing.isEmpty() && type != previousType) {
        out += listClosing;
        listClosing.clear();
      }
      if (paragraphStart) {
        auto blockClass = [&](const QString& prefix) -> const QString& {
          if (look.blockClass.isNull())
            look.blockClass = registry.AddStyle(id, prefix,
                                                QStringLiteral("margin:0px;") + kEol + QStringLiteral("padding:0px;") +
                                                    kEol + run.GetFontWithTemplates()->ExportParagraph(false));
          return look.blockClass;
        };
        if (type == 0) {
          const QString& name = blockClass(QStringLiteral("paragraph"));
          out += u"<p class=\"";
          out += name;
          out += u"\">";
          closing = QStringLiteral("</p>");
        } else if (type <= 6) {
          const QString& name = blockClass(QStringLiteral("headline"));
          const QString level = QString::number(type);
          out += u"<h";
          out += level;
          out += u" class=\"";
          out += name;
          out += u"\">";
          closing = QStringLiteral("</h") + level + QLatin1Char('>');
        } else {
          if (type != previousType || listClosing.isEmpty()) {
            const ListKind kind = ListKindOf(type);
            if (look.listOpening.isNull()) {
              const claFont* font = run.GetFontWithTemplates();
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
            }
            out += look.listOpening;
            listClosing = QLatin1String(kind.closing);
          }
          // Registered after the container's classes: the stylesheet keeps the order of first use.
          const QString& name = blockClass(QStringLiteral("list"));
          out += u"<li class=\"";
          out += name;
          out += u"\">";
          closing = QStringLiteral("</li>");
        }
      }
      paragraphStart = false;
      previousType = type;

      if (look.hasLink) {
        if (look.opening.isNull()) {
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
        }
        out += look.opening;
        AppendPieceText(out, piece, true, withinLine);
        out += u"</a>";
      } else {
        if (look.opening.isNull())
          look.opening = QStringLiteral("<span class=") +
                         DoubleQuoted(registry.AddStyle(id, QStringLiteral("text"), run.GetFontWithTemplates()->Export(true))) +
                         QLatin1Char('>');
        out += look.opening;
        AppendPieceText(out, piece, false, withinLine);
        out += u"</span>";
      }
      if (piece.endsParagraph) {
        out += closing;
        paragraphStart = true;
      }
    }
    if (!paragraphStart) out += closing;
    if (!listClosing.isEmpty()) out += listClosing;
  } catch (...) {
    html.Write(out);
    throw;
  }
  html.Write(out);
}

QString claStyledText::ExportLinkStyle(claHtmlFile&, claCreateWebsite& website, claStyle& run) {
  if (!mBase) throw claNilObjectException(QStringLiteral("A link style needs the text's project."));
  claStylesheets& registry = *website.Style;
  const QString plain = run.GetFontWithTemplates()->Export(true);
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
      auto* font = dynamic_cast<claFont*>(s.font);
      claFont* style = mBase->FontTemplates().GetFont(s.templateId);
      if (!font || !style) throw claNilObjectException(QStringLiteral("A link state has no text style."));
      // The state's own settings over the project's style for the state over the run's look.
      font->ParentFont = style;
      style->ParentFont = run.GetFontWithTemplates();
      block = font->Export(true);
    }
    registry.AddPseudoStyle(QLatin1String(s.word), block);
  }
  return registry.AddPseudoStyleDone(mDyn->GetInt(u"Id"), QStringLiteral("link"));
}

QString claStyledText::ExportForHtmlEditField() {
  QString out, closing, listClosing;
  qint64 previousType = 0;
  bool paragraphStart = true;
  const Piece* previous = nullptr;
  for (const Piece& piece : Pieces(*this)) {
    claStyle& run = *piece.run;
    const QString pieceText = TextOf(*this, piece);
    const bool withinLine = !paragraphStart && WithinLine(*this, previous);
    previous = &piece;
    const qint64 type = KnownTextType(run.Dyn().GetInt(u"TextType"));
    if (!listClosing.isEmpty() && type != previousType) {
      out += listClosing;
      listClosing.clear();
    }
    const claFont* font = run.GetFontWithTemplates();
    const QString characters = Declarations(font->Export(true));
    if (paragraphStart) {
      const QString paragraph = AttributeText(Declarations(font->ExportParagraph(true)));
      const QString data = ValidText(run.GetStyle(true));
      if (type == 0) {
        out += QStringLiteral("<p style=") + DoubleQuoted(paragraph) + QLatin1Char(' ') + data + QLatin1Char('>');
        closing = QStringLiteral("</p>");
      } else if (type <= 6) {
        const QString level = QString::number(type);
        out += QStringLiteral("<h") + level + QStringLiteral(" style=") + DoubleQuoted(paragraph) + QLatin1Char(' ') +
               data + QLatin1Char('>');
        closing = QStringLiteral("</h") + level + QLatin1Char('>');
      } else {
        if (type != previousType || listClosing.isEmpty()) {
          const QString list = QString(QStringLiteral("margin:0;padding:0;") + characters +
                                       QLatin1String(type == 12 ? "" : ListKindOf(type).marker))
                                   .trimmed();
          const QString container = QStringLiteral("margin:0px;padding:0 0 0 ") +
                                    QString::number(run.Dyn().GetInt(u"ListPadding")) + QStringLiteral("px;");
          out += QStringLiteral("<div class=\"liDiv\" style=") + DoubleQuoted(AttributeText(container)) +
                 QLatin1Char('>') + QLatin1String(type == 8 ? "<ol style=" : "<ul style=") +
                 DoubleQuoted(AttributeText(list)) + QStringLiteral(" >");
          listClosing = QLatin1String(ListKindOf(type).closing);
        }
        out += QStringLiteral("<li style=") + DoubleQuoted(paragraph) + QLatin1Char('>');
        closing = QStringLiteral("</li>");
      }
    }
    paragraphStart = false;
    previousType = type;
    QString text = HtmlText(pieceText, withinLine);
    text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    out += QStringLiteral("<span style=") + DoubleQuoted(AttributeText(characters)) + QLatin1Char(' ') +
           ValidText(run.GetStyle(false)) + QLatin1Char('>') + text + QStringLiteral("</span>");
    if (piece.endsParagraph) {
      out += closing;
      paragraphStart = true;
    }
  }
  if (!paragraphStart) out += closing;
  out += listClosing;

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
