#include "claPageItem.h"

#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claProject.h"

#include <QDateTime>

claPageItem::claPageItem(claProject* project, std::unique_ptr<claDynamicVariables> store, qint64 id)
    : mBase(project), mDyn(store ? std::move(store) : std::make_unique<claDynamicVariables>(project)) {
  mDyn->Assign(u"Id", id);
  mDyn->Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
  mDyn->SetDefault(u"Left", qint64(0));
  mDyn->SetDefault(u"Top", qint64(0));
  mDyn->SetDefault(u"Height", qint64(0));
  mDyn->SetDefault(u"Width", qint64(0));
  mDyn->SetDefault(u"KeepAspectRatio", false);
  mDyn->SetDefault(u"Locked", false);
  mDyn->SetDefault(u"Group", qint64(0));
  mDyn->SetDefault(u"Opacity", qint64(100));
  mDyn->SetDefault(u"Rotation", qint64(0));
  mDyn->SetDefault(u"HtmlId", QByteArray());
  mBackground = std::make_unique<claBackground>(mDyn.get(), QString(), project, false, claColor(255, 255, 255), true, true);
}

claPageItem::~claPageItem() = default;

std::unique_ptr<claPageItem> claPageItem::CallDuplicate(claProject* project, claMedia* source, claMedia* target,
                                                        qint64 id) {
  std::unique_ptr<claPageItem> copy = Event_Duplicate(project, source, target);
  if (!copy) throw claNilObjectException(QStringLiteral("This item cannot be copied."));
  // Some item types copy their store for their own project; edits of the copy must land in the
  // journal of the project it now belongs to.
  if (project) copy->Dyn().SetProject(project);
  mBackground->Duplicate(copy->Dyn(), source, target);
  copy->Dyn().Assign(u"Id", (id != 0 || !project) ? id : project->GetId());
  return copy;
}
