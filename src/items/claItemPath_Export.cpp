// The breadcrumb and sitemap item on an exported page: the trail, the sitemap's columns and their
// nested lists, and the CSS of the link states.
#include "claItemPath.h"

#include "claCreateWebsite.h"
#include "claCssUrl.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageIndex.h"
#include "claProject.h"
#include "claPropertyKey.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QHash>
#include <algorithm>

namespace {
// The page keys the walks read for every entry.
const claPropertyKey& KeyActive() { static const claPropertyKey k(u"Active"); return k; }
const claPropertyKey& KeyHasMenuTitle() { static const claPropertyKey k(u"HasMenuTitle"); return k; }
const claPropertyKey& KeyMenuTitle() { static const claPropertyKey k(u"MenuTitle"); return k; }
const claPropertyKey& KeyIsExternal() { static const claPropertyKey k(u"IsExternalMenuLink"); return k; }
const claPropertyKey& KeyUseExternal() { static const claPropertyKey k(u"UseExternalMenuLink"); return k; }
const claPropertyKey& KeyHasSubPages() { static const claPropertyKey k(u"HasSubPages"); return k; }
const claPropertyKey& KeyId() { static const claPropertyKey k(u"Id"); return k; }

bool UsesAbsolutePaths(const claHtmlFile& html) {
  static const claPropertyKey kUseAbsolutePaths(u"UseAbsolutePaths");
  return html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(kUseAbsolutePaths, false).ToBoolean());
}

qint64 SizeOf(const claFont& font) { return font.GetAttribute(claFont::kSize).ToInt64(); }

const claFont& Template(claProject* project, qint64 id) {
  const claFont* font = project ? project->FontTemplates().GetFont(id) : nullptr;
  if (!font) throw claNilObjectException(QStringLiteral("The project has no link style %1.").arg(id));
  return *font;
}

// What an item's export makes the same on every page of a run: its classes and text sizes. The
// item does not change while the run lasts (the document is blocked), and the run's stylesheet
// holds the rules of a class once registered. A class is a name a page's style journal answered:
// it holds while the registry refuses no journal, since a refused page's names are none of the
// stylesheet's. After a refusal the classes are registered again, which changes nothing for a
// class a committed page registered.
struct PathRunMemo {
  struct Item {
    QString linkClass, activeClass, textClass;
    qint64 linkSize = -1, activeSize = -1;
  };
  QHash<const claItemPath*, Item> items;
  quint64 refusedJournals = 0;  // the registry's count when the classes were kept
};

PathRunMemo::Item& MemoOf(claCreateWebsite& website, const claItemPath* item) {
  PathRunMemo& memo = website.RunCache.Memo<PathRunMemo>();
  if (const quint64 refused = website.Style->RefusedJournals(); refused != memo.refusedJournals) {
    for (PathRunMemo::Item& kept : memo.items) {
      kept.linkClass.clear();
      kept.activeClass.clear();
      kept.textClass.clear();
    }
    memo.refusedJournals = refused;
  }
  return memo.items[item];
}

// An entry's title as HTML text.
QString Title(const claPage& page) { return claCreateWebsite::GetHtmlString(page.Dyn().GetString(KeyMenuTitle())); }
}  // namespace

bool claItemPath::IsWritten(const claPage& page, const claCreateWebsite& website) {
  const claDynamicVariables& d = page.Dyn();
  if (d.GetBool(KeyIsExternal())) return false;
  return website.Preview || d.GetBool(KeyActive()) || website.Pages().StartPage() == &page;
}

QString claItemPath::ExportLinkStyle(claCreateWebsite& website) const {
  QString& memo = MemoOf(website, this).linkClass;
  if (memo.isEmpty()) memo = RegisterLinkStyle(website);
  return memo;
}

