#include "claPage.h"

#include "claBackground.h"
#include "claCodeSnippets.h"
#include "claCodeSnippet.h"
#include "claCookies.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claRedirect.h"
#include "claUsedMedia.h"

#include <QDateTime>

claPage::claPage(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, qint64 parent,
                 const QString& name)
    : mProject(project), mDyn(record ? std::move(record) : std::make_unique<claDynamicVariables>(project)) {
  Area.emplace_back();
  mDyn->SetProject(project);
  mDyn->Assign(u"Id", id);
  mDyn->Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
  mDyn->Assign(u"Name", name);
  mDyn->SetDefault(u"HasSubPages", false);
  mDyn->SetDefault(u"TemplatePage", qint64(0));
  mDyn->Assign(u"Parent", parent);
  mDyn->SetDefault(u"Alias", QByteArray());
  mDyn->SetDefault(u"Directory", false);
  mDyn->SetDefault(u"IsExternalMenuLink", false);
  mDyn->SetDefault(u"HasPasswordProtection", false);
  mDyn->SetDefault(u"DisableContent", false);
  mDyn->SetDefault(u"MenuPicture", qint64(0));
  mRedirect = std::make_unique<claRedirect>(mDyn.get(), QString(), project);
  mPasswordProtectionBackground = std::make_unique<claBackground>(mDyn.get(), QStringLiteral("PasswordProtection"), project, true,
                                                                  claColor(255, 255, 255, 64), true, false);
  mBackground = std::make_unique<claBackground>(mDyn.get(), QString(), project, true, claColor(0xe2, 0xe2, 0xe2), false, true);
  mBackground->IsPageBackground = true;
  mSnippets = std::make_unique<claCodeSnippets>(project, std::make_unique<claDynamicVariables>(project));
  mDyn->SetDefault(u"CookiesUsePageSettings", false);
  mCookies = std::make_unique<claCookies>(mDyn.get(), QStringLiteral("Cookies"), project);
  mDyn->SetDefault(u"UseAbsolutePaths", false);
}

claPage::~claPage() = default;

QString claPage::GetSuffix() const {
  const QString php = QStringLiteral("php");
  for (size_t i = 1; i < Area.size(); ++i)
    if (Area[i]->Dyn().GetBool(u"Blog") || Area[i]->Dyn().GetBool(u"Guestbook")) return php;
  if (mDyn->GetBool(u"HasPasswordProtection") || mProject->GetPasswordProtecionParent(this)) return php;
  if (mRedirect->HasRedirect()) return php;
  return mProject->Dyn().GetString(u"CodeFileSuffix");
}

std::unique_ptr<claPage> claPage::Duplicate(claProject* project, qint64 parent, claMedia* source, claMedia* target,
                                            qint64 id, const QString& name) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy a page from."));
  if (!project) throw claNilObjectException(QStringLiteral("No project to copy a page into."));
  // The copy's store belongs to the project it is copied into, so its edits are journaled there.
  auto copy = std::make_unique<claPage>(project, mDyn->Duplicate(project), id != 0 ? id : project->GetId(), parent,
                                        name);
  mBackground->Duplicate(copy->Dyn(), source, target);
  copy->Area.reserve(Area.size());
  for (size_t i = 1; i < Area.size(); ++i)
    copy->Area.push_back(
        Area[i]->Duplicate(project, source, target, id != 0 ? Area[i]->Dyn().GetInt(u"Id") : 0, QString()));
  mPasswordProtectionBackground->Duplicate(copy->Dyn(), source, target);
  mCookies->Duplicate(copy->Dyn(), source, target);
  copy->mSnippets = mSnippets->Duplicate(project);
  return copy;
}

void claPage::UseMedia(claUsedMedia& used) {
  used.Count(mDyn->GetInt(u"MenuPicture"));
  // Counted whether the page uses its own notice or not: switching it on again must find them.
  mCookies->CallUseMedia(&used);
  for (size_t i = 1; i < Area.size(); ++i) Area[i]->UseMedia(used);
}

bool claPage::UseCookies() const {
  if (mDyn->GetBool(u"HasPasswordProtection") || mRedirect->HasRedirect()) return true;
  for (size_t i = 1; i < Area.size(); ++i)
    if (Area[i]->UseCookies()) return true;
  return false;
}
