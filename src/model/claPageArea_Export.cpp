// A page area in an exported page: its two wrapper elements, its content (spaces and items, a slide
// show, or the blog or guestbook) and the link-state styles of its blog and guestbook text.
#include "claPageArea.h"
#include "claItemWalk.h"

#include "claBackground.h"
#include "claBorder.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QStringList>
#include <array>
#include <optional>

namespace {

// The one line end of generated text, the same that the document's WriteLine appends.
constexpr QLatin1Char kEol('\n');

void Declare(QString& css, const QString& declaration) {
  css += declaration;
  css += kEol;
}

QString Px(qint64 value) { return QString::number(value) + QLatin1String("px;"); }

// The width inside the margins and side borders of `area`.
qint64 ContentWidth(const claDynamicVariables& d) {
  return d.GetInt(u"Width") - d.GetInt(u"MarginLeft") - d.GetInt(u"BorderLeftWidth") - d.GetInt(u"BorderRightWidth") -
         d.GetInt(u"MarginRight");
}

QLatin1String AnimationClass(qint64 type) {
  switch (type) {
    case 0: return QLatin1String("slideLeft");
    case 1: return QLatin1String("slideUp");
    case 2: return QLatin1String("slideRight");
    case 3: return QLatin1String("slideDown");
    case 4: return QLatin1String("fade");
    default: return QLatin1String("");
  }
}

// The declarations that widen the background of an area's outer element towards the window edge.
// R is the width of the row the area stands in.
QString StretchDeclarations(const claDynamicVariables& t, bool isFirst, bool isLast, qint64 rowWidth,
                            qint64 alignment, bool rowStretch) {
  const QString r = QString::number(rowWidth);
  QString css;
  if (t.GetBool(u"StretchBackgroundToBorder")) {
    switch (alignment) {
      case 0:
        if (isLast) css += QLatin1String("padding-right:calc(100% - ") + r + QLatin1String("px);");
        break;
      case 1:
        if (isFirst) css += QLatin1String("padding-left:calc((100% - ") + r + QLatin1String("px) / 2);");
        if (isLast) css += QLatin1String("padding-right:calc((100% - ") + r + QLatin1String("px) / 2);");
        break;
      case 2:
        if (isFirst) css += QLatin1String("padding-left:calc(100% - ") + r + QLatin1String("px);");
        break;
      default:
        break;
    }
  } else if (rowStretch && alignment == 1) {
    // Another area of the centred row stretches: the row's outer areas keep their place by
    // taking the same share of the window as margin.
    if (isFirst)
      css += QLatin1String("margin-left:calc((100% - ") + r + QLatin1String("px) / 2 + ") +
             QString::number(t.GetInt(u"MarginLeft")) + QLatin1String("px);");
    if (isLast)
      css += QLatin1String("margin-right:calc((100% - ") + r + QLatin1String("px) / 2 + ") +
             QString::number(t.GetInt(u"MarginRight")) + QLatin1String("px);");
  }
  return css;
}

// An area's link style and its three state styles, each over a face of its project link template
// whose parent is the area's blog text style. The templates themselves serve every link of the
// site and keep their parents: set there, the blog's face and size would pass to the site's other
// links, and the pointer would dangle once the area is deleted.
class LinkFaces {
 public:
  LinkFaces(const claFont& link, const claEffects& effects, claFont& blogFont) {
    claProject* project = link.Base();
    if (!project) throw claNilObjectException(QStringLiteral("A link style of no project has no link templates."));
    const claFontTemplates& templates = project->FontTemplates();
    const std::array<std::pair<const claFont*, qint64>, 4> styles = {{
        {&link, claFontTemplates::kLink},
        {static_cast<const claFont*>(effects.HoverFont), claFontTemplates::kLinkHover},
        {static_cast<const claFont*>(effects.ActiveFont), claFontTemplates::kLinkActive},
        {static_cast<const claFont*>(effects.VisitedFont), claFontTemplates::kLinkVisited},
    }};
    for (size_t i = 0; i < styles.size(); ++i) {
      auto [style, id] = styles[i];
      const claFont* linkTemplate = templates.GetFont(id);
      if (!style || !linkTemplate)
        throw claNilObjectException(QStringLiteral("A link style, a state style or a link template is missing."));
      mTemplates[i].emplace(*linkTemplate, &blogFont);
      mStyles[i].emplace(*style, &*mTemplates[i]);
    }
  }
  LinkFaces(const LinkFaces&) = delete;
  LinkFaces& operator=(const LinkFaces&) = delete;

  const claFont& Link() const { return *mStyles[0]; }
  const claFont& Hover() const { return *mStyles[1]; }
  const claFont& Active() const { return *mStyles[2]; }
  const claFont& Visited() const { return *mStyles[3]; }

