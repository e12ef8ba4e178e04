#include "claItemButton.h"

#include "Multilingual.h"
#include "claButton.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claStylesheets.h"
#include "claUsedMedia.h"

#include <QRegularExpression>
#include <algorithm>
#include <QSet>
#include <QTextDocumentFragment>
#include <vector>

claItemButton::claItemButton() = default;
claItemButton::~claItemButton() = default;

void claItemButton::Event_Construct() {
  SetType(QStringLiteral("Button"));
  claDynamicVariables& d = Dyn();
  d.SetDefault(u"UseAsLink", true);
  d.SetDefault(u"Link", QByteArray());
  mLink = std::make_unique<claLink>(Base());
  d.SetDefault(u"ButtonCaption", QStringLiteral("Lorem ipsum"));
  mButton = std::make_unique<claButton>(&d, QStringLiteral("Button"), Base());
}

std::unique_ptr<claPageItem> claItemButton::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  std::unique_ptr<claItemButton> copy(new claItemButton());
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  mButton->Duplicate(copy->Dyn(), source, target);
  return copy;
}

void claItemButton::Event_Loaded() { mButton->CallLoaded(); }

void claItemButton::Event_SetBase(claProject* project) {
  mLink->SetBase(project);
  mButton->CallSetBase(project);
}

void claItemButton::Event_UseMedia(claUsedMedia* used) {
  // A switched-off link keeps its file: the user may switch it on again.
  mLink->Link = Dyn().GetString(u"Link");
  if (used) mLink->UseMedia(*used);
  mButton->CallUseMedia(used);
}

void claItemButton::Event_CalculateMinMax() {
  // The button's own padding and border lie inside its width and height already.
  MinWidth = Dyn().Value(mButton->KeyOf(u"Width")).ToInt64();
  MinHeight = Dyn().Value(mButton->KeyOf(u"Height")).ToInt64();
}

void claItemButton::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64, qint64, bool printing) {
  mButton->Update(g, CaptionText(Dyn().GetString(u"ButtonCaption")), x, y, printing);
}

void claItemButton::Event_BuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Dyn();
  claPropertyRows* section = properties->AddSection(Multilingual::GetString(QStringLiteral("ButtonPropertyButton")));
  claPropertyRow link =
      claPropertyRow::Bound(Kind::LinkButton, d, QStringLiteral("PicturePropertyUseAsLink"), QStringLiteral("Link"));
  link.linkObject = mLink.get();
  link.checkboxKey = QStringLiteral("UseAsLink");
  section->Append(std::move(link));
  section->Append(
      claPropertyRow::Bound(Kind::Text, d, QStringLiteral("ButtonPropertyCaption"), QStringLiteral("ButtonCaption")));
  section->AppendPart(mButton.get(), false);
}

void claItemButton::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64, qint64) {
  const claDynamicVariables& d = Dyn();
  const QString wrapper =
      website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("buttonWrapper"), QStringLiteral("line-height:0px;\n"));
  file.Write(QStringLiteral("<div class=\"") + wrapper + QStringLiteral("\">"));
  if (d.GetBool(u"UseAsLink")) {
    mLink->Link = d.GetString(u"Link");
    const QString address = mLink->GetAdress(file, website);  // prepares the parameters
    const QString params = mLink->GetParams();
    const QString button = mButton->Export(file, website);
    file.Write(QStringLiteral("<a href=\"") + address + u'"' + params + QStringLiteral(" class=\"") + button +
               QStringLiteral("\">") + CaptionHtml(d.GetString(u"ButtonCaption")) + QStringLiteral("</a>"));
  } else {
    const QString button = mButton->Export(file, website);
    file.Write(QStringLiteral("<div class=\"") + button + QStringLiteral("\">") +
               CaptionHtml(d.GetString(u"ButtonCaption")) + QStringLiteral("</div>"));
  }
  file.Write(QStringLiteral("</div>"));
}