QString claItemPath::RegisterLinkStyle(claCreateWebsite& website) const {
  claProject* project = Base();
  // The item's styles over the project's link styles, each template standing on its own: faces,
  // so that neither the item's styles nor the templates change (other items export and draw with
  // those).
  const claFont linkTemplate(Template(project, claFontTemplates::kLink), nullptr);
  const claFont link(*mLinkFont, const_cast<claFont*>(&linkTemplate));
  const QString plain = link.Export(true);
  claStylesheets& registry = *website.Style;
  registry.AddPseudoStyle(QString(), plain);
  registry.AddPseudoStyle(QStringLiteral("link"), plain);
  struct State {
    const char16_t* flag;
    const claFont* font;
    qint64 templateId;
    const char* word;
  };
  const State states[] = {{u"VisitedChangeFont", &VisitedFont(), claFontTemplates::kLinkVisited, "visited"},
                          {u"HoverChangeFont", &HoverFont(), claFontTemplates::kLinkHover, "hover"},
                          {u"ActiveChangeFont", &ActiveFont(), claFontTemplates::kLinkActive, "active"}};
  for (const State& s : states) {
    QString block = plain;
    if (Dyn().GetBool(s.flag)) {
      const claFont stateTemplate(Template(project, s.templateId), nullptr);
      const claFont state(*s.font, const_cast<claFont*>(&stateTemplate));
      block = state.Export(true);
    }
    registry.AddPseudoStyle(QLatin1String(s.word), block);
  }
  return registry.AddPseudoStyleDone(Dyn().GetInt(u"Id"), QStringLiteral("linkStyle"));
}

qint64 claItemPath::LinkSize(claCreateWebsite& website) const {
  qint64& memo = MemoOf(website, this).linkSize;
  if (memo < 0) {
    const claFont linkTemplate(Template(Base(), claFontTemplates::kLink), nullptr);
    memo = SizeOf(claFont(*mLinkFont, const_cast<claFont*>(&linkTemplate)));
  }
  return memo;
}

qint64 claItemPath::ActiveSize(claCreateWebsite& website) const {
  qint64& memo = MemoOf(website, this).activeSize;
  if (memo < 0) {
    const claFont activeTemplate(Template(Base(), claFontTemplates::kLinkActive), mFont.get());
    memo = SizeOf(claFont(ActiveFont(), const_cast<claFont*>(&activeTemplate)));
  }
  return memo;
}

QString claItemPath::ActiveClass(claCreateWebsite& website) const {
  QString& memo = MemoOf(website, this).activeClass;
  if (memo.isEmpty()) {
    // The page shown: the item's active style over the project's active link style over the
    // item's text style.
    const claFont activeTemplate(Template(Base(), claFontTemplates::kLinkActive), mFont.get());
    const claFont active(ActiveFont(), const_cast<claFont*>(&activeTemplate));
    memo = website.Style->AddStyle(Dyn().GetInt(u"Id"), QStringLiteral("pathActiveFont"), active.Export(true));
  }
  return memo;
}

claItemPath::LinkTarget claItemPath::LinkOf(claHtmlFile& html, claCreateWebsite& website, const claPage& page) const {
  const claDynamicVariables& d = page.Dyn();
  LinkTarget target;
  if (d.GetBool(KeyIsExternal())) {
    if (!d.GetBool(KeyUseExternal())) return target;
    // A link object of this entry alone: the page's own would carry the attributes of whatever
    // address it made last.
    claLink link(Base());
    link.Link = d.GetString(u"ExternalMenuLink");
    target.address = link.GetAdress(html, website);
    target.params = link.GetParams();
    target.isLink = !target.address.isEmpty();
    return target;
  }
  if (!IsWritten(page, website)) return target;
  const claCreateWebsite::PageLinkTarget to = website.LinkToPage(html.File->OutputFile(), &page, UsesAbsolutePaths(html));
  target.address = to.address;
  target.isLink = !to.file.isEmpty();
  return target;
}

void claItemPath::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64 contentWidth, qint64) {
  if (!Base()) throw claNilObjectException(QStringLiteral("A breadcrumb or sitemap needs its project."));
  if (Dyn().GetInt(u"Type") == Trail) ExportTrail(html, website);
  else ExportSitemap(html, website, contentWidth);
}

