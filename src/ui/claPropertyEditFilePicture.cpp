#include "claPropertyEditFilePicture.h"

#include "claItemPicture.h"

claPropertyEditFilePicture::claPropertyEditFilePicture(claDynamicVariables* record, const QString& hasFile,
                                                       const QString& caption, const QString& fileId, claMedia* media,
                                                       const QString& fileTypes, claProject* project,
                                                       claItemPicture* picture)
    : claPropertyEditFile(record, caption, fileId, media, fileTypes, project, hasFile, false, false),
      mParentPicture(picture) {}

void claPropertyEditFilePicture::Action(const QString&) {
  // On removal the item finds no picture and keeps its sizes; the cache is dropped either way.
  if (mParentPicture) mParentPicture->FitToPicture();
}
