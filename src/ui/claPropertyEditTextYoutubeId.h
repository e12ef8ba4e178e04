#pragma once

#include "claPropertyEditText.h"

class claItemMedia;

// The platform video's identifier row of the audio and video item. Users paste whatever they
// copied (a share link, an embed link or code, a watch link, the bare identifier); the row keeps
// the identifier alone and has the item load the video's still as its preview and size.
//
// The download belongs to the item, not to the row: the panel is rebuilt right after each edit,
// which ends the row long before the platform answers, and an item that is deleted ends its own
// download.
class claPropertyEditTextYoutubeId : public claPropertyEditText {
 public:
  claPropertyEditTextYoutubeId(claDynamicVariables* record, const QString& caption, const QString& key,
                               claProject* project, claItemMedia* item);

  claItemMedia* Item() const { return mItem; }

 protected:
  bool ChangeValue(const QString& text) override;
  void ValueChanged() override;

 private:
  claItemMedia* mItem;
};