void claItemPath::ExportTrail(claHtmlFile& html, claCreateWebsite& website) {
  const qint64 id = Dyn().GetInt(u"Id");
  QString& textClass = MemoOf(website, this).textClass;
  if (textClass.isEmpty()) textClass = website.Style->AddStyle(id, QStringLiteral("fontStyle"), mFont->Export(true));
  const QString delimiter = claCreateWebsite::GetHtmlString(Dyn().GetString(u"Delemiter"));
  QString out = QStringLiteral("<span class=\"") + textClass + u"\">";
  claPage* shown = html.Page;
  const std::vector<claPage*> trail = TrailOf(shown, &website.Pages());
  QString linkClass;
  for (size_t i = 0; i + 1 < trail.size(); ++i) {
    const claPage& page = *trail[i];
    const LinkTarget target = LinkOf(html, website, page);
    if (target.isLink) {
      if (linkClass.isEmpty()) linkClass = ExportLinkStyle(website);
      out += u"<a href=\"" + target.address + u"\" class=\"" + linkClass + u'"' + target.params + u'>' + Title(page) +
             u"</a>";
    } else {
      // A page the build does not write, or a menu entry without a link: its title alone.
      out += Title(page);
    }
    out += delimiter;
  }
  if (shown) {
    const QString currentClass = Dyn().GetBool(u"ActiveChangeFont") ? ActiveClass(website) : ExportLinkStyle(website);
    const claCreateWebsite::PageLinkTarget to = website.LinkToPage(html.File->OutputFile(), shown, UsesAbsolutePaths(html));
    out += u"<a href=\"" + to.address + u"\" class=\"" + currentClass + u"\">" + Title(*shown) + u"</a>";
  }
  out += u"</span>";
  html.Write(out);
}

void claItemPath::ExportSitemap(claHtmlFile& html, claCreateWebsite& website, qint64 width) {
  const claDynamicVariables& d = Dyn();
  const claPageIndex& index = website.Pages();
  const qint64 baseId = d.GetInt(u"BaseFolder");
  claPage* base = index.ById(baseId);
  if (!base) return;
  // The columns in page-list order: the base folder's sub-pages and, when asked for, the base
  // folder itself at its own place.
  std::vector<claPage*> columns;
  const std::vector<claPage*>& children = index.ChildrenOf(baseId);
  const bool showBase = d.GetBool(u"ShowBaseFolderEntry");
  const qsizetype basePosition = index.PositionOf(base);
  bool basePlaced = !showBase;
  for (claPage* child : children) {
    if (!basePlaced && index.PositionOf(child) > basePosition) {
      columns.push_back(base);
      basePlaced = true;
    }
    if (child != base) columns.push_back(child);
  }
  if (!basePlaced) columns.push_back(base);

  const qint64 id = d.GetInt(u"Id");
  const qint64 entryWidth = EntryWidth();
  const qint64 gap = RowGap();
  const QString fontCss = mFont->Export(true);
  const qint64 lineSpace = mFont->GetAttribute(claFont::kLineSpace).ToInt64();
  const bool activeChange = d.GetBool(u"ActiveChangeFont");
  QSet<const claPage*> met{base};
  qint64 left = 0, top = 0, rowHeight = 0;
  for (claPage* page : columns) {
    const claDynamicVariables& p = page->Dyn();
    if (!(p.GetBool(KeyActive()) || website.Preview) || !p.GetBool(KeyHasMenuTitle())) continue;
    met.insert(page);
    const QString css = QStringLiteral("position:absolute;\nleft:%1px;\ntop:%2px;\nwidth:%3px;\n")
                            .arg(left)
                            .arg(top)
                            .arg(entryWidth) +
                        fontCss;
    html.WriteLine(QStringLiteral("<div class=\"") + website.Style->AddStyle(id, QStringLiteral("fontStyle"), css) +
                   u"\">");
    qint64 height = 0;
    const LinkTarget target = LinkOf(html, website, *page);
    if (target.isLink) {
      QString linkClass;
      if (activeChange && page == html.Page) {
        linkClass = ActiveClass(website);
        height = ActiveSize(website);
      } else {
        linkClass = ExportLinkStyle(website);
        height = LinkSize(website);
      }
      html.WriteLine(u"<a href=\"" + target.address + u"\" class=\"" + linkClass + u'"' + target.params + u'>' +
                     Title(*page) + u"</a>");
    } else {
      html.WriteLine(Title(*page));
      height = SizeOf(*mFont);
    }
    height += lineSpace;
    if (page != base) height += ExportTree(html, website, *page, met);
    html.WriteLine(QStringLiteral("</div>"));
    rowHeight = std::max(rowHeight, height);
    left += entryWidth;
    if (width < left + entryWidth) {
      left = 0;
      top += rowHeight + gap;
      rowHeight = 0;
    }
  }
}

