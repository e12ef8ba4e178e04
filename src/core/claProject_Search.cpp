// The records of the site search index: one line per page a visitor may find.
#include "claProject.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageIndex.h"

namespace {

// The index is a public file of the site: a page whose text is behind a password, that the user
// keeps out of the search, or that the run does not write must not be found through it. The start
// page is written by every run, active or not.
bool IsIndexed(const claPage& page, const claPage* start, claCreateWebsite& website) {
  const claDynamicVariables& d = page.Dyn();
  if (d.GetBool(u"IsExternalMenuLink") || !d.GetString(u"Alias").isEmpty()) return false;
  if (d.GetBool(u"ExcludeFromSearch")) return false;
  if (d.GetBool(u"HasPasswordProtection") || website.Pages().ProtectionParent(&page)) return false;
  return &page == start || website.Preview || d.GetBool(u"Active");
}

// TAB separates the fields and a line end the records; inside a field both become blanks.
void AppendField(QString& out, const QString& text) {
  out.reserve(out.size() + text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;  // one line break, one blank
    out.append(c == u'\t' || c == u'\r' || c == u'\n' ? QChar(u' ') : c);
  }
}

}  // namespace

QString claProject::GetSearchIndexContent(claCreateWebsite& website) {
  const claPage* start = Page.size() > 1 ? Page[1].get() : nullptr;
  const QString root = website.GetProjectFolder();
  QString out;
  for (size_t i = 1; i < Page.size(); ++i) {
    claPage& page = *Page[i];
    if (!IsIndexed(page, start, website)) continue;
    const QString address = website.GetPathToFile(root, website.GetFileOfPage(&page),
                                                  page.Dyn().GetBool(u"UseAbsolutePaths"), true);
    out.append(u'/');
    AppendField(out, address);
    out.append(u'\t');
    AppendField(out, page.Dyn().GetString(u"MenuTitle"));
    out.append(u'\t');
    AppendField(out, page.GetSearchIndexContent().trimmed().toLower());
    out.append(u'\n');
  }
  // The last record ends without a line end; an empty text there also loses its TAB, as readers
  // of earlier indexes expect.
  while (!out.isEmpty() && (out.back() == u'\n' || out.back() == u'\t' || out.back() == u' ' || out.back() == u'\r'))
    out.chop(1);
  return out;
}
