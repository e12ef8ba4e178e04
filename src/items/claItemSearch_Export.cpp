/*
 * Writes the search field's HTML and styles, copies the script's support files and finally writes
 * the site's search index. Event_Export runs for each search item and calls ExportSupportFiles,
 * where the first item in page order does the copying and leaves its date and project in the run's
 * SearchSupportDone. ExportSearchIndex reads that record once the pages are done, and writes
 * nothing if no search item was exported. Pages may be exported on several threads, so the record
 * is published through an atomic flag. The script gets its settings as class names that carry the
 * value after an underscore.
 */
#include "claItemSearch.h"

#include "ColorLibrary.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claPadding.h"
#include "claPage.h"
#include "claPageTurns.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDir>


namespace {
// What a run keeps of its search support files: they are copied by the first search item the run
// exports, whatever page it stands on, and the index, dated by that item, is written once the
// pages are (ExportSearchIndex).
struct SearchSupportDone {
  // Set after the other two members are written. A thread that reads true with acquire therefore
  // sees the final date and project too.
  std::atomic<bool> done{false};
  claDate date{};
  // Not owned. While it is null, no index is written.
  claProject* project = nullptr;
};

// Writes up to 15 significant digits without trailing zeros and with a decimal point in any
// locale, as CSS needs: 0.8 stays "0.8" and 8.0 becomes "8".
QString Number(double v) { return QString::number(v, 'g', 15); }
QString Colour(const claDynamicVariables& d, QStringView key) { return ColorLibrary::GetCodeOfColor(d.GetColor(key), true); }

QDateTime DateOf(claDate date) {
  // The date counts seconds with a fraction, so 1.5 becomes 1500 milliseconds; anything finer is
  // cut off.
  return QDateTime::fromMSecsSinceEpoch(qint64(date.seconds * 1000.0), Qt::UTC);
}
}  // namespace

// Writes one complete block per link state: each part comes from the state if its change switch is
// on, otherwise from the plain link. A state that changes only its background thus still repeats
// the link's padding, border and font.
QString claItemSearch::ExportResultLink(claHtmlFile& file, claCreateWebsite& website) {
  const claDynamicVariables& d = Dyn();
  claEffects& e = *mEffects;
  // Relies on Event_Construct, which puts a claFont into each font slot; the cast itself checks
  // nothing.
  const auto font = [](claItemPart* part) { return static_cast<claFont*>(part); };
  // The first two passes have no change name and null parts, since they take the plain link parts
  // throughout.
  const struct Pass {
    const char* state;
    const char16_t* change;  // the flags' names after "Link": padding, border, background, font
    claPadding* padding;
    claBorder* border;
    claBackground* background;
    claFont* font;
  } passes[] = {
      {"", nullptr, nullptr, nullptr, nullptr, nullptr},
      {"link", nullptr, nullptr, nullptr, nullptr, nullptr},
      {"visited", u"Visited", e.VisitedPadding, e.VisitedBorder, e.VisitedBackground, font(e.VisitedFont)},
      {"hover", u"Hover", e.HoverPadding, e.HoverBorder, e.HoverBackground, font(e.HoverFont)},
      {"active", u"Active", e.ActivePadding, e.ActiveBorder, e.ActiveBackground, font(e.ActiveFont)},
  };
  const auto changes = [&](const Pass& pass, const char16_t* what) {
    // Builds keys such as "LinkHoverChangeBackground". A pass without a change name stops at the
    // first test, so its null parts are never chosen.
    return pass.change && d.GetBool(QString(u"Link" + QString::fromUtf16(pass.change) + u"Change" + QString::fromUtf16(what)));
  };
  // Of equally specific CSS rules the later one wins, so hover has to follow visited, and active
  // has to follow hover, for a pressed link to show its active look.
  for (const Pass& pass : passes) {
    QString block;
    block += (changes(pass, u"Padding") ? pass.padding : mLinkPadding.get())->Export();
    block += (changes(pass, u"Border") ? pass.border : mLinkBorder.get())->Export();
    block += (changes(pass, u"Background") ? pass.background : mLinkBackground.get())->Export(file, website, true);
    block += (changes(pass, u"Font") ? pass.font : mLinkFont.get())->Export(false);
    // The alignment is the same in every state, and a value outside 0 to 2 writes no rule.
    switch (d.GetInt(u"LinkAlignment")) {
      case 0: block += QLatin1String("text-align:left;"); break;
      case 1: block += QLatin1String("text-align:center;"); break;
      case 2: block += QLatin1String("text-align:right;"); break;
      default: break;
    }
    website.Style->AddPseudoStyle(QString::fromLatin1(pass.state), block);
  }
  // Called after the last pass, as it closes the group collected above. The name it returns
  // reaches the script in the linkClass_ parameter.
  return website.Style->AddPseudoStyleDone(d.GetInt(u"Id"), QStringLiteral("searchFieldResults"));
}

