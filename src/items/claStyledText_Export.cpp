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

#include <QThread>
#include <cctype>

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
struct Piece {
  claStyle* run;
  QString text;
};

std::vector<Piece> Pieces(claStyledText& st) {
  std::vector<Piece> pieces;
  for (qint64 i = 1; i <= st.RunCount(); ++i) {
    claStyle& run = st.Run(i);
    const QString text = run.GetText();
    if (text.isEmpty()) continue;
    if (!pieces.empty() && !pieces.back().text.endsWith(u'\r') && pieces.back().run->Equals(run)) {
      pieces.back().text += text;
      continue;
    }
    pieces.push_back({&run, text});
  }
  return pieces;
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

// The escaping makes a leading blank a fixed one, so that it shows at the start of a line. Within a
// line, after a piece that ends in a character, it is an ordinary blank: the browser may break there,
// as the canvas does.
QString HtmlText(const QString& text, bool withinLine) {
  if (withinLine && text.startsWith(u' '))
    return QLatin1Char(' ') + claCreateWebsite::GetHtmlString(claStyledText::ValidText(text.mid(1)));
  return claCreateWebsite::GetHtmlString(claStyledText::ValidText(text));
}

// Whether a piece after `previous` in the same paragraph continues a line that ends in a character.
bool WithinLine(const QString* previous) {
  return previous && !previous->isEmpty() && previous->back() != u' ' && previous->back() != u'\r';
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
  QString closing, listClosing;
  qint64 previousType = 0;
  bool paragraphStart = true;

  const QString* previousText = nullptr;
  for (const Piece& piece : Pieces(*this)) {
    claStyle& run = *piece.run;
    const qint64 type = KnownTextType(run.Dyn().GetInt(u"TextType"));
    const bool withinLine = !paragraphStart && WithinLine(previousText);
    previousText = &piece.text;
    if (!listClosing.isEmpty() && type != previousType) {
      html.Write(listClosing);
      listClosing.clear();
    }
    if (paragraphStart) {
      const claFont* font = run.GetFontWithTemplates();
      const QString block = QStringLiteral("margin:0px;") + kEol + QStringLiteral("padding:0px;") + kEol +
                            font->ExportParagraph(false);
      if (type == 0) {
        html.Write(QStringLiteral("<p class=") + DoubleQuoted(registry.AddStyle(id, QStringLiteral("paragraph"), block)) +
                   QLatin1Char('>'));
        closing = QStringLiteral("</p>");
      } else if (type <= 6) {
        const QString level = QString::number(type);
        html.Write(QStringLiteral("<h") + level + QStringLiteral(" class=") +
                   DoubleQuoted(registry.AddStyle(id, QStringLiteral("headline"), block)) + QLatin1Char('>'));
        closing = QStringLiteral("</h") + level + QLatin1Char('>');
      } else {
        if (type != previousType || listClosing.isEmpty()) {
          const ListKind kind = ListKindOf(type);
          QString list = QStringLiteral("margin:0px;") + kEol + QStringLiteral("padding:0px;") + kEol +
                         font->Export(true) + kEol;
          if (type == 12) {
            QString path;
            if (mBase) {
              const QString file =
                  mBase->Media().ExportMedia(website.GetMediaFolder(), run.Dyn().GetInt(u"ListPictureId"), &website);
              if (!file.isEmpty()) {
                if (!html.Page) throw claNilObjectException(QStringLiteral("A picture list needs the page being written."));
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
          html.Write(QStringLiteral("<div class=") + DoubleQuoted(divClass) + QLatin1String(kind.opening) +
                     DoubleQuoted(listClass) + QLatin1String(kind.tagEnd));
          listClosing = QLatin1String(kind.closing);
        }
        html.Write(QStringLiteral("<li class=") + DoubleQuoted(registry.AddStyle(id, QStringLiteral("list"), block)) +
                   QLatin1Char('>'));
        closing = QStringLiteral("</li>");
      }
    }
    paragraphStart = false;
    previousType = type;

    if (run.Dyn().GetBool(u"HasLink")) {
      claLink link(mBase);
      link.Link = run.Dyn().GetString(u"Link");
      // The address comes attribute-escaped, and so does the extra attribute text.
      QString address = ValidText(link.GetAdress(html, website));
      const QString params = ValidText(link.GetParams());
      if (claLink::IntegerValue(claLink::Field(link.Link, 1)) == 3 && !address.isEmpty())
        address = claCreateWebsite::GetHtmlAttributeString(ValidUrl(ValidText(claLink::FromHtmlAttribute(address))));
      const QString linkClass = ExportLinkStyle(html, website, run);
      QString text = HtmlText(piece.text, withinLine);
      text.replace(QLatin1Char('\r'), QStringLiteral("<br/>"));
      html.Write(QStringLiteral("<a href=") + DoubleQuoted(address) + params + QStringLiteral(" class=") +
                 DoubleQuoted(linkClass) + QLatin1Char('>') + text + QStringLiteral("</a>"));
    } else {
      QString text = HtmlText(piece.text, withinLine);
      text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
      text.replace(QLatin1Char('\t'), QStringLiteral("<span style=\"white-space:pre\">\t</span>"));
      const QString textClass = registry.AddStyle(id, QStringLiteral("text"), run.GetFontWithTemplates()->Export(true));
      html.Write(QStringLiteral("<span class=") + DoubleQuoted(textClass) + QLatin1Char('>') + text +
                 QStringLiteral("</span>"));
    }
    if (piece.text.endsWith(u'\r')) {
      html.Write(closing);
      paragraphStart = true;
    }
    QThread::yieldCurrentThread();
  }
  if (!paragraphStart) html.Write(closing);
  if (!listClosing.isEmpty()) html.Write(listClosing);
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
  const QString* previousText = nullptr;
  for (const Piece& piece : Pieces(*this)) {
    claStyle& run = *piece.run;
    const qint64 type = KnownTextType(run.Dyn().GetInt(u"TextType"));
    const bool withinLine = !paragraphStart && WithinLine(previousText);
    previousText = &piece.text;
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
    QString text = HtmlText(piece.text, withinLine);
    text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    out += QStringLiteral("<span style=") + DoubleQuoted(AttributeText(characters)) + QLatin1Char(' ') +
           ValidText(run.GetStyle(false)) + QLatin1Char('>') + text + QStringLiteral("</span>");
    if (piece.text.endsWith(u'\r')) {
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
