#include "winDocument.h"

#include <QFileInfo>

#include "claProject.h"

winDocument::winDocument(QWidget* parent) : QMainWindow(parent) {
  timOpen.setSingleShot(true);
  timAutosave.stop();
}

winDocument::~winDocument() = default;

void winDocument::SetProject(std::unique_ptr<claProject> project) {
  mProject = std::move(project);
  if (mProject) mProject->BaseWindow = this;
}

void winDocument::SetContentsChanged(bool changed) {
  setWindowModified(changed);
}

void winDocument::SetSaveChanged() {
  SetContentsChanged(true);
  AutosaveContentChanged = true;
}

void winDocument::SetTitle() {
  const QString name = File.isEmpty() ? SuggestionName : QFileInfo(File).fileName();
  // "[*]" is where Qt shows the changed mark.
  setWindowTitle(name + QStringLiteral("[*]"));
}
