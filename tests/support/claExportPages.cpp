/*
 * Runs one site build, then works out from the project's page list which files it wrote, asking
 * the returned website for their names. The website is handed on to the caller with those names.
 */
#include "claExportPages.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "claPage.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claSiteBuild.h"
#include "claTextFile.h"

claExportedPages claExportPages(claProject& project, const QString& folder, const std::vector<claPage*>& pages,
                                BuildKind kind) {
  if (pages.size() > 1) throw claException(QStringLiteral("A build makes the whole site or one page."));
  claPage* only = pages.empty() ? nullptr : pages.front();
  claPerformProgress progress;
  claExportedPages out;
  out.website = claSiteBuild(project, {.folder = folder, .kind = kind, .only = only}, &progress).Run().website;
  if (!out.website) {
    // An empty program error is taken to mean a cancelled build.
    const QString why = Host().LastProgramError();
    throw claException(why.isEmpty() ? QStringLiteral("The build was cancelled.") : why);
  }
  claCreateWebsite& website = *out.website;
  // The pages the build wrote, in list order: the start page always, the others when chosen,
  // published (or previewed) and no link to elsewhere or alias copy.
  for (size_t i = 1; i < project.Page.size(); ++i) {
    claPage* page = project.Page[i].get();
    if (only && only != page) continue;
    const claDynamicVariables& d = page->Dyn();
    // Must match the build's own choice of pages. An inactive page at index 3 is listed for a
    // preview but not for an export. Choosing a page through `only` does not waive these tests, so
    // an alias page gives no file.
    if (i > 1 && (d.GetBool(u"IsExternalMenuLink") || !d.GetString(u"Alias").isEmpty() ||
                  !(kind == BuildKind::Preview || d.GetBool(u"Active"))))
      continue;
    out.files << website.GetFileOfPage(page);
  }
  out.stylesheet = website.StyleFile->OutputFile();
  return out;
}
