#include "claPageArea.h"

#include "claDynamicVariables.h"
#include "claUsedMedia.h"

claPageArea::claPageArea(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id,
                         const QString& name)
    : mProject(project), mDyn(record ? std::move(record) : std::make_unique<claDynamicVariables>(project)) {
  mDyn->SetProject(project);
  mDyn->Assign(u"Id", id);
  mDyn->Assign(u"Name", name);
  mDyn->SetDefault(u"TemplateArea", qint64(0));
}

claPageArea::~claPageArea() = default;

void claPageArea::UseMedia(claUsedMedia& used) {}

bool claPageArea::UseCookies() const { return false; }
