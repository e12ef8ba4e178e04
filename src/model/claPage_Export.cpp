// A page becomes its document: the code in front of it, head lines, the html and body classes, the
// page content box with its rows of areas, and the closing scripts. Everything goes into the page's
// assembler; the site build writes the file.
#include "claPage.h"

#include "claAnimation.h"
#include "claBackground.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHtmlFile.h"
#include "claMetaTags.h"
#include "claPageArea.h"
#include "claPageIndex.h"
#include "claProject.h"
#include "claRedirect.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <unordered_set>

namespace {
// Ends in a slash, so the kit id and ".js" can follow it directly.
const QString kKitHost = QStringLiteral("https://use.typekit.net/");

// The caller supplies the semicolon; this adds the line break. It appends, so one string can
// gather a whole rule.
void Line(QString& css, QStringView declaration) {
  css += declaration;
  css += u'\n';
}

// A kit id names a script address; only letters and digits can stand there.
QString CleanKitId(const QString& id) {
  QString out;
  // isLetterOrNumber also accepts letters of other scripts, hence the bound of 128. "ab-1é2"
  // becomes "ab12". The result goes into a src attribute without further escaping, so quotes and
  // slashes must fall out here.
  for (const QChar c : id)
    if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
  return out;
}
}  // namespace

// Falls back to the page itself when the id in TemplatePage finds no page, which covers a deleted
// template as well. The cast is needed because a const method hands out a non-const page.
claPage& claPage::LayoutPage() const {
  claPage* templatePage = mProject->GetTemplatePage(mDyn->GetInt(u"TemplatePage"));
  return templatePage ? *templatePage : const_cast<claPage&>(*this);
}

void claPage::Export(claHtmlFile& html, claCreateWebsite& website) {
  const claPage& layout = LayoutPage();
  // Leaves before the first write: a page without content gets neither prologue nor head, just the
  // flag for whoever holds the assembler.
  if (mDyn->GetBool(u"DisableContent")) {
    html.DisableContent = true;
    return;
  }

  ExportRedirectPrologue(html, website);
  // Asked once and kept, so the prologue here and the epilogue after the page styles run as a pair
  // or not at all.
  claPage* protection = ProtectionPage(website);
  if (protection) ExportPasswordPrologue(html, website, *protection);

  // Runs after both prologues, so that what they write comes ahead of the head.
  html.WriteHeader(mMetaTags->Export(mProject->MetaTags(), html, website));
  ExportHeadLines(html, website, layout);
  html.Title = mDyn->GetString(u"Title");
  ExportPageStyles(html, website, layout);
  if (protection) ExportPasswordEpilogue(html, website);

  if (!ExportRows(html, website, layout)) {
    // The areas registered their animations for this page; the build ends, and the page gets none.
    html.Animations.Clear();
    return;
  }

  // Tests the cleaned id, so one made up entirely of other characters counts as no kit and no
  // script is written.
  if (const QString kit = CleanKitId(mProject->Dyn().GetString(u"TypekitId")); !kit.isEmpty())
    html.WriteHeaderLine(QStringLiteral("<script src=\"") + kKitHost + kit + QStringLiteral(".js\"></script>\n") +
                         QStringLiteral("<script>try{Typekit.load();}catch(e){}</script>"));
  // Has to follow the rows, because the areas register their animations while they are being
  // exported.
  mProject->Animation().Export(html, website);
}

// Finds the page that is this one's twin for the other kind of device. On return, mobile tells
// which side this page is on: true means this page is the mobile one. The caller reads it only
// when a counterpart comes back.
claPage* claPage::LinkedCounterpart(claCreateWebsite& website, bool& mobile) {
  claPage* counterpart = website.Pages().Counterpart(this, mobile);
  // The links need a full address; without a page URL in the project there is nothing to build one
  // from.
  if (mProject->Dyn().GetString(u"PageUrl").isEmpty()) return nullptr;
  // A phone arriving from a search would land on a page with nothing on it.
  if (!mobile && website.Pages().EmptyMobilePage(counterpart)) return nullptr;
  return counterpart;
}

