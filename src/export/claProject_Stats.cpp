// The statistics viewer of an exported site.
#include "claProject.h"

void claProject::ExportStats(claHtmlFile* html, claCreateWebsite& website, bool flag) {
  (void)html;
  (void)website;
  (void)flag;
}