 private:
  std::array<std::optional<claFont>, 4> mTemplates;
  std::array<std::optional<claFont>, 4> mStyles;
};

// The five link states in their fixed order, each with the style whose declarations it carries:
// plain and link always the link style, the others their state style when the state's switch is on.
struct LinkEntry {
  QLatin1String state;
  const claFont* style;
};

std::array<LinkEntry, 5> LinkEntries(const claDynamicVariables& d, const LinkFaces& faces, const claEffects& effects) {
  const auto pick = [&](const char16_t* suffix, const claFont& stateStyle) -> const claFont* {
    return d.GetBool(effects.KeyOf(QStringView(suffix))) ? &stateStyle : &faces.Link();
  };
  return {{
      {QLatin1String(""), &faces.Link()},
      {QLatin1String("link"), &faces.Link()},
      {QLatin1String("visited"), pick(u"VisitedChangeFont", faces.Visited())},
      {QLatin1String("hover"), pick(u"HoverChangeFont", faces.Hover())},
      {QLatin1String("active"), pick(u"ActiveChangeFont", faces.Active())},
  }};
}

}  // namespace

void claPageArea::ExportBack(claHtmlFile& html, claCreateWebsite& website, qint64, qint64, qint64 contentHeight,
                             const claDynamicVariables& own, qint64 rowWidth, qint64 alignment,
                             const claPageArea* first, const claPageArea* last, bool stretch) {
  // The receiver is the template area: geometry and look are its, the rest the area's own store.
  const claDynamicVariables& t = *mDyn;
  const qint64 ownId = own.GetInt(u"Id");
  const bool isFirst = first && first->Dyn().GetInt(u"Id") == ownId;
  const bool isLast = last && last->Dyn().GetInt(u"Id") == ownId;

  QString outer;
  outer.reserve(512);
  Declare(outer, QStringLiteral("position:relative;"));
  Declare(outer, QLatin1String("width:") + Px(ContentWidth(t)));
  Declare(outer, QLatin1String("margin:") + QString::number(t.GetInt(u"MarginTop")) + QLatin1String("px ") +
                     QString::number(t.GetInt(u"MarginRight")) + QLatin1String("px ") +
                     QString::number(t.GetInt(u"MarginBottom")) + QLatin1String("px ") + Px(t.GetInt(u"MarginLeft")));
  Declare(outer, QStringLiteral("padding:0;"));
  Declare(outer, QLatin1String("min-height:") + Px(contentHeight));
  QString video;
  outer += mBackground->Export(html, website, false, &video);
  outer += mBorder->Export();
  outer += StretchDeclarations(t, isFirst, isLast, rowWidth, alignment, stretch);

  QString classes;
  if (own.GetBool(u"MultiSpace")) {
    html.RequiresChangeImage = true;
    classes = QLatin1String(" spaceItem multiSpaceAnimationType_") + AnimationClass(own.GetInt(u"MultiSpaceAnimationType"));
    if (own.GetBool(u"MultiSpaceHideControls")) classes += QLatin1String(" multiSpaceHideControls");
    if (own.GetBool(u"MultiSpaceHasDiashow"))
      classes += QLatin1String(" diashowSpeed_") + QString::number(own.GetInt(u"MultiSpaceDiashowSpeed"));
  }

  // The anchor name lands in an attribute: only identifier characters can reach it, whatever way
  // the value entered the store.
  const QString htmlId = claPageItem::CleanIdentifier(own.GetString(u"HtmlId"));
  const QString idAttribute = htmlId.isEmpty() ? QString() : QLatin1String(" id=\"") + htmlId + QLatin1Char('"');

  // The landmark the area stands for (the site's header, navigation, main content, footer), as
  // its layout named it; only the four names assistive software knows reach the page.
  const QString role = t.Lookup(u"LandmarkRole", claValue(QString())).ToString();
  static const QStringList kRoles{QStringLiteral("banner"), QStringLiteral("navigation"), QStringLiteral("main"),
                                  QStringLiteral("contentinfo")};
  const QString roleAttribute = kRoles.contains(role) ? QLatin1String(" role=\"") + role + QLatin1Char('"') : QString();

  const qint64 id = t.GetInt(u"Id");
  const QString outerClass = website.Style->AddStyle(id, QStringLiteral("pageArea"), outer);
  html.Write(QLatin1String("<div class=\"") + outerClass + classes + QLatin1Char('"') + idAttribute + roleAttribute +
             QLatin1Char('>'));
  html.Write(video);

  if (!mProject) throw claNilObjectException(QStringLiteral("An area of no project has no master text style."));
  const claFont* master = mProject->FontTemplates().GetFont(claFontTemplates::kMaster);
  if (!master) throw claNilObjectException(QStringLiteral("The project has no master text style."));
  const qint64 lineHeight = master->GetAttribute(claFont::kSize).ToInt64() + master->GetAttribute(claFont::kLineSpace).ToInt64();
  QString inner;
  inner.reserve(128);
  Declare(inner, QStringLiteral("position:relative;"));
  Declare(inner, QStringLiteral("margin:0;"));
  Declare(inner, QStringLiteral("padding:0;"));
  Declare(inner, QLatin1String("min-height:") + Px(contentHeight));
  Declare(inner, QLatin1String("line-height:") + Px(lineHeight));
  const QString innerClass = website.Style->AddStyle(id, QStringLiteral("pageAreaContent"), inner);
  html.WriteLine(QLatin1String("<div class=\"") + innerClass + QLatin1String("\">"));
}

