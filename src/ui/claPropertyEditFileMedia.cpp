#include "claPropertyEditFileMedia.h"

#include "claControlServices.h"
#include "claItemMedia.h"

#include <QFileInfo>

claPropertyEditFileMedia::claPropertyEditFileMedia(claDynamicVariables* record, const QString& caption,
                                                   const QString& fileId, claMedia* media, const QString& fileTypes,
                                                   claItemMedia* item, claProject* project, const QString& hasFile)
    : claPropertyEditFile(record, caption, fileId, media, fileTypes, project, hasFile, false, false), mItem(item) {}

void claPropertyEditFileMedia::Action(const QString& file) {
  if (file.isEmpty() || !mItem) return;
  QImage frame;
  QSize size;
  // Only a file named as a video is decoded; its frame also gives the size. A video whose frames
  // this program cannot decode may still name its size.
  if (claItemMedia::GetMimeType(QFileInfo(file).fileName(), false).startsWith(u"video")) {
    frame = claControlServices::Current().GetStillFromVideo(file);
    if (frame.isNull()) size = claControlServices::Current().GetVideoSize(file);
  }
  mItem->FitToMediaFile(file, frame, size);
}
