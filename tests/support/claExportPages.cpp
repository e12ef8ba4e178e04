#include "claExportPages.h"

#include "claCreateWebsite.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claProject.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDateTime>

claExportedPages claExportPages(claProject& project, const QString& folder, const std::vector<claPage*>& pages,
                                bool publish, bool preview) {
  claExportedPages out;
  out.website = std::make_unique<claCreateWebsite>(&project, folder, publish, preview);
  claCreateWebsite& website = *out.website;
  std::vector<claPage*> list = pages;
  if (list.empty())
    for (size_t i = 1; i < project.Page.size(); ++i) list.push_back(project.Page[i].get());
  for (claPage* page : list) {
    claTextFile file(website.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    page->Export(html, website);
    html.ExportFile(website);
    out.files << file.OutputFile();
    if (website.CancelBuild) break;
  }
  website.StyleFile->Write(website.Style->ExportStyle());
  out.stylesheet = website.StyleFile->OutputFile();
  website.StyleFile->Close();
  return out;
}