void claPageArea::Export(claHtmlFile& html, claCreateWebsite& website) {
  claPageArea* t = GetTemplateArea();
  const claDynamicVariables& d = *mDyn;
  if (d.GetBool(u"Blog")) {
    ExportBlog(html, website, ContentWidth(t->Dyn()));
    return;
  }
  if (d.GetBool(u"Guestbook")) {
    ExportGuestbook(html, website);
    return;
  }

  const bool multiSpace = d.GetBool(u"MultiSpace");
  const qint64 id = d.GetInt(u"Id");
  QString spaceClass;  // the same for every space of the area; registered at the first
  qint64 number = 0;
  for (size_t s = 0; s < Space.size(); ++s) {
    const claSpace& space = *Space[s];
    // The editor keeps one empty space at the end to add a slide to; it is no slide of the page.
    const bool written = s + 1 < Space.size() || space.Count() > 0;
    if (written) {
      if (multiSpace) {
        if (spaceClass.isEmpty()) {
          QString css;
          Declare(css, QStringLiteral("position:absolute;"));
          Declare(css, QStringLiteral("left:0;"));
          Declare(css, QStringLiteral("top:0;"));
          Declare(css, QLatin1String("width:") + Px(t->Dyn().GetInt(u"Width")));
          Declare(css, QLatin1String("height:") + Px(GetAreaHeight()));
          spaceClass = website.Style->AddStyle(id, QStringLiteral("space"), css);
        }
        html.WriteLine(QLatin1String("<div class=\"") + spaceClass + QLatin1String(" space spaceNo_") +
                       QString::number(number) + QLatin1Char('"') +
                       (number > 0 ? QLatin1String(" style=\"display:none;\"") : QLatin1String("")) + QLatin1Char('>'));
      }
      const bool cancelled = claItemWalk::Each(space.Item, [&](claPageItem& item) {
        item.CallExport(html, website);
        return bool(website.CancelBuild);
      });
      if (cancelled) return;
      if (multiSpace) html.WriteLine(QStringLiteral("</div>"));
      ++number;
    }
    if (website.CancelBuild) return;
  }
  if (!multiSpace) return;

  const QString folder = website.RequireSupportResource(QStringLiteral("space"));
  const bool absolute = html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
  const auto address = [&](const QString& name) {
    return claCreateWebsite::GetHtmlAddressString(
        website.GetPathToFile(html.File->OutputFile(), folder + QLatin1Char('/') + name, absolute, true));
  };
  html.WriteHeaderLineOnce(QLatin1String("<script type=\"text/javascript\" src=\"") + address(QStringLiteral("script.js")) +
                           QLatin1String("\"></script>"));
  html.WriteHeaderLineOnce(QLatin1String("<link rel=\"stylesheet\" href=\"") + address(QStringLiteral("style.css")) +
                           QLatin1String("\" type=\"text/css\">"));
  if (d.GetBool(u"MultiSpaceHasControls")) {
    ExportNavigationButton(html, website, folder, true);
    ExportNavigationButton(html, website, folder, false);
  }
  if (d.GetBool(u"MultiSpaceShowPages")) ExportPageDots(html, t->Dyn().GetInt(u"Width"), number);
}

QString claPageArea::ExportLinkStyle(claFont& link, claEffects& effects, const QString& prefix, claHtmlFile&,
                                     claCreateWebsite& website) {
  // The templates inherit from the blog's text style for the guestbook's links too: both share one
  // look of unstyled link attributes.
  const LinkFaces faces(link, effects, BlogFont());
  for (const LinkEntry& entry : LinkEntries(*mDyn, faces, effects))
    website.Style->AddPseudoStyle(entry.state, entry.style->Export(true));
  return website.Style->AddPseudoStyleDone(mDyn->GetInt(u"Id"), prefix);
}

QString claPageArea::GetLinkStyle(const QString& selector, claFont& link, claEffects& effects) {
  const LinkFaces faces(link, effects, BlogFont());
  QString rules;
  for (const LinkEntry& entry : LinkEntries(*mDyn, faces, effects)) {
    rules += selector;
    if (!entry.state.isEmpty()) rules += QLatin1Char(':') + entry.state;
    rules += QLatin1Char('{');
    rules += kEol;
    rules += entry.style->Export(true);
    rules += kEol;
    rules += QLatin1Char('}');
    rules += kEol;
  }
  return rules;
}

QString claPageArea::ExportLinkedFontStyle(claFont& link, claEffects& effects, const QString& prefix,
                                           claCreateWebsite& website) {
  const LinkFaces faces(link, effects, BlogFont());
  return website.Style->AddStyle(mDyn->GetInt(u"Id"), prefix, faces.Link().Export(true));
}
