/*
 * Reads a design into a project, finds its pages' areas and menu, and exports it as a site. The
 * two file name lookups answer from what exists on disk, so they fit a folder only once the export
 * has filled it. Page, area and template area lists are walked from index 1.
 */
#include "claDesignSite.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claItemMenu.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSiteBuild.h"
#include "claSpace.h"

#include <QFile>
#include <QFileInfo>

std::unique_ptr<claProject> claReadDesign(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  claProjectFile::ReadResult read = claProjectFile::Read(file, true, QFileInfo(path).fileName());
  return std::move(read.project);
}

QString claPageFileOf(const QString& root, const claPage& page) {
  const QString name = page.Dyn().GetString(u"Name");
  // The .php file wins when both exist; with neither, the .html name comes back although no such
  // file is there.
  for (const QString& ext : {QStringLiteral(".php"), QStringLiteral(".html")})
    if (QFile::exists(root + u'/' + name + ext)) return name + ext;
  return name + QStringLiteral(".html");
}

claPageArea* claMainArea(claProject& project, claPage& page) {
  for (size_t a = 1; a < page.Area.size(); ++a) {
    const claPageArea* t = project.GetTemplateArea(page.Area[a]->Dyn().GetInt(u"TemplateArea"));
    if (t && t->Dyn().Lookup(u"LandmarkRole", claValue(QString())).ToString() == u"main") return page.Area[a].get();
  }
  return nullptr;
}

claItemMenu* claSharedMenu(claProject& project) {
  for (size_t t = 1; t < project.TemplateArea.size(); ++t)
    for (const auto& space : project.TemplateArea[t]->Space)
      for (const auto& item : space->Item)
        if (auto* menu = dynamic_cast<claItemMenu*>(item.get())) return menu;
  return nullptr;
}

bool claExportSite(claProject& project, const QString& folder, QString* why) {
  claPerformProgress progress;
  // Only the presence of the website is tested; the object itself goes with the temporary result,
  // and the exported files are what remains.
  if (!claSiteBuild(project, {.folder = folder, .kind = BuildKind::Export, .websiteName = QStringLiteral("Site")}, &progress)
           .Run()
           .website) {
    *why = QStringLiteral("the build made no website");
    return false;
  }
  return true;
}

QString claStartPageOf(const QString& folder) {
  return QFile::exists(folder + QStringLiteral("/index.php")) ? QStringLiteral("index.php") : QStringLiteral("index.html");
}

void claNameSitePages(claProject& project, const QStringList& titles) {
  project.Page[1]->Dyn().Assign(u"MenuTitle", titles.front());
  // Needs at least one title, and a page for each. With three titles and a Page list of size 6,
  // added is 2, so Page[4] and Page[5] take titles[1] and titles[2].
  const size_t added = size_t(titles.size()) - 1;
  for (size_t k = 0; k < added; ++k)
    project.Page[project.Page.size() - added + k]->Dyn().Assign(u"MenuTitle", titles[qsizetype(k) + 1]);
}
