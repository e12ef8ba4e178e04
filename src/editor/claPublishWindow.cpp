/*
 * Gives the program one replaceable maker of publish windows and writes an upload's target into
 * the project's dynamic variables, marking the document changed when at least one value differs.
 */
#include "claPublishWindow.h"

#include "claDynamicVariables.h"
#include "claProject.h"
#include "winDocument.h"

std::function<std::unique_ptr<claPublishWindow>(claPublishWindow::Kind)>& claPublishWindow::Factory() {
  static std::function<std::unique_ptr<claPublishWindow>(Kind)> factory;
  return factory;
}

void claPublishWindow::SetPublishUpdateData(const QString& server, const QString& user, const QString& path,
                                            const QString& protocol) {
  if (!Document || !Document->Project()) return;
  claDynamicVariables& d = Document->Project()->Dyn();
  bool changed = false;
  const auto set = [&](QStringView key, const QString& text) {
    // A variable that isn't there yet counts as different even from an empty text, so the first
    // call assigns it and marks the document.
    const claValue* old = d.Get(key);
    if (old && old->ToString() == text) return;
    d.Assign(key, text);
    changed = true;
  };
  set(u"LastPublishServer", server);
  set(u"LastPublishUser", user);
  set(u"LastPublishPath", path);
  set(u"LastPublishProtocol", protocol);
  // The target is part of the project: a changed one has to reach the file with the next save.
  if (changed) Document->SetContentsChanged(true);
}