namespace {
// Named references a caption may use; others would not be understood by every browser.
const QSet<QString>& KnownEntities() {
  static const QSet<QString> names = {
      QStringLiteral("amp"),    QStringLiteral("lt"),     QStringLiteral("gt"),     QStringLiteral("quot"),   QStringLiteral("apos"),   QStringLiteral("nbsp"),   QStringLiteral("shy"),
      QStringLiteral("copy"),   QStringLiteral("reg"),    QStringLiteral("trade"),  QStringLiteral("hellip"), QStringLiteral("mdash"),  QStringLiteral("ndash"),  QStringLiteral("euro"),
      QStringLiteral("pound"),  QStringLiteral("yen"),    QStringLiteral("cent"),   QStringLiteral("sect"),   QStringLiteral("deg"),    QStringLiteral("middot"), QStringLiteral("bull"),
      QStringLiteral("laquo"),  QStringLiteral("raquo"),  QStringLiteral("lsaquo"), QStringLiteral("rsaquo"), QStringLiteral("ldquo"),  QStringLiteral("rdquo"),  QStringLiteral("bdquo"),
      QStringLiteral("lsquo"),  QStringLiteral("rsquo"),  QStringLiteral("sbquo"),  QStringLiteral("times"),  QStringLiteral("divide"), QStringLiteral("plusmn"), QStringLiteral("larr"),
      QStringLiteral("rarr"),   QStringLiteral("uarr"),   QStringLiteral("darr"),   QStringLiteral("hearts"), QStringLiteral("auml"),   QStringLiteral("ouml"),   QStringLiteral("uuml"),
      QStringLiteral("Auml"),   QStringLiteral("Ouml"),   QStringLiteral("Uuml"),   QStringLiteral("szlig"),  QStringLiteral("eacute"), QStringLiteral("egrave"), QStringLiteral("agrave"),
      QStringLiteral("aacute"), QStringLiteral("ccedil"), QStringLiteral("ntilde"), QStringLiteral("oacute"), QStringLiteral("uacute"), QStringLiteral("iacute"), QStringLiteral("ecirc"),
  };
  return names;
}

// The length of the character reference at `at` ("&...;"), or 0 when there is none to keep.
qsizetype ReferenceLength(const QString& text, qsizetype at) {
  static const QRegularExpression reference(
      QStringLiteral("\\G&(?:#([0-9]{1,7})|#[xX]([0-9A-Fa-f]{1,6})|([A-Za-z][A-Za-z0-9]{1,15}));"));
  const QRegularExpressionMatch m = reference.match(text, at);
  if (!m.hasMatch()) return 0;
  if (m.hasCaptured(3)) return KnownEntities().contains(m.captured(3)) ? m.capturedLength() : 0;
  const uint code = m.hasCaptured(1) ? m.captured(1).toUInt() : m.captured(2).toUInt(nullptr, 16);
  // Only characters a page may hold: no NUL, no C0/C1 control, no surrogate, nothing beyond Unicode.
  const bool allowed = (code >= 0x20 || code == 0x09 || code == 0x0A) && !(code >= 0x7F && code <= 0x9F) &&
                       !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF;
  return allowed ? m.capturedLength() : 0;
}
}  // namespace

QString claItemButton::CaptionHtml(const QString& caption) {
  static const QRegularExpression tag(QStringLiteral("\\G<(/?)(b|i|u|em|strong|br)\\s*(/?)>"),
                                      QRegularExpression::CaseInsensitiveOption);
  QString out;
  out.reserve(caption.size() + 16);
  std::vector<QString> open;
  for (qsizetype i = 0; i < caption.size();) {
    const QChar c = caption[i];
    if (c == u'<') {
      const QRegularExpressionMatch m = tag.match(caption, i);
      if (m.hasMatch()) {
        const QString name = m.captured(2).toLower();
        const bool closing = !m.captured(1).isEmpty(), selfClosing = !m.captured(3).isEmpty();
        if (name == QLatin1String("br") && !closing) {
          out += QStringLiteral("<br>");
          i += m.capturedLength();
          continue;
        }
        if (name != QLatin1String("br") && !closing && !selfClosing) {
          open.push_back(name);
          out += u'<' + name + u'>';
          i += m.capturedLength();
          continue;
        }
        if (closing && !selfClosing) {
          const auto it = std::find(open.rbegin(), open.rend(), name);
          if (it != open.rend()) {
            // Elements left open inside the one closed end with it, so the markup stays nested.
            while (open.back() != name) {
              out += QStringLiteral("</") + open.back() + u'>';
              open.pop_back();
            }
            out += QStringLiteral("</") + name + u'>';
            open.pop_back();
            i += m.capturedLength();
            continue;
          }
        }
      }
      out += QStringLiteral("&lt;");
    } else if (c == u'&') {
      if (const qsizetype n = ReferenceLength(caption, i); n > 0) {
        out += QStringView(caption).mid(i, n);
        i += n;
        continue;
      }
      out += QStringLiteral("&amp;");
    } else if (c == u'>') {
      out += QStringLiteral("&gt;");
    } else if (c == u'"') {
      out += QStringLiteral("&quot;");
    } else if (c == u'\'') {
      out += QStringLiteral("&#39;");
    } else {
      out += c;
    }
    ++i;
  }
  while (!open.empty()) {
    out += QStringLiteral("</") + open.back() + u'>';
    open.pop_back();
  }
  return out;
}

QString claItemButton::CaptionText(const QString& caption) {
  if (!caption.contains(u'<') && !caption.contains(u'&')) return caption;
  return QTextDocumentFragment::fromHtml(CaptionHtml(caption)).toPlainText();
}
