#pragma once

#include "claPropertyEditFile.h"

class claItemPicture;

// The picture item's file row: after the basic row wrote the new media key (or 0 on removal) into
// its undo step, the item fits its size, natural size and crop to the new picture in that same
// step, so one undo brings the old file and every fitted key back together.
class claPropertyEditFilePicture : public claPropertyEditFile {
 public:
  claPropertyEditFilePicture(claDynamicVariables* record, const QString& hasFile, const QString& caption,
                             const QString& fileId, claMedia* media, const QString& fileTypes, claProject* project,
                             claItemPicture* picture);

  claItemPicture* ParentPicture() const { return mParentPicture; }

 protected:
  void Action(const QString& file) override;

 private:
  claItemPicture* mParentPicture;
};