qint64 claItemPath::ExportTree(claHtmlFile& html, claCreateWebsite& website, const claPage& page,
                               QSet<const claPage*>& met) const {
  const claDynamicVariables& d = Dyn();
  const qint64 id = d.GetInt(u"Id");
  const QString container = QStringLiteral("margin:0px;\npadding: 0px 0px 0px %1px;\n").arg(ListPadding());
  QString list = QStringLiteral("margin:0px;\npadding:0px;\n");
  const qint64 type = d.GetInt(u"ListType");
  QString closing;
  if (type >= ListNone && type <= ListPicture) {
    switch (type) {
      case ListNone: list += u"list-style-type:none;"; break;
      case ListNumbers: list += u"list-style-type:decimal;"; break;
      case ListPoints: list += u"list-style-type:disc;"; break;
      case ListCircle: list += u"list-style-type:circle;"; break;
      case ListSquare: list += u"list-style-type:square;"; break;
      default: {
        const QString file = Base()->Media().ExportMedia(website.GetMediaFolder(), d.GetInt(u"ListPictureId"), &website);
        // Without a picture the marker falls back to the browser's disc: an empty url() would
        // name the stylesheet itself.
        if (file.isEmpty()) {
          list += u"list-style-type:disc;";
        } else {
          const QString address =
              website.GetPathToFile(website.StyleFile->OutputFile(), file, UsesAbsolutePaths(html), true);
          list += u"list-style-image:url('" + claCssUrl(address) + u"');";
        }
      }
    }
    const QString containerClass = website.Style->AddStyle(id, QStringLiteral("list"), container);
    const QString listClass = website.Style->AddStyle(id, QStringLiteral("list"), list);
    const bool ordered = type == ListNumbers;
    html.WriteLine(u"<div class=\"" + containerClass + (ordered ? u"\"><ol class=\"" : u"\"><ul class=\"") + listClass +
                   u"\" >");
    closing = ordered ? QStringLiteral("</ol></div>") : QStringLiteral("</ul></div>");
  }

  qint64 total = 0;
  if (page.Dyn().GetBool(KeyHasMenuTitle())) {
    const qint64 lineSpace = mFont->GetAttribute(claFont::kLineSpace).ToInt64();
    const bool activeChange = d.GetBool(u"ActiveChangeFont");
    QString linkClass;
    for (claPage* candidate : website.Pages().ChildrenOf(page.Dyn().GetInt(KeyId()))) {
      const claDynamicVariables& c = candidate->Dyn();
      if (candidate == &page || met.contains(candidate)) continue;
      if (!(c.GetBool(KeyActive()) || website.Preview) || !c.GetBool(KeyHasMenuTitle())) continue;
      met.insert(candidate);
      qint64 size = 0;
      QString entry;
      const LinkTarget target = LinkOf(html, website, *candidate);
      if (target.isLink) {
        QString entryClass;
        if (activeChange && candidate == html.Page) {
          entryClass = ActiveClass(website);
          size = ActiveSize(website);
        } else {
          if (linkClass.isEmpty()) linkClass = ExportLinkStyle(website);
          entryClass = linkClass;
          size = LinkSize(website);
        }
        entry = u"<li><a href=\"" + target.address + u"\" class=\"" + entryClass + u'"' + target.params + u'>' +
                Title(*candidate) + u"</a>";
      } else {
        entry = u"<li>" + Title(*candidate);
        size = SizeOf(*mFont);
      }
      total += size + lineSpace;
      // The sub-pages' list stands inside the entry: a list holds nothing but its entries.
      if (c.GetBool(KeyHasSubPages())) {
        html.WriteLine(entry);
        total += ExportTree(html, website, *candidate, met);
        html.WriteLine(QStringLiteral("</li>"));
      } else {
        html.WriteLine(entry + u"</li>");
      }
    }
  }
  html.WriteLine(closing);
  return total;
}
