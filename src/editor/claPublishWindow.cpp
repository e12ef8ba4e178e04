#include "claPublishWindow.h"

#include "claDynamicVariables.h"
#include "claProject.h"
#include "winDocument.h"

std::function<std::unique_ptr<claPublishWindow>(claPublishWindow::Kind)>& claPublishWindow::Factory() {
  static std::function<std::unique_ptr<claPublishWindow>(Kind)> factory;
  return factory;
}

void claPublishWindow::SetPublishUpdateData(const QString& server, const QString& user, const QString& path) {
  if (!Document || !Document->Project()) return;
  claDynamicVariables& d = Document->Project()->Dyn();
  d.Assign(u"LastPublishServer", server);
  d.Assign(u"LastPublishUser", user);
  d.Assign(u"LastPublishPath", path);
}
