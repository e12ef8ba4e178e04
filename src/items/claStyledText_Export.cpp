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
// A piece is the runs `first` to `last` in the format of `run`, the first of them; its text is the
// views texts[textBegin, textEnd), one per non-empty run. The views and the facts kept here are
// all that writing the pieces reads of the runs: the runs of a long text lie scattered over the
// heap, and each is visited once.
struct Piece {
  claStyle* run;
  qint64 first;
  qint64 last;
  qsizetype size;  // characters
  size_t textBegin;
  size_t textEnd;
  qint32 format;          // in the text's format table; -1 for a run shown in another style
  bool endsParagraph;     // the text ends with CR
  bool endsInCharacter;   // neither with a blank nor with CR: a piece after it goes on in the same line
};

struct RunPieces {
  std::vector<Piece> pieces;
  std::vector<QStringView> texts;

  QString TextOf(const Piece& piece) const {
    QString text;
    text.reserve(piece.size);
    for (size_t t = piece.textBegin; t < piece.textEnd; ++t) text += texts[t];
    return text;
  }
};

// Each run, its store (whose generation says whether the run's format number holds) and the end
// of its text are fetched some runs ahead, so that the waits for memory overlap the work on the
// runs before.
void Warm(claStyledText& st, qint64 i, qint64 count) {
  if (i + 16 <= count) {
    // The fields read first lie together at the start of the object, which may cross a line.
    const char* run = reinterpret_cast<const char*>(&st.Run(i + 16));
    __builtin_prefetch(run);
    __builtin_prefetch(run + 63);
  }
  if (i + 8 <= count) {
    const claStyle& r = st.Run(i + 8);
    const char* dyn = reinterpret_cast<const char*>(&r.Dyn());
    __builtin_prefetch(dyn + sizeof(claDynamicVariables) - 1);
    if (!r.TempText.isEmpty()) __builtin_prefetch(r.TempText.constData() + r.TempText.size() - 1);
  }
}

RunPieces Pieces(claStyledText& st) {
  RunPieces out;
  claRunFormats& formats = st.Formats();
  formats.Trim();
  claRunFormats::Pairs pairs;
  const qint64 count = st.RunCount();
  out.pieces.reserve(size_t(std::max<qint64>(count, 0)));
  out.texts.reserve(size_t(std::max<qint64>(count, 0)));
  for (qint64 i = 1; i <= count; ++i) {
    Warm(st, i, count);
    claStyle& run = st.Run(i);
    const QString& text = run.TempText;
    if (text.isEmpty()) continue;
    const char16_t last = text.back().unicode();
    const bool endsParagraph = last == u'\r';
    const bool endsInCharacter = last != u' ' && last != u'\r';
    const qint32 format = formats.Of(run);
    out.texts.emplace_back(text);
    if (!out.pieces.empty() && !out.pieces.back().endsParagraph && pairs.Same(*out.pieces.back().run, out.pieces.back().format, run, format)) {
      Piece& joined = out.pieces.back();
      joined.last = i;
      joined.size += text.size();
      joined.textEnd = out.texts.size();
      joined.endsParagraph = endsParagraph;
      joined.endsInCharacter = endsInCharacter;
      continue;
    }
    out.pieces.push_back(
        {&run, i, i, text.size(), out.texts.size() - 1, out.texts.size(), format, endsParagraph, endsInCharacter});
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

// What one run format turns into. Runs of one format look the same, so the effective style is
// exported, its classes registered and a link's address worked out once per format instead of once
// per run: a long text has thousands of runs in a handful of formats. Looks hold class names of one
// build and addresses seen from one page, so they last one export.
struct RunLook {
  qint64 type = 0;
  bool hasLink = false;
  QString blockClass;   // of a paragraph, heading or list item that this format opens
  QString listOpening;  // the list container that this format opens
  QString opening;      // the span's or the anchor's start tag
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

void claStyledText::Export(claHtmlFile& html, claCreateWebsite& website, qint64, qint64) {
  const qint64 id = mDyn->GetInt(u"Id");
  claStylesheets& registry = *website.Style;
  const RunPieces scan = Pieces(*this);
  const std::vector<Piece>& pieces = scan.pieces;
  const std::vector<QStringView>& texts = scan.texts;
  RunLooks looks(mFormats->Count());
  // The whole markup is built in one buffer and handed over once; what was complete when an
  // operation fails still reaches the page, as it would with one write per element.
  QString out;
  qsizetype characters = 0;
  for (const Piece& piece : pieces) characters += piece.size;
  out.reserve(characters + characters / 8 + qsizetype(pieces.size()) * 48 + 64);
  QString closing, listClosing;
  qint64 previousType = 0;
  bool paragraphStart = true;
  // A piece's runs are written one after the other, as the one text they make. A run's characters
  // are read once, long after Pieces saw their end: they are fetched a few runs ahead.
  const auto AppendPieceText = [&texts](QString& to, const Piece& piece, bool link, bool withinLine) {
    HtmlTextState state;
    state.atStart = !withinLine;
    for (size_t t = piece.textBegin; t < piece.textEnd; ++t) {
      if (t + 4 < texts.size()) {
        const QStringView ahead = texts[t + 4];
        const char* bytes = reinterpret_cast<const char*>(ahead.data());
        for (qsizetype at = 0; at < ahead.size() * 2 && at < 4096; at += 64) __builtin_prefetch(bytes + at);
      }
      AppendHtmlText(to, texts[t], link, state);
    }
    FinishHtmlText(to, state);
  };

  try {
    for (size_t p = 0; p < pieces.size(); ++p) {
      const Piece& piece = pieces[p];
      claStyle& run = *piece.run;
      RunLook& look = looks.Of(run, piece.format);
      const qint64 type = look.type;
      const bool withinLine = !paragraphStart && p > 0 && pieces[p - 1].endsInCharacter;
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
  const RunPieces scan = Pieces(*this);
  for (const Piece& piece : scan.pieces) {
    claStyle& run = *piece.run;
    const QString pieceText = scan.TextOf(piece);
    const bool withinLine = !paragraphStart && previous && previous->endsInCharacter;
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
