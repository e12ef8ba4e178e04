#pragma once

#include <QString>

#include "claMainThreadExecutor.h"

class claProject;

// Finds the file or folder an alias page stands for, on the main thread while the build waits:
// constructing it runs the lookup there and returns once it has run. A target that moved is asked
// of the user; then FileChanged is set and the document is marked changed.
class claGetAliasFolderItem : public claMainThreadExecutor {
 public:
  claGetAliasFolderItem(claProject* project, const QString& alias, const QString& fileName, bool isFolder);

  claProject* Base = nullptr;  // not owned
  QString Alias;               // the stored reference: a path relative to the project file, or absolute
  QString FileName;            // the page's name, shown in the chooser
  bool IsFolder = false;
  QString AliasFolderItem;     // the resolved target; empty when none was found or chosen
  bool FileChanged = false;    // the user located the target anew

 protected:
  void Event_RunInMainThread() override;
};
