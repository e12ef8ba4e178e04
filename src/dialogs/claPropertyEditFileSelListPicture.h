#pragma once

#include "claPropertyEditFile.h"

// Web text editor: the bullet picture of the editor's selection. A chosen picture's media key,
// or 0 after a removal, is sent to the editor's page; a cancelled choice sends nothing.
class claPropertyEditFileSelListPicture : public claPropertyEditFile {
 public:
  using claPropertyEditFile::claPropertyEditFile;

 protected:
  void Action(const QString& file) override;
};
