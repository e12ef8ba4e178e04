// What the site build asks of a page besides its document: its file suffix, the copy an alias page
// stands for, its latest change, its shop cart, its search text, and its desktop or mobile
// counterpart.
#include "claPage.h"

#include "Multilingual.h"
#include "claBuildInputs.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claGetAliasFolderItem.h"
#include "claHeldByTarget.h"
#include "claHost.h"
#include "claPageArea.h"
#include "claPageIndex.h"
#include "claProject.h"
#include "claRedirect.h"
#include "claSiteFileSync.h"
#include "claSpace.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <unordered_set>

// Answers from the build's own page index, where the overload below asks the project; both leave
// the choice itself to SuffixFor.
QString claPage::GetSuffix(const claCreateWebsite& website) const {
  return SuffixFor(website.Pages().ProtectionParent(this) != nullptr);
}

QString claPage::GetSuffix() const { return SuffixFor(mProject->GetPasswordProtecionParent(this) != nullptr); }

// The first reason for PHP ends the search: a blog or guestbook area, then protection on the page
// or above it, then a redirect. A page with none of them takes the project's CodeFileSuffix.
QString claPage::SuffixFor(bool protectedAbove) const {
  const QString php = QStringLiteral("php");
  for (size_t i = 1; i < Area.size(); ++i)
    if (Area[i]->Dyn().GetBool(u"Blog") || Area[i]->Dyn().GetBool(u"Guestbook")) return php;
  if (mDyn->GetBool(u"HasPasswordProtection") || protectedAbove) return php;
  if (mRedirect->HasRedirect()) return php;
  return mProject->Dyn().GetString(u"CodeFileSuffix");
}

void claPage::ExportAlias(const QString& folder, claCreateWebsite& website) {
  const QString name = mDyn->GetString(u"Name");
  const claGetAliasFolderItem found(mProject, mDyn->GetString(u"Alias"), name, mDyn->GetBool(u"AliasIsFolder"));
  website.Inputs().Reference(mDyn->GetString(u"Alias"), ProjectFilePath(mProject), found.AliasFolderItem);
  if (found.FileChanged && !found.AliasFolderItem.isEmpty()) {
    // The place the user chose, kept relative to the project file so that the project and its
    // files can move together; without a project file there is nothing to be relative to. The
    // page takes it at the job's finish.
    const QString projectFile = ProjectFilePath(mProject);
    website.SetPageAlias(*this, projectFile.isEmpty() ? found.AliasFolderItem
                                                      : QDir(QFileInfo(projectFile).absolutePath())
                                                            .relativeFilePath(found.AliasFolderItem));
  }
  const QFileInfo item(found.AliasFolderItem);
  // A link is what it leads to, as the site's visitors would read it (claHost::CopyFile).
  if (!found.AliasFolderItem.isEmpty() && item.exists() && item.isReadable()) {
    // Also reported when the copy below is skipped because the target already holds the file. A
    // folder does not take that shortcut and goes to CopyIntoSite, whose answers become warnings,
    // not errors.
    website.Inputs().Item(item.absoluteFilePath());
    // A file whose bytes the build's target holds is not copied (claHeldByTarget).
    if (!item.isFile() || !claHeldByTarget::HoldsCopyOf(QDir(folder).filePath(name), item.absoluteFilePath()))
      for (const QString& told : claSiteFileSync::CopyIntoSite(item.absoluteFilePath(), folder, name)) website.ReportWarning(told);
    return;
  }
  // Reached when nothing was found, or when what was found does not exist or cannot be read. An
  // empty link gives the plain message with the page's name; otherwise the message also names
  // where the link points.
  const QString link = claHost::LinkLeadingNowhere(mDyn->GetString(u"Alias"), ProjectFilePath(mProject));
  website.BuildError(link.isEmpty() ? Multilingual::GetString(QStringLiteral("PageAliasError"), name)
                                    : Multilingual::GetString(QStringLiteral("PageAliasLinkError"), name,
                                                              QDir::toNativeSeparators(link)),
                     QString(), false);
}

claDate claPage::GetModificationDate() {
  // The list starts with this page, so a template chain that leads back here ends instead of
  // recursing.
  std::vector<const claPage*> seen{this};
  return ModificationDateWithin(seen);
}

