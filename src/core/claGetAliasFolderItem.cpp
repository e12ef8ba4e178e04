#include "claGetAliasFolderItem.h"

#include "claCanvasView.h"
#include "claHost.h"
#include "claPage.h"
#include "claProject.h"

claGetAliasFolderItem::claGetAliasFolderItem(claProject* project, const QString& alias, const QString& fileName,
                                             bool isFolder)
    : Base(project), Alias(alias), FileName(fileName), IsFolder(isFolder) {
  Run();
}

void claGetAliasFolderItem::Event_RunInMainThread() {
  const QString projectFile = claPage::ProjectFilePath(Base);
  AliasFolderItem = Host().GetFolderItemFromSaveInfo(Alias, projectFile, Base, FileChanged, FileName, IsFolder);
  // The page's stored reference is rewritten from this answer, so the document has unsaved changes.
  if (FileChanged && Base && Base->Editor) Base->Editor->CallSetSaveChanges();
}