namespace {
// Relative to the support folder, for example "indexes/website.txt". The copy's exclusions and the
// written files both use it, so their names cannot drift apart.
QString IndexPath(const char* name) { return QStringLiteral("indexes/") + QLatin1String(name); }
}  // namespace

// The support folder is brought up to date like every support resource, so a folder built by an
// older program gets the current script. The files the run writes itself are left out of the copy.
void claItemSearch::ExportSupportFiles(claCreateWebsite& website) {
  SearchSupportDone& memo = website.RunCache.Get<SearchSupportDone>();
  // Spares later items the wait for their turn once the files are in place.
  if (memo.done.load(std::memory_order_acquire)) return;
  // The first search item in page order copies them and dates the index.
  claPageTurns::AwaitTurn();
  // Asked again because another item may have done the work while this one was waiting.
  if (memo.done.load(std::memory_order_acquire)) return;
  const QString folder = website.GetSupportFolder() + u'/' + QLatin1String(kSupportFolder);
  const QString index = IndexPath(kIndexFile);
  const QString list = IndexPath(kIndexList);
  // A preview has the same script, style and pictures, and a plain list for a folder without a
  // server: "searchPreview" holds only what differs and is laid over the copy of "search".
  const QDir data = Host().DataFolder();
  // In a preview the list is left out as well, because ExportSearchIndex writes its own there; in
  // other builds the copied list stays in use.
  QStringList told = claSiteFileSync::CopyWhenChanged(data.filePath(QStringLiteral("search")), folder,
                                                      website.Preview ? QStringList{index, list} : QStringList{index});
  if (website.Preview) told += claSiteFileSync::CopyWhenChanged(data.filePath(QStringLiteral("searchPreview")), folder, {index});
  for (const QString& warning : std::as_const(told)) website.ReportWarning(warning);
  // Both members must be filled before the flag is stored below.
  memo.date = Dyn().GetDate(u"ModificationDate");
  memo.project = Base();
  memo.done.store(true, std::memory_order_release);
}

// The index is written anew by each run, since the pages' texts change between runs. It reads every
// page's texts, so it waits for the pages: a page's export then reads nothing of another page.
void claItemSearch::ExportSearchIndex(claCreateWebsite& website) {
  // Without an exported search item the flag is still false, and the method ends here.
  const SearchSupportDone& memo = website.RunCache.Get<SearchSupportDone>();
  if (!memo.done || !memo.project) return;
  const QString folder = website.GetSupportFolder() + u'/' + QLatin1String(kSupportFolder);
  const QString index = IndexPath(kIndexFile);
  const QString list = IndexPath(kIndexList);
  QDir(folder).mkpath(QStringLiteral("indexes"));
  const QDateTime date = DateOf(memo.date);
  const QStringConverter::Encoding encoding = memo.project->GetCodeFileEncoding();
  claTextFile::WriteWhenChanged(folder + u'/' + index, memo.project->GetSearchIndexContent(website), date, encoding);
  // Recorded whether or not the write found a change, since the file belongs to this run either
  // way.
  website.RecordWrittenFile(folder + u'/' + index);
  if (website.Preview) {
    // The preview's list is just the index's file name, "website.txt".
    claTextFile::WriteWhenChanged(folder + u'/' + list, QString::fromLatin1(kIndexFile), date, encoding);
    website.RecordWrittenFile(folder + u'/' + list);
  }
}