void claPage::ExportHeadLines(claHtmlFile& html, claCreateWebsite& website, const claPage& layout) {
  bool mobile = false;
  if (claPage* counterpart = LinkedCounterpart(website, mobile)) {
    // Asked for without the closing slash, because the slash before the path is added below. A
    // page with no file yet passes an empty name.
    const QString site = website.SiteAddress(html.File ? html.File->OutputFile() : QString(),
                                             claCreateWebsite::SiteAddressForm::WithoutSlash,
                                             claCreateWebsite::SiteAddressNeed::Asked);
    const QString root = website.GetProjectFolder();
    const QString path = website.GetPathToFile(root, website.GetFileOfPage(counterpart), false, true);
    const QString address = claCreateWebsite::GetHtmlAddressString(site + u'/' + path);
    // The mobile page names its twin as the canonical address; the other page offers its twin as
    // the alternate for screens up to 640px.
    html.WriteHeaderLine(mobile ? QStringLiteral("<link rel=\"canonical\" href=\"") + address + QStringLiteral("\">")
                                : QStringLiteral("<link rel=\"alternate\" media=\"only screen and (max-width: 640px)\" "
                                                 "href=\"") +
                                      address + QStringLiteral("\">"));
  }
  if (mDyn->GetBool(u"MobileHideBrowserControls")) {
    html.WriteHeaderLine(QStringLiteral("<meta name=\"apple-mobile-web-app-capable\" content=\"yes\" />"));
    if (mDyn->GetBool(u"MobileBlackStatusBar"))
      html.WriteHeaderLine(QStringLiteral("<meta name=\"apple-mobile-web-app-status-bar-style\" content=\"black\" />"));
  }
  // Measures come from the layout page, while the switches around them are read from this page.
  // Margins of 10 on both sides and a width of 300 give "width=320".
  const claDynamicVariables& l = layout.Dyn();
  const qint64 width = l.GetInt(u"MarginLeft") + l.GetInt(u"Width") + l.GetInt(u"MarginRight");
  html.WriteHeaderLine(QStringLiteral("<meta name=\"viewport\" content=\"width=") + QString::number(width) +
                       (mDyn->GetBool(u"MobileDeactiveZoom") ? QStringLiteral(", user-scalable=no\">")
                                                             : QStringLiteral("\">")));
}

// Writes the classes for html and body, then opens the page content box. The box stays open on
// return; ExportRows closes it after the last row.
void claPage::ExportPageStyles(claHtmlFile& html, claCreateWebsite& website, const claPage& layout) {
  claStylesheets& style = *website.Style;
  const qint64 id = mDyn->GetInt(u"Id");
  claBackground& background = layout.Background();
  QString video;
  do {
    style.AddStyleMq(background.Export(html, website, false, &video));
  } while (style.NextMq());
  // Filed under this page's id even when the background belongs to a template, since the class is
  // for this page.
  html.HtmlStyle = style.AddStyleMqDone(id, QStringLiteral("html"));

  QString body;
  Line(body, u"margin:0;");
  Line(body, u"padding:0;");
  // Stays 0 when the project has no font at index 0. Otherwise a Size of 16 and a LineSpace of 4
  // give 20px.
  qint64 lineHeight = 0;
  if (claFont* master = mProject->FontTemplates().GetFont(0)) {
    Line(body, master->Export(true).trimmed());
    lineHeight = master->GetAttribute(u"Size").ToInt64() + master->GetAttribute(u"LineSpace").ToInt64();
  }
  Line(body, QStringLiteral("line-height:%1px;").arg(lineHeight));
  Line(body, u"-webkit-text-size-adjust:100%;");
  html.BodyStyle = style.AddStyle(id, QStringLiteral("body"), body);

  // Goes in before the page content box is opened, so it is a sibling of the box, not part of it.
  html.Write(video);

  const claDynamicVariables& l = layout.Dyn();
  // The numbers are read inside the loop so that each pass takes them anew; read before it, they
  // would be the same for all passes.
  do {
    QString box;
    Line(box, u"box-sizing:border-box;");
    Line(box, u"margin:0;");
    Line(box, QStringLiteral("padding:%1px %2px %3px %4px;")
                  .arg(l.GetInt(u"MarginTop"))
                  .arg(l.GetInt(u"MarginRight"))
                  .arg(l.GetInt(u"MarginBottom"))
                  .arg(l.GetInt(u"MarginLeft")));
    // With border-box sizing the minimum includes the padding, so the side margins are added:
    // width 960 with margins of 20 gives 1000px.
    Line(box, QStringLiteral("min-width:%1px;").arg(l.GetInt(u"Width") + l.GetInt(u"MarginLeft") + l.GetInt(u"MarginRight")));
    Line(box, u"min-height:100vh;");
    Line(box, u"overflow:hidden;");
    style.AddStyleMq(box);
  } while (style.NextMq());
  html.WriteLine(QStringLiteral("<div class=\"pageContent ") + style.AddStyleMqDone(id, QStringLiteral("pageContent")) +
                 QStringLiteral("\">"));
}

