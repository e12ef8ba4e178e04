#pragma once

// Writes pages of a project as the site build will: each page's output file through its assembler,
// then the site stylesheet. For tests that open, serve, check or compare exported pages before the
// site build exists as a whole.
#include <QString>
#include <QStringList>
#include <memory>

class claCreateWebsite;
class claPage;
class claProject;

struct claExportedPages {
  std::unique_ptr<claCreateWebsite> website;
  QStringList files;  // the pages' output files, in the order given
  QString stylesheet;  // "global_style.css" in the support folder
};

// Exports `pages` (all pages of the project when empty) into `folder`; the flags are those of the
// build context. Throws what the export throws.
claExportedPages claExportPages(claProject& project, const QString& folder, const std::vector<claPage*>& pages = {},
                                bool publish = false, bool preview = false);