// The item's height is ignored, as the box is sized by the font alone. All element ids start with
// "search" and the item's id, and the inner ones add Icon, Field, Delete or Results, which keeps
// several fields on a page apart.
void claItemSearch::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64 width, qint64) {
  const claDynamicVariables& d = Dyn();
  const qint64 type = d.GetInt(u"Type");
  const QString id = QString::number(d.GetInt(u"Id"));
  const qint64 index = d.GetInt(u"Id");
  const QString pageFile = html.File ? html.File->OutputFile() : QString();
  const QString support = website.GetSupportFolder() + u'/' + QLatin1String(kSupportFolder) + u'/';
  const auto path = [&](const char* name) {
    // Either the file or its page can ask for absolute paths; a page without that setting counts
    // as false.
    const bool absolute =
        html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
    return claCreateWebsite::GetHtmlAddressString(
        website.GetPathToFile(pageFile, support + QLatin1String(name), absolute, true));
  };

  ExportSupportFiles(website);
  if (type == 1) {
    html.RequiresSpinner = true;
    html.RequiresOverlay = true;
    html.RequiresCurtain = true;
  }
  // Several search fields on a page share one script and one stylesheet link.
  html.WriteHeaderOnce(QLatin1String("<script type=\"text/javascript\" src=\"") + path("script.js") +
                       QLatin1String("\"></script>\n<link rel=\"stylesheet\" href=\"") + path("style.css") +
                       QLatin1String("\" type=\"text/css\" />\n"));

  const qint64 s = mFont->Size();
  // Half the text size, used as the space above and below the text: at size 16 it is 8 and the box
  // is 16 + 2 * 8 = 32 high.
  const qint64 h = qint64(s * 0.5);
  QString params = QLatin1String(" linkClass_") + ExportResultLink(html, website);
  if (type == 1) {
    QString overlay = mOverlayBackground->Export(html, website, false);
    const qint64 op = d.GetInt(u"OverlayBackgroundOpacity");
    // At 100 no opacity rule is needed, because elements are opaque by default.
    if (op <= 99) {
      overlay += QLatin1String("opacity:") + Number(op / 100.0) + QLatin1String(";\n");
      overlay += QLatin1String("-ms-filter:\"alpha (opacity=") + QString::number(op) + QLatin1String(")\";\n");
      overlay += QLatin1String("filter:alpha (opacity=") + QString::number(op) + QLatin1String(");");
    }
    const QString overlayClass = website.Style->AddStyle(index, QStringLiteral("searchResultOverlay"), overlay);
    params += QLatin1String(" resultsFieldWidth_") + QString::number(d.GetInt(u"LinkWidth"));
    params += QLatin1String(" overlayClass_") + overlayClass;
  }
  params += QLatin1String(" maxSearchResults_") +
            QString::number(d.GetBool(u"HasMaxSearchResults") ? d.GetInt(u"MaxSearchResults") : 0);

  // The border adds a pixel on each side outside the CSS width and height, hence the 2 taken off:
  // 200 by 32 is written as 198 by 30.
  const QString box = website.Style->AddStyle(
      index, QStringLiteral("searchField"),
      QLatin1String("width:") + QString::number(width - 2) + QLatin1String("px;height:") + QString::number(s + 2 * h - 2) +
          QLatin1String("px;border:1px solid ") + Colour(d, u"FieldBorderColor") + QLatin1String(";\nbackground-color:") +
          Colour(d, u"FieldBackgroundColor") + QLatin1String(";\n"));
  html.WriteLine(QLatin1String("<div class=\"") + box + QLatin1String(" search") + params + QLatin1String("\" id=\"search") +
                 id + QLatin1String("\">"));

  const bool hasPlaceholder = d.GetBool(u"HasPlaceholder");
  // Measured from inside the border, so one pixel less than h.
  QString iconBlock = QLatin1String("top:") + QString::number(h - 1) + QLatin1String("px;\n");
  // Without a placeholder the element holds only the picture and needs no font.
  if (hasPlaceholder)
    iconBlock += mFont->Export(false) + QLatin1String("color:") + Colour(d, u"PlaceholderFontColor") +
                 QLatin1String(";\n");
  const QString icon = website.Style->AddStyle(index, QStringLiteral("searchFieldIcon"), iconBlock);
  const QString placeholder = hasPlaceholder ? claCreateWebsite::GetHtmlString(d.GetString(u"Placeholder")) : QString();
  html.WriteLine(QLatin1String("<div class=\"") + icon + QLatin1String(" searchIcon\" id=\"search") + id +
                 QLatin1String("Icon\"><img src=\"") + path("searchIcon.svg") + QLatin1String("\" alt=\"") + placeholder +
                 QLatin1String("\">") + (hasPlaceholder ? u' ' + placeholder : QString()) + QLatin1String("</div>"));

  // With width 200, s 16 and h 8 the content is 182 wide; padding of 7 on either side makes 196,
  // inside the box's 198. The height, 16 + 14 = 30, fills the box exactly.
  const QString field = website.Style->AddStyle(
      index, QStringLiteral("searchFieldField"),
      QLatin1String("width:") + QString::number(width - 2 * h - 2) + QLatin1String("px;\nheight:") + QString::number(s) +
          QLatin1String("px;\npadding:") + QString::number(h - 1) + QLatin1String("px;\n") + mFont->Export(false));
  html.WriteLine(QLatin1String("<input type=\"text\" class=\"") + field + QLatin1String(" searchField\" id=\"search") + id +
                 QLatin1String("Field\" autocomplete=\"off\">"));

  // Can end in a half, so Number writes it: s 15 and h 7 give (29 - 16) * 0.5 = 6.5.
  const QString remove = website.Style->AddStyle(
      index, QStringLiteral("searchFieldDelete"),
      QLatin1String("top:") + Number((s + 2 * h - 16) * 0.5) + QLatin1String("px;\nright:") + QString::number(h - 1) +
          QLatin1String("px;\nwidth:14px;\nheight:14px;\n"));
  html.WriteLine(QLatin1String("<div class=\"") + remove + QLatin1String(" searchDelete\" id=\"search") + id +
                 QLatin1String("Delete\"><img src=\"") + path("closeWidget.svg") + QLatin1String("\" alt=\"\"></div>"));
  html.WriteLine(QStringLiteral("</div>"));
  // Only the list below the field gets its container here; for the overlay no such element is
  // written.
  if (type == 0)
    html.WriteLine(QLatin1String("<div class=\"searchResults\" id=\"search") + id + QLatin1String("Results\"></div>"));
}