// A template page's own answer covers its template pages; `seen` ends a chain that loops.
claDate claPage::ModificationDateWithin(std::vector<const claPage*>& seen) {
  // The result is the latest of the page's own date, its template page's answer, its areas' dates
  // and the project's: 100, 250, 180 and 200 seconds give 250.
  claDate latest = mDyn->GetDate(u"ModificationDate");
  const auto take = [&](claDate d) {
    if (latest.seconds < d.seconds) latest = d;
  };
  claPage* t = mProject->GetTemplatePage(mDyn->GetInt(u"TemplatePage"));
  if (t && std::find(seen.begin(), seen.end(), t) == seen.end()) {
    // Entered before the recursive call, so that a template page naming itself is already found
    // there.
    seen.push_back(t);
    take(t->ModificationDateWithin(seen));
  }
  for (size_t i = 1; i < Area.size(); ++i) take(Area[i]->GetModificationDate());
  take(mProject->Dyn().GetDate(u"ModificationDate"));
  return latest;
}

bool claPage::GetHasCart() {
  for (size_t i = 1; i < Area.size(); ++i)
    if (Area[i]->GetHasCart()) return true;
  return false;
}

QString claPage::GetSearchIndexContent() {
  QString text = mDyn->GetString(u"Title").trimmed() + u' ';
  std::vector<const claPageArea*> chain;
  for (size_t i = 1; i < Area.size(); ++i) {
    text += u' ' + Area[i]->GetSearchIndexContent().trimmed();
    // The chain starts afresh for each area: two areas with the same template both add its text,
    // while a template met twice from one area ends that area's walk.
    chain.assign(1, Area[i].get());
    for (claPageArea* t = mProject->GetTemplateArea(Area[i]->Dyn().GetInt(u"TemplateArea"));
         t && std::find(chain.begin(), chain.end(), t) == chain.end();
         t = mProject->GetTemplateArea(t->Dyn().GetInt(u"TemplateArea"))) {
      chain.push_back(t);
      text += u' ' + t->GetSearchIndexContent().trimmed();
    }
  }
  return text.trimmed();
}

// Climbs the parents until a mobile name is found and leaves that page in GuessedMobileStartPage
// of this object, not of the page asked about. A false answer leaves the member as it was.
bool claPage::GuessPageIsMobile(const claPage* page) {
  std::unordered_set<const claPage*> seen;
  while (page && seen.insert(page).second) {
    if (claPageIndex::IsMobileName(page->Dyn().GetString(u"Name"))) {
      GuessedMobileStartPage = const_cast<claPage*>(page);
      return true;
    }
    const qint64 parent = page->Dyn().GetInt(u"Parent");
    page = parent == 0 ? nullptr : mProject->GetPage(parent);
  }
  return false;
}

// Areas with the role main decide alone when there are any: an empty main area beside a filled
// footer gives false. Without one, any filled area is enough.
bool claPage::HoldsContent() const {
  const auto holds = [](const claPageArea* area) {
    if (!area) return false;
    for (const auto& space : area->Space)
      if (space)
        for (const auto& item : space->Item)
          if (item) return true;
    return false;
  };
  const auto role = [](const claPageArea* area) {
    return area ? area->Dyn().Lookup(u"LandmarkRole", claValue(QString())).ToString() : QString();
  };
  bool anyMain = false;
  bool mainHolds = false;
  bool anyHolds = false;
  for (const auto& area : Area) {
    if (!area) continue;
    claPageArea* shared = area->GetTemplateArea();
    // An area counts as filled through its template's items as well. GetTemplateArea can hand back
    // the area itself, which need not be searched twice.
    const bool holdsHere = holds(area.get()) || (shared != area.get() && holds(shared));
    anyHolds = anyHolds || holdsHere;
    if (role(area.get()) == u"main" || role(shared) == u"main") {
      anyMain = true;
      mainHolds = mainHolds || holdsHere;
    }
  }
  return anyMain ? mainHolds : anyHolds;
}

claPage* claPage::GuessCorrespondingPage(bool& mobile) {
  mobile = GuessPageIsMobile(this);
  const size_t count = mProject->Page.size();
  claPage* start = count > 1 ? mProject->Page[1].get() : nullptr;
  const QString name = mDyn->GetString(u"Name");
  const QString title = mDyn->GetString(u"Title");
  for (size_t i = 1; i < count; ++i) {
    claPage* candidate = mProject->Page[i].get();
    // Testing the candidate also sets GuessedMobileStartPage when it is mobile, and the lines
    // below rely on that. With desktop page 1, mobile-named page 5 and page 6 under it, page 1
    // gets 5, page 5 gets 1, and page 6 needs a desktop page with its name and title, in any
    // letter case.
    if (GuessPageIsMobile(candidate) != mobile) {
      if (GuessedMobileStartPage && this == start) return GuessedMobileStartPage;
      if (GuessedMobileStartPage == this) return start;
      if (name.compare(candidate->Dyn().GetString(u"Name"), Qt::CaseInsensitive) == 0 &&
          title.compare(candidate->Dyn().GetString(u"Title"), Qt::CaseInsensitive) == 0)
        return candidate;
    }
  }
  return nullptr;
}
