#pragma once

#include "claColor.h"
#include "claItemPart.h"

class claGraphics;
class claMedia;

// One background under the owner's prefix: a colour, a picture of the media library with its
// repeat, position and attachment, and where the owner allows it a video. The colour is drawn
// here; the picture tiles and the video placeholder come with the background drawing.
class claBackground : public claItemPart {
 public:
  claBackground(claDynamicVariables* store, const QString& prefix, claProject* project, bool hasColour = false,
                claColor colour = claColor(255, 255, 255, 0), bool canDisableColour = true, bool allowVideo = false);

  bool CanDisableBackgroundColor() const { return mCanDisableBackgroundColor; }
  bool AllowVideoBackground() const { return mAllowVideoBackground; }

  // Paints the background into the box (page units); scrollX/Y lay out a picture that is not fixed.
  void Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, qint64 scrollX, qint64 scrollY) const;

  // Carries the background picture into `target`: stores under this part's "BackgroundImage" in
  // `record` the key the picture has there. Video and poster keys are not carried.
  void Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const;

 protected:
  void Event_UseMedia(claUsedMedia* used) override;

 private:
  bool mCanDisableBackgroundColor;
  bool mAllowVideoBackground;
};
