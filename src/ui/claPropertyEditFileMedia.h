#pragma once

#include "claPropertyEditFile.h"

class claItemMedia;

// The audio and video item's main file row: after the basic row wrote the new media key into its
// undo step, the item becomes an audio or video player by the file's name and, for a video, takes
// the video's natural size and its first frame as the poster, in that same step. Removing the file
// changes only the key and its presence.
class claPropertyEditFileMedia : public claPropertyEditFile {
 public:
  claPropertyEditFileMedia(claDynamicVariables* record, const QString& caption, const QString& fileId,
                           claMedia* media, const QString& fileTypes, claItemMedia* item, claProject* project,
                           const QString& hasFile);

  claItemMedia* Item() const { return mItem; }

 protected:
  void Action(const QString& file) override;

 private:
  claItemMedia* mItem;
};