// Answers false when the build was cancelled: the page ends after the area it was writing.
bool claPage::ExportRows(claHtmlFile& html, claCreateWebsite& website, const claPage& layout) {
  // A fixed row's placeholder left over from an export that was cancelled belongs to no row here.
  FixedLinePlaceHolderHeight = 0;
  const claDynamicVariables& l = layout.Dyn();
  const qint64 layoutWidth = l.GetInt(u"Width");
  const qint64 alignment = l.GetInt(u"Alignment");
  const qint64 id = mDyn->GetInt(u"Id");

  // Starts at the full width, as if a row had just been filled, so the first area with a width
  // opens a new one.
  qint64 x = layoutWidth;
  bool rowOpen = false;
  qint64 rowWidth = 0, rowHeight = 0, lastIndex = 0;
  bool lastRow = false, stretch = false;
  claPageArea* first = nullptr;
  claPageArea* last = nullptr;
  std::vector<claPageArea*> chain;

  // Areas count from 1; the entry at index 0 is passed over.
  for (size_t i = 1; i < Area.size(); ++i) {
    claPageArea& area = *Area[i];
    // Width, margins and borders are read from the geometry area, the content from the area
    // itself.
    claPageArea& geometry = *area.GetTemplateArea();
    const claDynamicVariables& g = geometry.Dyn();
    const qint64 width = g.GetInt(u"Width");

    // An area of no width would otherwise stand outside any row before the first one opens.
    if (!rowOpen || layoutWidth < x + width) {
      first = &area;
      // Looks ahead from area i to settle the row's width, height and last area before anything of
      // the row is written, since the row's style needs them. With a layout width of 960 and x at
      // 700, a width of 260 still fits, while 300 reaches 1000 and lands here.
      rowWidth = CalculateAreaLine(qint64(i), layoutWidth, x, rowHeight, alignment, lastRow, lastIndex, stretch);
      if (lastIndex < qint64(i)) {
        // An area wider than the page forms a row alone; it is the last row when nothing follows.
        lastIndex = qint64(i);
        lastRow = i + 1 == Area.size();
        stretch = g.GetBool(u"StretchBackgroundToBorder");
      }
      last = Area[size_t(lastIndex)].get();
      // The finished row's placeholder must be written before the new row is styled, because a new
      // fixed row stores its own height in the same field.
      if (rowOpen) {
        html.Write(QStringLiteral("</div>"));
        WriteFixedLinePlaceholder(html, website);
      }

      QString css = QStringLiteral("display:flex;");
      Line(css, u"margin:0;");
      Line(css, u"padding:0;");
      Line(css, u"line-height:0px;");
      Line(css, QStringLiteral("min-width:%1px;").arg(layoutWidth - x));
      if (alignment == 0) css += QStringLiteral("justify-content:flex-start;");
      else if (alignment == 1) Line(css, u"justify-content:center;");
      else if (alignment == 2) Line(css, u"justify-content:flex-end;");
      // The first row is tested first, so a lone row with both switches on is fixed as the first.
      // A fixed row leaves the normal flow; its height is kept for a placeholder that holds its
      // space.
      if (i == 1 && l.GetBool(u"FixFirstRow")) {
        for (QStringView d : {u"position:fixed;", u"left:0;", u"width:100%;", u"z-index:10000;"}) Line(css, d);
        FixedLinePlaceHolderHeight = rowHeight;
      } else if (lastRow && l.GetBool(u"FixLastRow")) {
        Line(css, u"position:fixed;");
        Line(css, u"left:0;");
        Line(css, QStringLiteral("bottom:%1px;").arg(l.GetInt(u"MarginBottom")));
        Line(css, u"width:100%;");
        Line(css, u"z-index:10000;");
        FixedLinePlaceHolderHeight = rowHeight;
      } else {
        css += QStringLiteral("position:relative;");
      }
      html.Write(QStringLiteral("<div class=\"layoutLineDiv ") + website.Style->AddStyle(id, QStringLiteral("lineDiv"), css) +
                 QStringLiteral("\">"));
      rowOpen = true;
    }

    // Height left inside margins and borders: a row of 200 with margins of 10 and borders of 2
    // above and below leaves 176.
    const qint64 inner = rowHeight - g.GetInt(u"MarginTop") - g.GetInt(u"BorderTopWidth") - g.GetInt(u"MarginBottom") -
                         g.GetInt(u"BorderBottomWidth");
    geometry.ExportBack(html, website, x, 0, inner, area.Dyn(), rowWidth, alignment, first, last, stretch);
    x += width;

    // The area, then the templates it is based on; a chain that comes back to an area it passed (a
    // damaged file) ends there.
    chain.clear();
    chain.push_back(&area);
    for (;;) {
      claPageArea* next = mProject->GetTemplateArea(chain.back()->Dyn().GetInt(u"TemplateArea"));
      if (!next || std::find(chain.begin(), chain.end(), next) != chain.end()) break;
      chain.push_back(next);
    }
    // Runs backwards, from the farthest template to the area: if A is based on B and B on C, the
    // order is C, B, A.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Export(html, website);

    // These two tags end the area's own boxes. The row stays open, so that the next area can join
    // it.
    html.WriteLine(QStringLiteral("</div>"));
    html.Write(QStringLiteral("</div>"));
    // Tested after the area's boxes are closed. The row and the page content box stay open, which
    // is why the caller must stop on false.
    if (website.CancelBuild) return false;
  }
  if (rowOpen) html.WriteLine(QStringLiteral("</div>"));
  // A fixed last row has no following row to write its placeholder, so it is done here. For a page
  // without areas the height is still 0 and nothing is written.
  WriteFixedLinePlaceholder(html, website);
  html.WriteLine(QStringLiteral("</div>"));
  return true;
}

// Writes an empty box as high as the fixed row, then sets the height back to 0, so one fixed row
// gets one placeholder however often this is called.
void claPage::WriteFixedLinePlaceholder(claHtmlFile& html, claCreateWebsite& website) {
  if (FixedLinePlaceHolderHeight < 1) return;
  QString css;
  Line(css, u"margin:0;");
  Line(css, u"padding:0;");
  Line(css, QStringLiteral("height:%1px;").arg(FixedLinePlaceHolderHeight));
  html.Write(QStringLiteral("<div class=\"") +
             website.Style->AddStyle(mDyn->GetInt(u"Id"), QStringLiteral("placeHolderHeight"), css) +
             QStringLiteral("\"></div>"));
  FixedLinePlaceHolderHeight = 0;
}
