#include "claPage.h"

#include "claCodeSnippets.h"
#include "claCodeSnippet.h"
#include "claDynamicVariables.h"
#include "claPageArea.h"
#include "claUsedMedia.h"

claPage::claPage(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, qint64 parent,
                 const QString& name)
    : mProject(project), mDyn(record ? std::move(record) : std::make_unique<claDynamicVariables>(project)) {
  Area.emplace_back();
  mDyn->SetProject(project);
  mDyn->Assign(u"Id", id);
  mDyn->Assign(u"Parent", parent);
  mDyn->Assign(u"Name", name);
  mDyn->SetDefault(u"TemplatePage", qint64(0));
  mDyn->SetDefault(u"Alias", QByteArray());
  mDyn->SetDefault(u"Directory", false);
  mDyn->SetDefault(u"HasSubPages", false);
  mDyn->SetDefault(u"IsExternalMenuLink", false);
  mDyn->SetDefault(u"HasPasswordProtection", false);
  mDyn->SetDefault(u"DisableContent", false);
  mDyn->SetDefault(u"MenuPicture", qint64(0));
  mSnippets = std::make_unique<claCodeSnippets>(project, std::make_unique<claDynamicVariables>(project));
}

claPage::~claPage() = default;

void claPage::UseMedia(claUsedMedia& used) {
  used.Count(mDyn->GetInt(u"MenuPicture"));
  for (size_t i = 1; i < Area.size(); ++i) Area[i]->UseMedia(used);
}

bool claPage::UseCookies() const { return false; }
