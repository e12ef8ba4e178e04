#pragma once

#include "claPropertyEditFile.h"

class claBackground;

// The file row of a background's first video. Besides storing the chosen video it makes the
// background's poster: the video's first frame, as a JPEG picture in the media library, shown
// while the video loads and where it cannot play.
class claPropertyEditFileVideoBackground : public claPropertyEditFile {
 public:
  claPropertyEditFileVideoBackground(claDynamicVariables* record, const QString& caption, const QString& key,
                                     claMedia* media, const QString& fileTypes, claBackground* background,
                                     claProject* project, const QString& hasFile);

  claBackground* Background() const { return mBackground; }

 protected:
  void Action(const QString& file) override;

 private:
  claBackground* mBackground;
};
