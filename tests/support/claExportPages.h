#pragma once

// Builds a project through the site build and names the page files it wrote. For tests that open,
// serve, check or compare exported pages.
#include "claBuildKind.h"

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

// Builds the whole site (`pages` empty) or the one page given into `folder`. A cancelled or failed
// build throws claException with the program error.
claExportedPages claExportPages(claProject& project, const QString& folder, const std::vector<claPage*>& pages = {},
                                BuildKind kind = BuildKind::Export);
