#include "claProject.h"

#include "claDynamicVariables.h"
#include "claUndoManager.h"

claProject::claProject()
    : mDyn(std::make_unique<claDynamicVariables>(this)), mUndoManager(std::make_unique<claUndoManager>()) {
  mDyn->SetDefault(u"IdCounter", qint64(0));
  mDyn->SetDefault(u"SolvantoVersion", QByteArray(SOLVANTO_VERSION_TEXT));
  mDyn->SetDefault(u"Retina", true);
  mDyn->SetDefault(u"LastPublishServer", QByteArray());
  mDyn->SetDefault(u"LastPublishUser", QByteArray());
  mDyn->SetDefault(u"LastPublishPath", QByteArray());
  mDyn->SetDefault(u"AdminPassword", QByteArray());
}

claProject::~claProject() = default;

void claProject::SetUndoManager(std::unique_ptr<claUndoManager> journal) { mUndoManager = std::move(journal); }

qint64 claProject::GetId() {
  const qint64 id = mDyn->Value(u"IdCounter").ToInt64() + 1;
  mDyn->Assign(u"IdCounter", id);
  return id;
}
